/*
 * Answers background wake-ups that arrive over an app-service connection and decides whether the
 * application should be launched now, later or not at all. An activation subscribes to the
 * connection's requests, and each request becomes a shared object that is handled on the thread
 * pool and completes the deferrals at its end. The setup command either starts a timed launch or
 * registers power and boot notifications, which come back later as further requests on the same
 * path. What must survive between activations is kept in two local-settings values, the launched
 * flag and the start of the quiet period. The replaceable launch function is shared between
 * threads behind a mutex.
 */
#include "app/autolaunch/PostSetupAutoLaunch.h"

#include <exception>
#include <mutex>
#include <stdexcept>

#include "bridge/JsonUtils.h"
#include "bridge/sdks/systemproperties/SystemPropertiesHelper.h"
#include "modules/systemproperties/SystemPropertiesModuleHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTimeText.h"
#include "platform/core/DiagnosticConsole.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"
#include "platform/winrt/AnalyticsInfo.h"
#include "platform/winrt/AppServiceTriggerDetails.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/Package.h"

namespace QX::Velmo {

namespace SysProp = Qx::Bridge::Client::SDKs::SystemPropertiesSDK;
using SysProp::SystemPropertiesHelper;
using SysProp::Enums::CorvelEvent;
using SysProp::Enums::CorvelEventAction;
using SysProp::Enums::EventAction;
using SysProp::Enums::PowerEvent;
using SysProp::JsonObjects::AppServiceNotificationCommand;
using SysProp::JsonObjects::LaunchCommand;
namespace Text = ::Velmo::Platform::Text;

namespace {

// Writes one line of the system's own to the diagnostic console.
void Diagnostic(std::string_view pattern, std::string_view message) {
    ::Velmo::Platform::DiagnosticConsole::WriteLine(Text::FormatSlots(pattern, {message}));
}

// The mutex guards the function. An empty function means that the system-properties module does
// the launch.
struct Launcher {
    std::mutex mutex;
    std::function<void(std::optional<std::string>)> launch;
};
// Created on first use, which the language makes thread-safe, and not deleted, so a pool thread
// still launching during process exit does not meet a destroyed mutex or function.
Launcher& TheLauncher() {
    static Launcher* l = new Launcher;
    return *l;
}

// Copies the function under the lock and calls it after the lock's scope has closed. A slow launch
// therefore blocks nobody, and a hook that itself calls SetLaunchForTesting does not lock the
// non-recursive mutex twice.
void LaunchUwp(const std::string& parameter) {
    std::function<void(std::optional<std::string>)> launch;
    {
        auto& l = TheLauncher();
        std::lock_guard lock(l.mutex);
        launch = l.launch;
    }
    if (launch)
        launch(parameter);
    else
        AF::ES::SysProp::SystemPropertiesModuleHelper::LaunchUwp(parameter);
}

WinRT::ApplicationDataContainerSettings LocalSettings() {
    return WinRT::ApplicationData::Current()->LocalSettings().Values();
}

::Velmo::Platform::DateTimeOffset LocalNow() {
    // Stored with the local offset, but Handle subtracts its UtcTime, so a change of time zone
    // between two wake-ups does not alter the minutes counted.
    return ::Velmo::Platform::DateTimeOffset::FromLocal(::Velmo::Platform::Clock::Current().WallNow());
}

// Addresses the notification to this package's own app service, which is how a registered event
// returns to Handle as a request. The delay travels as text, so 120 becomes "120".
AppServiceNotificationCommand Notification(Json payload, int waitTimeSecs) {
    AppServiceNotificationCommand command;
    command.PackageFamilyName = WinRT::Package::Current().Id().FamilyName();
    command.AppServiceName = std::string(PostSetupAutoLaunch::AppServiceName);
    command.DelayDeliverySec = Text::Int(waitTimeSecs);
    command.Payload = std::move(payload);
    return command;
}

// One request being handled: the request, its deferral and the deferral of the activation it came with.
// The final step completes both, once.
class MachineEventRequest {
public:
    MachineEventRequest(const WinRT::AppServiceRequestReceivedEventArgs& args, WinRT::BackgroundTaskDeferral activation)
        : request_(args.Request()), requestDeferral_(args.GetDeferral()), activationDeferral_(std::move(activation)) {}

    const WinRT::ValueSet& Message() const { return request_.Message(); }

    // The send status is discarded: the reply is the last guarded step, and the settings written
    // before it stand whether or not it arrives.
    void Reply() const {
        WinRT::ValueSet reply;
        reply.Insert("response", "thanks");
        (void)request_.SendResponse(reply);
    }

    // The activation's task may end now; the request's own deferral goes last, so an unanswered request
    // sees its connection end.
    void Finish() {
        std::call_once(finished_, [this] {
            activationDeferral_.Complete();
            requestDeferral_.Complete();
        });
    }

private:
    WinRT::AppServiceRequest request_;
    WinRT::AppServiceDeferral requestDeferral_;
    WinRT::BackgroundTaskDeferral activationDeferral_;
    // A once_flag can be neither copied nor moved, which is why a request passes through the pool
    // and timer lambdas as a shared_ptr.
    std::once_flag finished_;
};

// The command of a well-formed request: {"message": "<JSON object with a string 'command'>"}.
std::optional<std::string> CommandOf(const WinRT::ValueSet& message) {
    const WinRT::ValueSet::Value* value = message.Lookup("message");
    if (!value) return std::nullopt;
    // A "message" of another type gives a null pointer here and is treated like a missing one: the
    // result is nullopt, and Handle finishes the request without a reply or a diagnostic line.
    const std::string* text = std::get_if<std::string>(value);
    if (!text || text->empty()) return std::nullopt;
    Json json = ::Velmo::Platform::ParseJson(*text);  // a syntax error is a failure of the handling
    if (!json.is_object() || json.empty()) return std::nullopt;
    auto command = json.find("command");
    if (command == json.end()) return std::nullopt;
    // Empty text rather than nullopt, so Handle goes on: it starts the quiet period if none is
    // stored and no launch is recorded, and it answers the request.
    if (command->is_null()) return std::string();  // matches no command
    // A number or a boolean in its text form; an object or an array is a failure.
    return Qx::Bridge::Client::Utils::ConvertResultValue(*command, Qx::Bridge::Client::Utils::ResultKind::Text)
        .get<std::string>();
}

// A missing value or one of another type counts as not launched; the type is checked before
// GetBoolean reads it.
bool AutoLaunched(const WinRT::ApplicationDataContainerSettings& settings) {
    auto value = settings.TryLookup(PostSetupAutoLaunch::AutoLaunchedKey);
    return value && value->Type() == WinRT::PropertyType::Boolean && value->GetBoolean();
}

// These strings must stay equal to the payload commands that RegisterForPowerEvents and
// RegisterForCorvelEvents send. With a mismatch the wake-up would still be answered but would not
// launch.
bool IsWakeUpCommand(const std::string& command) {
    return command == "PBT_APMRESUMESUSPEND" || command == "PBT_APMRESUMEAUTOMATIC" || command == "SYSTEM_BOOTUP";
}

// Runs the step synchronously and stops its exceptions here, so the caller reaches its Finish
// call. Without this, a throwing step would leave both deferrals open.
void Guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        Diagnostic("Error in HandleMachineEventHandlerMessage {0}", e.what());
    } catch (...) {
        Diagnostic("Error in HandleMachineEventHandlerMessage {0}", "");
    }
}

// Below the cut-off build: after the wait, launch and answer.
void LaunchAfterTheWait(const std::shared_ptr<MachineEventRequest>& request) {
    Guarded([&] {
        // Stored before the launch, so if LaunchUwp throws the flag remains set and later wake-ups
        // do not launch.
        LocalSettings().Insert(PostSetupAutoLaunch::AutoLaunchedKey, WinRT::PropertyValue::CreateBoolean(true));
        LaunchUwp(std::string(PostSetupAutoLaunch::COMMAND_OOBE_COMPLETED));
        request->Reply();
    });
    request->Finish();
}

void Handle(const std::shared_ptr<MachineEventRequest>& request) {
    // Becomes true after the timer has been scheduled, which hands the duty to call Finish over to
    // LaunchAfterTheWait. If ScheduleAfter throws, it is still false and the last line of this
    // function finishes the request.
    bool waiting = false;
    Guarded([&] {
        auto command = CommandOf(request->Message());
        if (!command) return;
        auto settings = LocalSettings();
        const bool autoLaunched = AutoLaunched(settings);
        // Build 19045 is older and takes the timed launch; 22000 itself is not, and takes the
        // registrations.
        const bool olderBuild = PostSetupAutoLaunch::GetOSVersion().Build <
                                PostSetupAutoLaunch::CUTOFF_BUILD_BEFORE_ENFORCING_OOBE_QUIET_PERIOD;

        if (*command == PostSetupAutoLaunch::COMMAND_OOBE_COMPLETED) {
            if (olderBuild) {
                // The wait is a timer on the clock; the handling goes on from it on the pool.
                ::Velmo::Platform::Clock::Current().ScheduleAfter(PostSetupAutoLaunch::OlderBuildWait, [request] {
                    ::Velmo::Platform::ThreadPool::Default().Submit([request] { LaunchAfterTheWait(request); });
                });
                waiting = true;
                return;
            }
            (void)PostSetupAutoLaunch::RegisterForPowerEvents(PostSetupAutoLaunch::WakeUpDelaySecs);
            PostSetupAutoLaunch::RegisterForCorvelEvents(PostSetupAutoLaunch::WakeUpDelaySecs);
            // Replaces a stored instant, so a repeated setup command restarts the 60 minutes. The
            // launched flag is left as it is.
            settings.Insert(PostSetupAutoLaunch::AutoLaunchOffsetKey, WinRT::PropertyValue::CreateDateTime(LocalNow()));
        } else if (!autoLaunched) {
            auto stored = settings.TryLookup(PostSetupAutoLaunch::AutoLaunchOffsetKey);
            // With no start on record, whatever command came in starts the quiet period now. The
            // difference below is then about 0 minutes, so even a wake-up command does not launch
            // yet.
            if (!stored) {
                settings.Insert(PostSetupAutoLaunch::AutoLaunchOffsetKey,
                                WinRT::PropertyValue::CreateDateTime(LocalNow()));
                stored = settings.TryLookup(PostSetupAutoLaunch::AutoLaunchOffsetKey);
            }
            const auto offset = stored->GetDateTime();
            // Counted in fractional minutes: 3600 s gives exactly 60.0 and does not pass the
            // strict comparison, while 3630 s gives 60.5 and does. A resume 59 minutes after the
            // setup, delivered 120 s later, counts as about 61 and launches.
            const double minutes = std::chrono::duration<double, std::ratio<60>>(
                                       ::Velmo::Platform::Clock::Current().WallNow() - offset.UtcTime)
                                       .count();
            if (IsWakeUpCommand(*command) && minutes > PostSetupAutoLaunch::QuietPeriodMinutes) {
                // Written first, so a request handled after this point finds the flag and skips
                // the whole branch.
                settings.Insert(PostSetupAutoLaunch::AutoLaunchedKey, WinRT::PropertyValue::CreateBoolean(true));
                LaunchUwp(std::string(PostSetupAutoLaunch::COMMAND_OOBE_COMPLETED));
            }
        }
        // Also reached by unknown commands, by wake-ups that come too early and by those after the
        // launch. A request without a command, one that waits on the timer and one whose handling
        // throws do not get here.
        request->Reply();
    });
    if (!waiting) request->Finish();
}

}  // namespace

std::string OSVersion::ToString() const {
    return Text::FormatSlots("{0}.{1}.{2}.{3}",
                             {Text::Int(Major), Text::Int(Minor), Text::Int(Build), Text::Int(Revision)});
}

// FromJson reads the same three names, and RegisterForPowerEvents sends its own output back
// through it, so a renamed member has to change in both.
Json RegisterPowerEventParameters::ToJson() const {
    Json j = Json::object();
    j["powerEventType"] = PowerEventType;
    j["eventAction"] = EventAction;
    j["commandParams"] = CommandParams;
    return j;
}

RegisterPowerEventParameters RegisterPowerEventParameters::FromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("A power-event registration must be a JSON object.");
    auto integer = [&json](const char* name) {
        auto it = json.find(name);
        // A missing member and an unreadable one both become nullopt and end in the same
        // exception, which names the member.
        auto value = it == json.end() ? std::nullopt : ::Velmo::Platform::ReadInteger<std::int32_t>(*it);
        if (!value) throw std::invalid_argument(std::string("The member \"") + name + "\" is not a 32-bit integer.");
        return *value;
    };
    RegisterPowerEventParameters p;
    p.PowerEventType = integer("powerEventType");
    p.EventAction = integer("eventAction");
    if (auto it = json.find("commandParams"); it != json.end()) p.CommandParams = *it;
    return p;
}

void PostSetupAutoLaunch::OnBackgroundActivated(const WinRT::BackgroundActivatedEventArgs& args,
                                                WinRT::BackgroundTaskCanceledEventHandler onTaskCanceled) {
    try {
        const auto& task = args.TaskInstance();
        if (!task) return;
        auto details = std::dynamic_pointer_cast<WinRT::AppServiceTriggerDetails>(task->TriggerDetails());
        if (!details) return;
        // Taken after both checks, so an ignored activation is not held open, and before this
        // method returns, because the platform may end a background task that holds no deferral.
        // The handler below captures it by value since it runs after this call has ended.
        WinRT::BackgroundTaskDeferral deferral = task->GetDeferral();
        if (onTaskCanceled) task->Canceled().Add(std::move(onTaskCanceled));
        details->AppServiceConnection()->RequestReceived.Add(
            [deferral](const std::shared_ptr<WinRT::AppServiceConnection>& sender,
                       const WinRT::AppServiceRequestReceivedEventArgs& request) {
                HandleMachineEventHandlerMessage(sender, request, deferral);
            });
    } catch (const std::exception& e) {
        Diagnostic("Error OnBackgroundActivated {0}", e.what());
    }
}

void PostSetupAutoLaunch::HandleMachineEventHandlerMessage(const std::shared_ptr<WinRT::AppServiceConnection>&,
                                                           const WinRT::AppServiceRequestReceivedEventArgs& args,
                                                           WinRT::BackgroundTaskDeferral activationDeferral) {
    // Built before the work is submitted, while the event handler is still running, because the
    // constructor takes the request's deferral. Taken later on the pool, it could come after the
    // platform had closed the request.
    auto request = std::make_shared<MachineEventRequest>(args, std::move(activationDeferral));
    ::Velmo::Platform::ThreadPool::Default().Submit([request] { Handle(request); });
}

OSVersion PostSetupAutoLaunch::GetOSVersion() {
    auto parts = WinRT::AnalyticsInfo::VersionInfo().DeviceFamilyVersionParts();
    // Index 2 is the build that Handle compares with the cut-off. Brace initialisation refuses
    // narrowing, so wider parts would not compile here.
    return OSVersion{parts[0], parts[1], parts[2], parts[3]};
}

// For example, type 7 with "PBT_APMRESUMESUSPEND" and 120 gives "powerEventType" 7, the
// app-service action as "eventAction", and as "commandParams" a notification whose payload is
// {"command": "PBT_APMRESUMESUSPEND"}.
std::string PostSetupAutoLaunch::CreatePowerEventMessage(std::int32_t powerEventType, const std::string& payloadCommand,
                                                         int waitTimeSecs) {
    Json payload = Json::object();
    payload["command"] = payloadCommand;
    RegisterPowerEventParameters parameters{powerEventType,
                                            static_cast<std::int32_t>(EventAction::AppServiceNotification_Action),
                                            Notification(std::move(payload), waitTimeSecs).ToJson()};
    return SysProp::JsonObjects::Serialize(parameters.ToJson());
}

bool PostSetupAutoLaunch::RegisterForPowerEvent(const Json& param) {
    // Parsing, here and of the command in each branch, stands outside the try blocks, so malformed
    // input throws to the caller. RegisterForPowerEvents turns that into false.
    const auto parameters = RegisterPowerEventParameters::FromJson(param);
    const auto powerEvent = static_cast<PowerEvent>(static_cast<std::uint32_t>(parameters.PowerEventType));
    const auto action = static_cast<EventAction>(static_cast<std::uint32_t>(parameters.EventAction));
    // Remains false for an action that matches neither branch; nothing is removed or registered
    // then.
    bool ok = false;
    if (action == EventAction::LaunchExe_Action) {
        const LaunchCommand command = LaunchCommand::FromJson(parameters.CommandParams);
        try {
            SystemPropertiesHelper::UnregisterPowerEvent.Run(powerEvent, action, command);
        } catch (const std::exception& e) {
            Diagnostic("Error RegisterForPowerEvent {0}", e.what());
        }
        try {
            SystemPropertiesHelper::RegisterPowerEvent.Run(powerEvent, action, command);
        } catch (const std::exception& e) {
            Diagnostic("Error RegisterForPowerEvent {0}", e.what());
        }
        ok = true;
    } else if (action == EventAction::AppServiceNotification_Action) {
        const AppServiceNotificationCommand command = AppServiceNotificationCommand::FromJson(parameters.CommandParams);
        // Removal and registration have separate try blocks, so a failed removal does not prevent
        // the registration.
        try {
            SystemPropertiesHelper::UnregisterPowerEvent.Run(powerEvent, action, command);
            ok = true;
        } catch (const std::exception&) {
            ok = false;
        }
        // This outcome replaces that of the removal: if the removal throws and the registration
        // succeeds, the result is true.
        try {
            SystemPropertiesHelper::RegisterPowerEvent.Run(powerEvent, action, command);
            ok = true;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    return ok;
}

bool PostSetupAutoLaunch::RegisterForPowerEvents(int waitTimeSecs) {
    bool ok = false;
    for (auto [type, command] : {std::pair{PowerEvent::PBT_APMRESUMESUSPEND, "PBT_APMRESUMESUSPEND"},
                                 std::pair{PowerEvent::PBT_APMRESUMEAUTOMATIC, "PBT_APMRESUMEAUTOMATIC"}}) {
        // The try is inside the loop, so a failure with the first event still leaves the second
        // one to be registered.
        try {
            ok = RegisterForPowerEvent(::Velmo::Platform::ParseJson(
                CreatePowerEventMessage(static_cast<std::int32_t>(type), command, waitTimeSecs)));
        } catch (const std::exception&) {
            ok = false;
        }
    }
    return ok;
}

void PostSetupAutoLaunch::RegisterForCorvelEvents(int waitTimeSecs) {
    // The outer try covers building the notification, including the package lookup; the inner ones
    // keep a failed removal from skipping the registration. Since standard exceptions end here,
    // Handle goes on to store the start of the quiet period.
    try {
        Json payload = Json::object();
        payload["command"] = "SYSTEM_BOOTUP";
        const AppServiceNotificationCommand command = Notification(std::move(payload), waitTimeSecs);
        const auto action = CorvelEventAction::AppServiceNotification_Action;
        try {
            SystemPropertiesHelper::UnregisterCorvelEvent.Run(CorvelEvent::SYSTEM_BOOTUP, action, command);
        } catch (const std::exception& e) {
            Diagnostic("Error RegisterForCorvelEvents {0}", e.what());
        }
        try {
            SystemPropertiesHelper::RegisterCorvelEvent.Run(CorvelEvent::SYSTEM_BOOTUP, action, command);
        } catch (const std::exception& e) {
            Diagnostic("Error RegisterForCorvelEvents {0}", e.what());
        }
    } catch (const std::exception& e) {
        Diagnostic("Error in RegisterForCorvelEvents {0}", e.what());
    }
}

// A launch that has already copied the previous function still calls that one; the new function
// applies from the next copy on.
void PostSetupAutoLaunch::SetLaunchForTesting(std::function<void(std::optional<std::string>)> launch) {
    auto& l = TheLauncher();
    std::lock_guard lock(l.mutex);
    l.launch = std::move(launch);
}

}  // namespace QX::Velmo
