#pragma once
// A sample time-triggered background task and the manager that registers it: the task runs every 15
// minutes until its first completion, which unregisters it.
#include <memory>
#include <string>

#include "platform/winrt/BackgroundTaskInstance.h"
#include "platform/winrt/BackgroundTaskRegistration.h"

namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Sample {

class SampleTask final : public ::Velmo::Platform::WinRT::IBackgroundTask {
public:
    static constexpr const char* FullName = "QX.AppFramework.AppLifecycle.BackgroundTasks.Features.Sample.SampleTask";
    static constexpr const char* Name = "SampleTask";
    void Run(const std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundTaskInstance>&) override {}
};

class SampleManager {
public:
    // The task type's names: the full one is the entry point, the simple one the task name.
    struct TaskType {
        std::string FullName;
        std::string Name;
    };

    SampleManager();

    // Registers the sample task (repeating 15-minute time trigger) and watches it; a failed registration
    // (background access denied, for instance) is ignored.
    void Start();
    void AttachProgressAndCompletedHandlers(
        const std::shared_ptr<::Velmo::Platform::WinRT::BackgroundTaskRegistration>& registration);
    static void OnProgress(const std::shared_ptr<::Velmo::Platform::WinRT::BackgroundTaskRegistration>& registration,
                           const ::Velmo::Platform::WinRT::BackgroundTaskProgressEventArgs& args);
    static void OnCompleted(const std::shared_ptr<::Velmo::Platform::WinRT::BackgroundTaskRegistration>& registration,
                            const ::Velmo::Platform::WinRT::BackgroundTaskCompletedEventArgs& args);

    const TaskType& classTask() const { return classTask_; }

private:
    TaskType classTask_;
};

}  // namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Sample
