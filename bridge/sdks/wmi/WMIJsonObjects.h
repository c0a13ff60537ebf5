#pragma once
// Request records of the WMI SDK. Constructors check their members (a refused one fails with the
// HsaClientException of the record's check, logged at Warning with the record's name); ToJson() writes
// exactly the record's members, in order, bytes as Base64 and an absent member as null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/JsonRecord.h"

namespace Qx::Bridge::Client::SDKs::WMISDK {

// The JSON member names.
struct Constants {
    static constexpr std::string_view CommandJsonName = "command";
    static constexpr std::string_view CommandTypeJsonName = "commandType";
    static constexpr std::string_view InputDataSizeJsonName = "inputDataSize";
    static constexpr std::string_view InputDataJsonName = "inputData";
    static constexpr std::string_view ReturnDataSizeJsonName = "returnDataSize";
    static constexpr std::string_view ReturnDataJsonName = "returnData";
    static constexpr std::string_view ReturnCodeJsonName = "returnCode";
    static constexpr std::string_view PropertyJsonName = "property";
    static constexpr std::string_view WmiClassJsonName = "wmiClass";
    static constexpr std::string_view FilterJsonName = "filter";
    static constexpr std::string_view WmiNamespaceJsonName = "wmiNamespace";
    static constexpr std::string_view FilterEventJsonName = "filterEvent";
    static constexpr std::string_view NameJsonName = "name";
    static constexpr std::string_view ValueJsonName = "value";
    static constexpr std::string_view PasswordJsonName = "password";
};

// The namespace a WMI query uses unless told otherwise.
inline constexpr std::string_view DefaultWmiNamespace = "ROOT\\CIMV2";

}  // namespace Qx::Bridge::Client::SDKs::WMISDK

namespace Qx::Bridge::Client::SDKs::WMISDK::JsonObjects {

using OptionalText = std::optional<std::string>;

// {"command", "commandType", "inputDataSize", "inputData", "returnDataSize"}. Refuses input data absent
// while its size is not 0, and a return size other than 0, 4, 128, 1024 or 4096 (with that error's status).
class ExecuteBiosWmiCommandRequest {
public:
    ExecuteBiosWmiCommandRequest(std::int32_t command, std::int32_t commandType, std::int32_t inputDataSize,
                                 std::optional<Bytes> inputData, std::int32_t returnDataSize);
    Json ToJson() const;
    std::int32_t Command;
    std::int32_t CommandType;
    std::int32_t InputDataSize;
    std::optional<Bytes> InputData;
    std::int32_t ReturnDataSize;
};

// {"filterEvent"}: the BIOS event id to listen for; 0 means every event.
class FilterBiosEventRequest {
public:
    explicit FilterBiosEventRequest(std::int32_t filterEvent = 0) : FilterEvent(filterEvent) {}
    Json ToJson() const;
    std::int32_t FilterEvent;
};

// {"property", "wmiClass", "filter", "wmiNamespace"}; an empty filter is sent as null.
class GetWmiPropertyValueRequest {
public:
    GetWmiPropertyValueRequest(OptionalText property, OptionalText wmiClass, OptionalText filter = std::nullopt,
                               OptionalText wmiNamespace = std::string(DefaultWmiNamespace));
    Json ToJson() const;
    OptionalText Property;
    OptionalText WmiClass;
    OptionalText Filter;
    OptionalText WmiNamespace;
};

// {"wmiClass", "filter", "wmiNamespace"}; an empty filter is sent as null.
class GetWmiClassObjectTextRequest {
public:
    GetWmiClassObjectTextRequest(OptionalText wmiClass, OptionalText filter = std::nullopt,
                                 OptionalText wmiNamespace = std::string(DefaultWmiNamespace));
    Json ToJson() const;
    OptionalText WmiClass;
    OptionalText Filter;
    OptionalText WmiNamespace;
};

// {"name", "value", "password"}; an absent password is sent as the empty text.
class SetBiosSettingRequest {
public:
    SetBiosSettingRequest(OptionalText name, OptionalText value, OptionalText password = std::string());
    Json ToJson() const;
    OptionalText Name;
    OptionalText Value;
    std::string Password;
};

// {"password"}; an absent password is sent as the empty text.
class SetBiosSystemDefaultsRequest {
public:
    explicit SetBiosSystemDefaultsRequest(OptionalText password = std::string()) : Password(password.value_or("")) {}
    Json ToJson() const;
    std::string Password;
};

}  // namespace Qx::Bridge::Client::SDKs::WMISDK::JsonObjects
