/*
 * Answers questions about package identity and manages background tasks that are found again by
 * name. A system-trigger task is expected to be registered under the name of its trigger type,
 * because that name is later parsed back into the type. Lookups and removals walk the list of
 * registrations and compare names exactly.
 */
#include "framework/appservice/PlatformHelpers.h"

#include <stdexcept>

#include "platform/core/ThreadPool.h"
#include "platform/winrt/BackgroundTaskRegistration.h"
#include "platform/winrt/Package.h"

namespace QX::AppFramework::AppService {

namespace WinRT = ::Velmo::Platform::WinRT;

// The queued work holds a plain this pointer, so the object must stay alive until the future is
// ready.
std::future<WinRT::BackgroundAccessStatus> IPlatformWrappers::RequestAccessAsync() {
    return ::Velmo::Platform::ThreadPool::Default().Run([this] { return RequestAccess(); });
}

bool PlatformHelpers::IsInternalAppService(const std::string& callerPFN) {
    return callerPFN == WinRT::Package::Current().Id().FamilyName();
}

// The type is parsed from the registration's name, not read from its trigger. It is written before
// the lookup, so it is set even when the result is false; when an exception is thrown it keeps its
// old value.
bool PlatformHelpers::IsSystemEventRegistered(const std::shared_ptr<WinRT::IBackgroundTaskInstance>& taskInstance,
                                              WinRT::SystemTriggerType& type) {
    auto registration = taskInstance->Task();
    if (!registration) throw std::invalid_argument("The task instance has no registration.");
    const std::string& name = registration->Name();
    auto parsed = WinRT::TryParseSystemTriggerType(name);
    if (!parsed) throw std::invalid_argument("Requested value '" + name + "' was not found.");
    type = *parsed;
    return IsSystemEventRegistered(name);
}

bool PlatformHelpers::IsSystemEventRegistered(const std::string& name) {
    for (const auto& registration : WinRT::BackgroundTaskRegistration::AllTasks())
        if (registration->Name() == name) return true;
    return false;
}

WinRT::BackgroundAccessStatus PlatformHelpers::GetAccessStatus() {
    return WinRT::BackgroundExecutionManager::GetAccessStatus();
}

WinRT::BackgroundAccessStatus PlatformHelpers::RequestAccess() {
    return WinRT::BackgroundExecutionManager::RequestAccess();
}

// Name and type are not checked against each other. Register SystemTriggerType::TimeZoneChange as
// "TimeZoneChange", or the overload that parses the name will throw or report another type.
void PlatformHelpers::RegisterTrigger(const std::string& name, WinRT::SystemTriggerType type) {
    WinRT::BackgroundTaskBuilder builder;
    builder.Name(name);
    builder.SetTrigger(std::make_shared<WinRT::SystemTrigger>(type, false));
    builder.Register();
}

void PlatformHelpers::Unregister(const std::string& name) {
    for (const auto& registration : WinRT::BackgroundTaskRegistration::AllTasks()) {
        if (registration->Name() == name) {
            // Returning at once keeps the loop from going on after a registration has been
            // removed.
            registration->Unregister(true);
            return;
        }
    }
}

}  // namespace QX::AppFramework::AppService
