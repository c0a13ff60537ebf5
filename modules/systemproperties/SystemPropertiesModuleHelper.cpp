/*
 * Sends a launch request from a pool thread so that the caller does not wait for the service. A
 * pending-work hold is taken on the calling thread before the task is queued and travels with it,
 * leaving no gap in which the process could exit. Failures end inside the task as a console line.
 */
#include "modules/systemproperties/SystemPropertiesModuleHelper.h"

#include <exception>

#include "bridge/sdks/systemproperties/SystemPropertiesHelper.h"
#include "platform/core/DiagnosticConsole.h"
#include "platform/core/PendingWork.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"

namespace QX::AF::ES::SysProp {

using Qx::Bridge::Client::SDKs::SystemPropertiesSDK::SystemPropertiesHelper;

std::future<void> SystemPropertiesModuleHelper::StartLaunchUwp(std::optional<std::string> parameter) {
    // Nobody awaits the request, so it holds the process open until it has been answered or has failed.
    auto hold = ::Velmo::Platform::PendingWork::Begin("the launch request");
    return ::Velmo::Platform::ThreadPool::Default().Run(
        [parameter = std::move(parameter), hold = std::move(hold)]() mutable {
            try {
                // An empty text is treated like an absent one and selects the call without an
                // argument.
                if (!parameter || parameter->empty())
                    SystemPropertiesHelper::LaunchVelmoUwp.Run();
                else
                    SystemPropertiesHelper::LaunchVelmoUwp.Run(*parameter);
            } catch (const std::exception& e) {
                ::Velmo::Platform::DiagnosticConsole::WriteLine(
                    ::Velmo::Platform::Text::FormatSlots("Error in LaunchUwp {0}", {e.what()}));
            }
            // Comes after the catch, so the hold is released on success and on a reported failure
            // alike.
            hold.Release();
        });
}

// Dropping the future loses nothing: the hold inside the task, not the future, keeps the process
// open.
void SystemPropertiesModuleHelper::LaunchUwp(std::optional<std::string> parameter) {
    (void)StartLaunchUwp(std::move(parameter));
}

}  // namespace QX::AF::ES::SysProp
