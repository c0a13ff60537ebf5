#pragma once
// What an app-service background task was started for: the service's end of the caller's connection.
#include <memory>
#include <string>

#include "platform/winrt/AppServiceConnection.h"
#include "platform/winrt/BackgroundTaskInstance.h"

namespace Velmo::Platform::WinRT {

class AppServiceTriggerDetails final : public ITriggerDetails {
public:
    AppServiceTriggerDetails(std::string name, std::string callerPackageFamilyName,
                             std::shared_ptr<WinRT::AppServiceConnection> connection)
        : name_(std::move(name)), caller_(std::move(callerPackageFamilyName)), connection_(std::move(connection)) {}

    // The app service's name.
    const std::string& Name() const { return name_; }
    // The family name of the package that opened the connection ("" for a process without identity).
    const std::string& CallerPackageFamilyName() const { return caller_; }
    const std::shared_ptr<WinRT::AppServiceConnection>& AppServiceConnection() const { return connection_; }
    bool IsRemoteSystemConnection() const { return false; }

private:
    std::string name_;
    std::string caller_;
    std::shared_ptr<WinRT::AppServiceConnection> connection_;
};

}  // namespace Velmo::Platform::WinRT
