#pragma once
// The post-setup auto-launch. After the first-run setup of Windows the maker's system services wake the
// application in the background through its app service "Qx.Kaviro.MachineEventHandler" with the command
// "oobe_completed", and the application brings itself to the foreground once:
// - below build 22000 it waits 120 s and launches;
// - from build 22000 on it registers wake-ups (resume from suspend, automatic resume, boot; each delivered
//   120 s after the event) and launches at the first of them that arrives more than 60 minutes after the
//   setup.
// "AutoLaunched" in the local settings makes the quiet-period launch happen once; "AutoLaunchOffset"
// holds the instant the 60 minutes count from. Each launch is asked of the system-properties service.
//
// The application's background activation hands every activation to OnBackgroundActivated. Every
// activation keeps its own task deferral, completed once by the final step of its own request, so
// overlapping wake-ups (one of them waiting 120 s) each end their own task.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"
#include "platform/winrt/ActivatedEventArgs.h"
#include "platform/winrt/AppServiceConnection.h"
#include "platform/winrt/BackgroundTaskInstance.h"

namespace QX::Velmo {

namespace WinRT = ::Velmo::Platform::WinRT;
using ::Velmo::Platform::Json;

// Major.Minor.Build.Revision of the operating system.
struct OSVersion {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Build = 0;
    std::uint16_t Revision = 0;
    std::string ToString() const;  // "{0}.{1}.{2}.{3}"
};

// A power-event registration as the auto-launch writes it: "powerEventType", "eventAction",
// "commandParams", in this order.
struct RegisterPowerEventParameters {
    std::int32_t PowerEventType = 0;
    std::int32_t EventAction = 0;
    Json CommandParams;

    Json ToJson() const;
    // Fails (std::invalid_argument) when the object lacks a member or holds one of another kind.
    static RegisterPowerEventParameters FromJson(const Json& json);
};

class PostSetupAutoLaunch {
public:
    static constexpr std::string_view AppServiceName = "Qx.Kaviro.MachineEventHandler";
    static constexpr std::string_view COMMAND_OOBE_COMPLETED = "oobe_completed";
    static constexpr std::int32_t CUTOFF_BUILD_BEFORE_ENFORCING_OOBE_QUIET_PERIOD = 22000;
    static constexpr std::string_view AutoLaunchedKey = "AutoLaunched";
    static constexpr std::string_view AutoLaunchOffsetKey = "AutoLaunchOffset";
    // Below the cut-off build: the wait before the launch.
    static constexpr std::chrono::milliseconds OlderBuildWait{120000};
    // From the cut-off build on: how long after the setup a wake-up may launch, and the delivery delay
    // asked for each registered wake-up.
    static constexpr double QuietPeriodMinutes = 60.0;
    static constexpr int WakeUpDelaySecs = 120;

    // The application's background activation, after its base handler. For an app-service activation
    // (whatever the service's name) it takes the task's deferral for this activation, subscribes
    // onTaskCanceled to the task's Canceled event (nothing is completed on cancellation) and handles the
    // requests of the connection. Any other activation does nothing. A failure is written to the
    // diagnostic console as "Error OnBackgroundActivated <message>".
    static void OnBackgroundActivated(const WinRT::BackgroundActivatedEventArgs& args,
                                      WinRT::BackgroundTaskCanceledEventHandler onTaskCanceled = {});

    // One wake-up request; returns at once, the handling runs on the thread pool (and on the clock for
    // the 120 s wait). Its final step completes `activationDeferral`. The request {"message": "{\"command\":
    // ...}"} is answered {"response": "thanks"}; a malformed one, or a failure (written to the diagnostic
    // console as "Error in HandleMachineEventHandlerMessage <message>"), is not answered.
    static void HandleMachineEventHandlerMessage(const std::shared_ptr<WinRT::AppServiceConnection>& sender,
                                                 const WinRT::AppServiceRequestReceivedEventArgs& args,
                                                 WinRT::BackgroundTaskDeferral activationDeferral);

    // The device-family version of the platform's analytics information, unpacked.
    static OSVersion GetOSVersion();

    // Power-event wake-ups for resume from suspend (7) and automatic resume (18); the outcome of the
    // second. Synchronous: runs on the pool.
    static bool RegisterForPowerEvents(int waitTimeSecs);
    // The registration of one power event with an app-service notification to this package.
    static std::string CreatePowerEventMessage(std::int32_t powerEventType, const std::string& payloadCommand,
                                               int waitTimeSecs);
    // Unregisters, then registers, the power event of `param`; true when the last step succeeded. Throws
    // when `param` is not such a registration.
    static bool RegisterForPowerEvent(const Json& param);
    // The boot wake-up; failures are written to the diagnostic console.
    static void RegisterForCorvelEvents(int waitTimeSecs);

    // Test hook: what a launch calls (the system-properties module's LaunchUwp unless set; nullptr restores it).
    static void SetLaunchForTesting(std::function<void(std::optional<std::string>)> launch);
};

}  // namespace QX::Velmo
