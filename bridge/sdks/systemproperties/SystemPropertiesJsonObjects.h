#pragma once
// Request and reply records of the "SystemPropertiesService" module, with their fixed JSON member names.
//
// A request is written compactly with its members in declaration order, an absent text as null and an
// enumeration as its number. A reply record is read from the reply's "result" object: a missing or null
// member keeps its default; a member that does not convert (the reply reader's invariant conversions)
// fails with Utils::ResultConversionError, as does a "result" that is not an object.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/JsonUtils.h"
#include "bridge/sdks/systemproperties/SystemPropertiesEnums.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::JsonObjects {

using ::Velmo::Platform::Json;
using Text = std::optional<std::string>;

// Asks the service to deliver Payload to the app service AppServiceName of the package PackageFamilyName,
// DelayDeliverySec seconds after the event.
struct AppServiceNotificationCommand {
    Text PackageFamilyName;
    Text AppServiceName;
    Json Payload;                 // any object; null when not set
    Text DelayDeliverySec = "0";  // a whole number of seconds, as text

    Json ToJson() const;
    // Members missing from the object keep their defaults.
    static AppServiceNotificationCommand FromJson(const Json& json);
};

// Asks the service to start a program.
struct LaunchCommand {
    Text Path;
    Text Arguments;

    Json ToJson() const;
    static LaunchCommand FromJson(const Json& json);
};

// The parameter object of a registration: nothing (null), one of the two action records, or any other
// JSON value, written as it stands.
using CommandParameter = std::variant<std::monostate, LaunchCommand, AppServiceNotificationCommand, Json>;
Json ToJson(const CommandParameter& parameter);

// Narrows a registration's parameter object to the record its action names.
class CommandFactory {
public:
    // 1: a LaunchCommand or null; 2: an AppServiceNotificationCommand or null; any other action: unchanged.
    static CommandParameter Create(Enums::EventAction action, CommandParameter cmd);
    static CommandParameter Create(Enums::CorvelEventAction action, CommandParameter cmd);
    // 1: a LaunchCommand or null; any other action: unchanged.
    static CommandParameter Create(Enums::PackageCatalogEventAction action, CommandParameter cmd);
};

struct PowerEventRequest {
    Enums::PowerEvent PowerEventType{};
    Enums::EventAction PowerEventAction{};
    CommandParameter CommandParams;
    Json ToJson() const;
};
using RegisterPowerEventRequest = PowerEventRequest;
using UnregisterPowerEventRequest = PowerEventRequest;

struct CorvelEventRequest {
    Enums::CorvelEvent CorvelEventType{};
    Enums::CorvelEventAction CorvelEventAction{};
    CommandParameter CommandParams;
    Json ToJson() const;
};
using RegisterCorvelEventRequest = CorvelEventRequest;
using UnregisterCorvelEventRequest = CorvelEventRequest;

struct RegisterAppPackageEventRequest {
    Enums::PackageCatalogEvent CatalogEvent{};
    Enums::PackageCatalogEventAction CatalogAction{};
    Text PackageFamilyName;
    CommandParameter CatalogActionParams;
    Json ToJson() const;
};

// The service's subscriptions, in its own text form.
struct GetSubscriptionsResponse {
    Text corvel_events;
    Text power_events;
    static GetSubscriptionsResponse FromJson(const Json& result);
};

// Requests of the one-shot questions.
struct SkipAutoLaunchRequest {
    Text KeyName;
    Json ToJson() const;
};
struct IsUwpInstalledRequest {
    Text PackageFamilyName;
    Json ToJson() const;
};
struct LaunchVelmoWithParameterRequest {
    Text Parameter;
    Json ToJson() const;
};
struct SetMcAfeeStubExecutedStateRequest {
    bool launched = false;
    Json ToJson() const;
};

// Replies of the one-shot questions.
struct GetSModeResponse {
    Enums::WindowsLockdownMode SMode{};
    static GetSModeResponse FromJson(const Json& result);
};
struct GetRegistrationStateResponse {
    Enums::RegistrationState RegistrationState{};
    static GetRegistrationStateResponse FromJson(const Json& result);
};
struct SkipAutoLaunchResponse {
    bool SetOperationOkay = false;
    static SkipAutoLaunchResponse FromJson(const Json& result);
};
struct GetSkipAutoLaunchResponse {
    bool Skip = false;
    static GetSkipAutoLaunchResponse FromJson(const Json& result);
};
struct GetHasBeenInSModeResponse {
    bool HasBeenInSMode = false;
    static GetHasBeenInSModeResponse FromJson(const Json& result);
};
struct IsUwpInstalledResponse {
    bool Installed = false;
    static IsUwpInstalledResponse FromJson(const Json& result);
};
struct CopyRegistrationSubsetResponse {
    bool Copied = false;
    static CopyRegistrationSubsetResponse FromJson(const Json& result);
};
struct LaunchVelmoUwpIfNeededResponse {
    Enums::VelmoStartingPoint StartingPoint = Enums::VelmoStartingPoint::None;
    static LaunchVelmoUwpIfNeededResponse FromJson(const Json& result);
};
struct LaunchVelmoUwpResponse {
    bool Launched = false;
    static LaunchVelmoUwpResponse FromJson(const Json& result);
};
struct GetMcAfeeStubExecutedStateResponse {
    bool launched = false;
    static GetMcAfeeStubExecutedStateResponse FromJson(const Json& result);
};
struct SetMcAfeeStubExecutedStateResponse {
    std::int32_t result = 0;
    static SetMcAfeeStubExecutedStateResponse FromJson(const Json& result);
};
struct GetSleepStateResponse {
    std::uint32_t sleepState = 0;
    static GetSleepStateResponse FromJson(const Json& result);
};

// The compact text a request is sent as (invalid UTF-8 in a text becomes U+FFFD).
std::string Serialize(const Json& record);

}  // namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::JsonObjects
