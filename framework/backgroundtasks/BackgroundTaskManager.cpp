#include "framework/backgroundtasks/BackgroundTaskManager.h"

#include "platform/core/ThreadPool.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/BackgroundExecutionManager.h"

namespace QX::AppFramework::AppLifecycle::BackgroundTasks {

namespace WinRT = ::Velmo::Platform::WinRT;

std::shared_ptr<WinRT::BackgroundTaskRegistration> BackgroundTaskManager::RegisterBackgroundTask(
    const std::string& taskEntryPoint, const std::string& name, std::shared_ptr<WinRT::IBackgroundTrigger> trigger,
    std::shared_ptr<WinRT::IBackgroundCondition> condition,
    std::shared_ptr<WinRT::BackgroundTaskRegistrationGroup> group) {
    (void)WinRT::BackgroundExecutionManager::RequestAccessAsync();  // the answer is not waited for

    for (const auto& registration : WinRT::BackgroundTaskRegistration::AllTasks())
        if (registration->Name() == name) return registration;

    WinRT::BackgroundTaskBuilder builder;
    builder.Name(name);
    builder.TaskEntryPoint(taskEntryPoint);
    builder.SetTrigger(std::move(trigger));
    if (condition) {
        builder.AddCondition(std::move(condition));
        builder.CancelOnConditionLoss(true);
    }
    if (group) builder.TaskGroup(std::move(group));
    auto registration = builder.Register();

    WinRT::ApplicationData::Current()->LocalSettings().Values().Remove(name);
    return registration;
}

void BackgroundTaskManager::UnregisterBackgroundTasks(const std::string& name,
                                                      std::shared_ptr<WinRT::BackgroundTaskRegistrationGroup> group) {
    auto tasks = group ? group->AllTasks() : WinRT::BackgroundTaskRegistration::AllTasks();
    for (const auto& registration : tasks)
        if (registration->Name() == name) registration->Unregister(true);
}

void BackgroundTaskManager::Initiate() { (void)RunTasks(); }

std::future<void> BackgroundTaskManager::RunTasks() {
    return ::Velmo::Platform::ThreadPool::Default().Run([] {});
}

}  // namespace QX::AppFramework::AppLifecycle::BackgroundTasks
