#pragma once
// Registers and unregisters background tasks by name. Registering a name that exists returns the existing
// registration unchanged.
#include <future>
#include <memory>
#include <string>

#include "platform/winrt/BackgroundTaskRegistration.h"
#include "platform/winrt/BackgroundTrigger.h"

namespace QX::AppFramework::AppLifecycle::BackgroundTasks {

class BackgroundTaskManager {
public:
    // Asks for background access (without waiting for the answer), then returns the registration named
    // `name` if there is one, else registers a new task and removes the stale local-settings entry of that
    // name. A condition sets cancel-on-condition-loss; condition and group may be null.
    static std::shared_ptr<::Velmo::Platform::WinRT::BackgroundTaskRegistration> RegisterBackgroundTask(
        const std::string& taskEntryPoint, const std::string& name,
        std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundTrigger> trigger,
        std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundCondition> condition,
        std::shared_ptr<::Velmo::Platform::WinRT::BackgroundTaskRegistrationGroup> group);
    // Unregisters, cancelling running instances, every registration of that name: of the group when one is
    // given, else among the ungrouped registrations.
    static void UnregisterBackgroundTasks(
        const std::string& name, std::shared_ptr<::Velmo::Platform::WinRT::BackgroundTaskRegistrationGroup> group);
    // Starts RunTasks and returns at once.
    static void Initiate();
    static std::future<void> RunTasks();
};

}  // namespace QX::AppFramework::AppLifecycle::BackgroundTasks
