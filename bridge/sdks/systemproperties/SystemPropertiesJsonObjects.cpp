/*
 * Turns the SDK's request records into JSON and reply objects into records. On the way out,
 * CommandFactory fits the parameter variant to the action, the request's ToJson nests it in the
 * object, and Serialize makes the text that is sent. On the way back, FromJson fills a
 * default-constructed record through the reader. The functions share no mutable state and depend
 * only on their arguments.
 */
#include "bridge/sdks/systemproperties/SystemPropertiesJsonObjects.h"

#include <type_traits>

#include "bridge/JsonRecord.h"

namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::JsonObjects {

namespace {

// An empty string stays "" in the JSON; only an absent text becomes null, so the two remain
// distinct.
Json TextValue(const Text& text) { return text ? Json(*text) : Json(); }

template <class E>
Json EnumValue(E value) {
    return static_cast<std::underlying_type_t<E>>(value);
}

// A record of the reply: a member that does not convert fails with the conversion's own error.
constexpr auto Reader = &JsonRecordReader::PassingFailuresThrough;

// Reads a one-member reply: the member pointer picks what to fill, and its type decides the
// conversion. The record is default-constructed first, so an empty object yields the defaults
// declared in the header.
template <class Record, class Field>
Record ReadOne(const Json& result, std::string_view name, Field Record::*field) {
    Record record;
    Reader(result, "reply").Read(name, record.*field);
    return record;
}

}  // namespace

Json AppServiceNotificationCommand::ToJson() const {
    Json j = Json::object();
    j["packageFamilyName"] = TextValue(PackageFamilyName);
    j["appServiceName"] = TextValue(AppServiceName);
    j["payload"] = Payload;
    j["delayDeliverySec"] = TextValue(DelayDeliverySec);
    return j;
}

// Not an exact inverse of ToJson: a DelayDeliverySec without a value is written as null, and null
// keeps the default on reading, so it comes back as "0".
AppServiceNotificationCommand AppServiceNotificationCommand::FromJson(const Json& json) {
    AppServiceNotificationCommand c;
    auto r = Reader(json, "AppServiceNotificationCommand");
    r.Read("packageFamilyName", c.PackageFamilyName);
    r.Read("appServiceName", c.AppServiceName);
    r.Read("payload", c.Payload);
    r.Read("delayDeliverySec", c.DelayDeliverySec);
    return c;
}

Json LaunchCommand::ToJson() const {
    Json j = Json::object();
    j["path"] = TextValue(Path);
    j["arguments"] = TextValue(Arguments);
    return j;
}

LaunchCommand LaunchCommand::FromJson(const Json& json) {
    LaunchCommand c;
    auto r = Reader(json, "LaunchCommand");
    r.Read("path", c.Path);
    r.Read("arguments", c.Arguments);
    return c;
}

Json ToJson(const CommandParameter& parameter) {
    return std::visit(
        [](const auto& p) -> Json {
            using P = std::decay_t<decltype(p)>;
            // The last branch takes each alternative that has its own ToJson, so another such
            // record added to the variant needs no change here.
            if constexpr (std::is_same_v<P, std::monostate>)
                return Json();
            else if constexpr (std::is_same_v<P, Json>)
                return p;
            else
                return p.ToJson();
        },
        parameter);
}

namespace {
// Serves both event enumerations by comparing the action's number. The test is on the type held,
// not on the content: for action 1, a Json holding {"path":"a.exe"} becomes null just as an
// AppServiceNotificationCommand does, while a LaunchCommand passes.
template <class Action>
CommandParameter Narrow(Action action, CommandParameter cmd) {
    switch (static_cast<std::uint32_t>(action)) {
        case 1:
            if (std::holds_alternative<LaunchCommand>(cmd)) return cmd;
            return std::monostate{};
        case 2:
            if (std::holds_alternative<AppServiceNotificationCommand>(cmd)) return cmd;
            return std::monostate{};
        default:
            return cmd;
    }
}
}  // namespace

CommandParameter CommandFactory::Create(Enums::EventAction action, CommandParameter cmd) {
    return Narrow(action, std::move(cmd));
}
CommandParameter CommandFactory::Create(Enums::CorvelEventAction action, CommandParameter cmd) {
    return Narrow(action, std::move(cmd));
}
// Narrow does not fit here, because its case 2 would also restrict action 2, which passes
// unchanged for this enumeration.
CommandParameter CommandFactory::Create(Enums::PackageCatalogEventAction action, CommandParameter cmd) {
    if (action == Enums::PackageCatalogEventAction::LaunchExe_Action && !std::holds_alternative<LaunchCommand>(cmd))
        return std::monostate{};
    return cmd;
}

Json PowerEventRequest::ToJson() const {
    Json j = Json::object();
    j["powerEventType"] = EnumValue(PowerEventType);
    j["eventAction"] = EnumValue(PowerEventAction);
    // The qualifier is needed: inside this class the member ToJson hides the free function of the
    // same name. RemoveOptionalParameters looks for "commandParams" in the text, so the two names
    // must match.
    j["commandParams"] = JsonObjects::ToJson(CommandParams);
    return j;
}

Json CorvelEventRequest::ToJson() const {
    Json j = Json::object();
    j["corvelEventType"] = EnumValue(CorvelEventType);
    j["corvelEventAction"] = EnumValue(CorvelEventAction);
    j["commandParams"] = JsonObjects::ToJson(CommandParams);
    return j;
}

Json RegisterAppPackageEventRequest::ToJson() const {
    Json j = Json::object();
    j["catalogEvent"] = EnumValue(CatalogEvent);
    j["catalogAction"] = EnumValue(CatalogAction);
    j["packageFamilyName"] = TextValue(PackageFamilyName);
    j["catalogActionParams"] = JsonObjects::ToJson(CatalogActionParams);
    return j;
}

GetSubscriptionsResponse GetSubscriptionsResponse::FromJson(const Json& result) {
    GetSubscriptionsResponse s;
    auto r = Reader(result, "GetSubscriptionsResponse");
    r.Read("corvel_events", s.corvel_events);
    r.Read("power_events", s.power_events);
    return s;
}

// A braced pair that starts with a string is taken as an object member, so an absent name gives
// {"keyName":null} and not an array.
Json SkipAutoLaunchRequest::ToJson() const { return Json{{"keyName", TextValue(KeyName)}}; }
Json IsUwpInstalledRequest::ToJson() const { return Json{{"packageFamilyName", TextValue(PackageFamilyName)}}; }
Json LaunchVelmoWithParameterRequest::ToJson() const { return Json{{"parameter", TextValue(Parameter)}}; }
Json SetMcAfeeStubExecutedStateRequest::ToJson() const { return Json{{"launched", launched}}; }

GetSModeResponse GetSModeResponse::FromJson(const Json& result) {
    return ReadOne(result, "sMode", &GetSModeResponse::SMode);
}
GetRegistrationStateResponse GetRegistrationStateResponse::FromJson(const Json& result) {
    return ReadOne(result, "registrationState", &GetRegistrationStateResponse::RegistrationState);
}
// An absent member also gives false, so a caller cannot tell it from a reported false.
SkipAutoLaunchResponse SkipAutoLaunchResponse::FromJson(const Json& result) {
    return ReadOne(result, "setOperationOkay", &SkipAutoLaunchResponse::SetOperationOkay);
}
GetSkipAutoLaunchResponse GetSkipAutoLaunchResponse::FromJson(const Json& result) {
    return ReadOne(result, "skip", &GetSkipAutoLaunchResponse::Skip);
}
GetHasBeenInSModeResponse GetHasBeenInSModeResponse::FromJson(const Json& result) {
    return ReadOne(result, "hasBeenInSMode", &GetHasBeenInSModeResponse::HasBeenInSMode);
}
IsUwpInstalledResponse IsUwpInstalledResponse::FromJson(const Json& result) {
    return ReadOne(result, "installed", &IsUwpInstalledResponse::Installed);
}
CopyRegistrationSubsetResponse CopyRegistrationSubsetResponse::FromJson(const Json& result) {
    return ReadOne(result, "copied", &CopyRegistrationSubsetResponse::Copied);
}
LaunchVelmoUwpIfNeededResponse LaunchVelmoUwpIfNeededResponse::FromJson(const Json& result) {
    return ReadOne(result, "startingPoint", &LaunchVelmoUwpIfNeededResponse::StartingPoint);
}
LaunchVelmoUwpResponse LaunchVelmoUwpResponse::FromJson(const Json& result) {
    return ReadOne(result, "launched", &LaunchVelmoUwpResponse::Launched);
}
GetMcAfeeStubExecutedStateResponse GetMcAfeeStubExecutedStateResponse::FromJson(const Json& result) {
    return ReadOne(result, "launched", &GetMcAfeeStubExecutedStateResponse::launched);
}
// The name is that of a member inside the reply's own "result" object: {"result":{"result":5}}
// yields 5.
SetMcAfeeStubExecutedStateResponse SetMcAfeeStubExecutedStateResponse::FromJson(const Json& result) {
    return ReadOne(result, "result", &SetMcAfeeStubExecutedStateResponse::result);
}
GetSleepStateResponse GetSleepStateResponse::FromJson(const Json& result) {
    return ReadOne(result, "sleepState", &GetSleepStateResponse::sleepState);
}

// Indent -1 keeps the text on one line, and the false leaves non-ASCII characters as UTF-8 instead
// of escaping them. With the library's default handler, invalid UTF-8 would throw here.
std::string Serialize(const Json& record) { return record.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::JsonObjects
