#include "framework/backgroundtasks/SampleManager.h"

#include "framework/backgroundtasks/BackgroundTaskManager.h"

namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Sample {

namespace WinRT = ::Velmo::Platform::WinRT;

SampleManager::SampleManager() : classTask_{SampleTask::FullName, SampleTask::Name} {}

void SampleManager::Start() {
    try {
        auto registration = BackgroundTaskManager::RegisterBackgroundTask(
            classTask_.FullName, classTask_.Name, std::make_shared<WinRT::TimeTrigger>(15, false), nullptr, nullptr);
        AttachProgressAndCompletedHandlers(registration);
    } catch (...) {
        // Without background access the sample simply does not run.
    }
}

void SampleManager::AttachProgressAndCompletedHandlers(
    const std::shared_ptr<WinRT::BackgroundTaskRegistration>& registration) {
    registration->Progress.Add(&SampleManager::OnProgress);
    registration->Completed.Add(&SampleManager::OnCompleted);
}

void SampleManager::OnProgress(const std::shared_ptr<WinRT::BackgroundTaskRegistration>&,
                               const WinRT::BackgroundTaskProgressEventArgs&) {}

void SampleManager::OnCompleted(const std::shared_ptr<WinRT::BackgroundTaskRegistration>&,
                                const WinRT::BackgroundTaskCompletedEventArgs&) {
    BackgroundTaskManager::UnregisterBackgroundTasks(SampleTask::Name, nullptr);
}

}  // namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Sample
