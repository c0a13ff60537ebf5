#include "framework/backgroundtasks/MigrationCheck.h"

#include "framework/backgroundtasks/Migrate.h"
#include "platform/winrt/AppServiceTriggerDetails.h"

namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Migration {

namespace WinRT = ::Velmo::Platform::WinRT;

void MigrationCheck::Run(const std::shared_ptr<WinRT::IBackgroundTaskInstance>& taskInstance) {
    auto deferral = taskInstance->GetDeferral();
    auto details = WinRT::TriggerDetailsAs<WinRT::AppServiceTriggerDetails>(*taskInstance);
    {
        std::lock_guard lock(mutex_);
        backgroundTaskDeferral = deferral;
        callerPFN_ = details->CallerPackageFamilyName();
        appServiceconnection = details->AppServiceConnection();
    }
    // The platform keeps the task object while the task runs; the connection holds it only weakly.
    details->AppServiceConnection()->RequestReceived.Add(
        [weak = weak_from_this()](const std::shared_ptr<WinRT::AppServiceConnection>& connection,
                                  const WinRT::AppServiceRequestReceivedEventArgs& args) {
            if (auto self = weak.lock()) self->OnRequestReceived(connection, args);
        });
}

void MigrationCheck::OnRequestReceived(const std::shared_ptr<WinRT::AppServiceConnection>&,
                                       const WinRT::AppServiceRequestReceivedEventArgs& args) {
    try {
        const WinRT::ValueSet& message = args.Request().Message();
        WinRT::ValueSet reply;
        if (Migrate().CheckMigrationSupported(message, CallerPFN())) {
            reply.Insert("ready", true);
        } else {
            reply.Insert("Message", "Migration not supported");
        }
        args.Request().SendResponse(reply);
    } catch (...) {
        // The caller then sees the connection end without a reply.
    }
    std::optional<WinRT::BackgroundTaskDeferral> deferral;
    {
        std::lock_guard lock(mutex_);
        deferral = backgroundTaskDeferral;
    }
    if (deferral) deferral->Complete();
}

std::string MigrationCheck::CallerPFN() const {
    std::lock_guard lock(mutex_);
    return callerPFN_;
}

}  // namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Migration
