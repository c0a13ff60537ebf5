#pragma once
// The app-service background task that answers migration queries of other packages: each activation
// answers its first request and then ends the task.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/winrt/AppServiceConnection.h"
#include "platform/winrt/BackgroundTaskInstance.h"

namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Migration {

class MigrationCheck final : public ::Velmo::Platform::WinRT::IBackgroundTask,
                             public std::enable_shared_from_this<MigrationCheck> {
public:
    static constexpr const char* className = "MigrationCheck";

    // Keeps the task alive (its deferral) and waits for the request on the trigger's connection. The
    // trigger must be an app-service trigger.
    void Run(const std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundTaskInstance>& taskInstance) override;
    // Replies {"ready": true} or {"Message": "Migration not supported"}; a failure is ignored. The task
    // ends afterwards in every case.
    void OnRequestReceived(const std::shared_ptr<::Velmo::Platform::WinRT::AppServiceConnection>& connection,
                           const ::Velmo::Platform::WinRT::AppServiceRequestReceivedEventArgs& args);

    std::string CallerPFN() const;

private:
    mutable std::mutex mutex_;
    std::optional<::Velmo::Platform::WinRT::BackgroundTaskDeferral> backgroundTaskDeferral;
    std::shared_ptr<::Velmo::Platform::WinRT::AppServiceConnection> appServiceconnection;
    std::string callerPFN_;
};

}  // namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Migration
