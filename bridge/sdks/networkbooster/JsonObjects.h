#pragma once
// Request and reply records of the "NetworkBoosterService" module. A request is sent as a compact JSON
// object whose members are its fields, in order; replies are read by member name regardless of case,
// and a member a reply lacks (or holds null) leaves its field at the default (0, or absent for texts).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::JsonObjects {

using ::Velmo::Platform::Json;

// ---- requests ----

struct RequestRule {
    std::int64_t RuleIdx = 0;
    Json ToJson() const { return Json{{"RuleIdx", RuleIdx}}; }
};

struct SetIdxRequest {
    std::int64_t RuleIdx = 0;
    std::int32_t InValue = 0;
    Json ToJson() const { return Json{{"RuleIdx", RuleIdx}, {"InValue", InValue}}; }
};

struct RequestIntValue {
    std::int32_t IValue = 0;
    Json ToJson() const { return Json{{"IValue", IValue}}; }
};

struct RequestBoolValue {
    bool BValue = false;
    Json ToJson() const { return Json{{"BValue", BValue}}; }
};

struct MappingRequest {
    std::int32_t PriorityIdx = 0;
    std::int32_t AdapterIdx = 0;
    Json ToJson() const { return Json{{"PriorityIdx", PriorityIdx}, {"AdapterIdx", AdapterIdx}}; }
};

struct TestIntValue {
    std::int32_t T_Value = 0;
    Json ToJson() const { return Json{{"T_Value", T_Value}}; }
};

// The compact text of a request record.
template <class Request>
std::string Message(const Request& request) {
    return request.ToJson().dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---- what callers pass in and get back ----

// Input of SetAppPriority and SetAppBlock: a rule handle (AppList.AppOrder) and the value to set.
struct SetAppRequest {
    std::int64_t AppIndex = 0;
    std::int32_t AppValue = 0;
};

// Input of SetMultiForce: on or off, and the adapter position for each priority class.
struct SetMultiForceRequest {
    std::int32_t ONnOFF = 0;
    std::int32_t AdaIndex_High = 0;
    std::int32_t AdaIndex_Medium = 0;
    std::int32_t AdaIndex_Low = 0;
};

struct MultiForceInfo {
    std::int32_t IsSupport = 0;
    std::int32_t DF_High = 0;
    std::int32_t DF_Medium = 0;
    std::int32_t DF_Low = 0;
    bool operator==(const MultiForceInfo&) const = default;
};

struct TotalBandwidth {
    double Total_UP = 0;
    double Total_DW = 0;
    double Total_Bandwidth = 0;
    bool operator==(const TotalBandwidth&) const = default;

    // Reads a reply object (null gives all zeros); throws on a member that is not a number.
    static TotalBandwidth FromJson(const Json& value);
};

struct AdapterInfo {
    std::optional<std::string> AdaType;
    std::optional<std::string> AdaName;
    std::optional<std::string> AdaIP;
    std::optional<std::string> AdaMAC;
    double AdaSpeed = 0;
    std::optional<std::string> AdaState;
    bool operator==(const AdapterInfo&) const = default;

    // Reads a reply object; null gives no adapter. Throws on a member of another kind.
    static std::optional<AdapterInfo> FromJson(const Json& value);
};

struct AppList {
    std::optional<std::string> AppName;  // the executable's file name
    std::optional<std::string> AppPath;  // the rule's path as the engine reports it
    std::int32_t AppUP = 0;              // send rate, 1024-based kilobits
    std::int32_t AppDW = 0;              // receive rate, likewise
    std::int32_t AppPri = 0;
    std::int32_t AppBlk = 0;
    std::int64_t AppOrder = 0;  // the rule handle
    bool operator==(const AppList&) const = default;
};

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::JsonObjects
