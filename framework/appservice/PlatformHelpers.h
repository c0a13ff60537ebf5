#pragma once
// Seam: package identity and the in-process background tasks with system triggers. RequestAccess is the
// core of RequestAccessAsync.
#include <future>
#include <memory>
#include <string>

#include "platform/winrt/BackgroundExecutionManager.h"
#include "platform/winrt/BackgroundTaskInstance.h"
#include "platform/winrt/BackgroundTrigger.h"

namespace QX::AppFramework::AppService {

class IPlatformWrappers {
public:
    virtual ~IPlatformWrappers() = default;
    virtual bool IsInternalAppService(const std::string& callerPFN) = 0;
    // The trigger type named by the task's registration, and whether a registration of that name exists.
    virtual bool IsSystemEventRegistered(
        const std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundTaskInstance>& taskInstance,
        ::Velmo::Platform::WinRT::SystemTriggerType& type) = 0;
    virtual bool IsSystemEventRegistered(const std::string& name) = 0;
    virtual ::Velmo::Platform::WinRT::BackgroundAccessStatus GetAccessStatus() = 0;
    virtual ::Velmo::Platform::WinRT::BackgroundAccessStatus RequestAccess() = 0;
    virtual void RegisterTrigger(const std::string& name, ::Velmo::Platform::WinRT::SystemTriggerType type) = 0;
    virtual void Unregister(const std::string& name) = 0;

    std::future<::Velmo::Platform::WinRT::BackgroundAccessStatus> RequestAccessAsync();
};

class PlatformHelpers final : public IPlatformWrappers {
public:
    // The caller is the running package (ordinal comparison of family names). Needs package identity.
    bool IsInternalAppService(const std::string& callerPFN) override;
    // A registration name that is not a member name of SystemTriggerType is an invalid argument.
    bool IsSystemEventRegistered(const std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundTaskInstance>& taskInstance,
                                 ::Velmo::Platform::WinRT::SystemTriggerType& type) override;
    bool IsSystemEventRegistered(const std::string& name) override;
    ::Velmo::Platform::WinRT::BackgroundAccessStatus GetAccessStatus() override;
    ::Velmo::Platform::WinRT::BackgroundAccessStatus RequestAccess() override;
    // A repeating system-trigger task without an entry point: it runs in this process.
    void RegisterTrigger(const std::string& name, ::Velmo::Platform::WinRT::SystemTriggerType type) override;
    // Unregisters (cancelling a running instance) the first registration of that name, if any.
    void Unregister(const std::string& name) override;
};

}  // namespace QX::AppFramework::AppService
