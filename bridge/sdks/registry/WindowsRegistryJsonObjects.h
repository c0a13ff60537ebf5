#pragma once
// Request and result records of the registry SDK. A request's constructor refuses an absent or empty key
// path or value name, and an absent (or JSON null) write value, with an HsaClientException whose message
// is the argument-null text naming the member; ToJson() writes exactly the record's members, in order.
#include <optional>
#include <string>
#include <string_view>

#include "bridge/JsonRecord.h"
#include "bridge/sdks/registry/WindowsRegistryEnums.h"

namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK {

// The JSON member names.
struct Constants {
    static constexpr std::string_view KeyPathJsonName = "keyPath";
    static constexpr std::string_view ExpandStringJsonName = "expandString";
    static constexpr std::string_view ResultJsonName = "result";
    static constexpr std::string_view RegKeyValueNameJsonName = "regKeyValueName";
    static constexpr std::string_view DataTypeJsonName = "dataType";
    static constexpr std::string_view ValueDataJsonName = "valueData";
    static constexpr std::string_view RequestedDataTypeJsonName = "requestedDataType";
    static constexpr std::string_view WriteDataValueJsonName = "writeDataValue";
};

}  // namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK

namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK::JsonObjects {

using OptionalText = std::optional<std::string>;

// {"keyPath"}: the records of the commands that take a key alone.
class KeyPathRequest {
public:
    Json ToJson() const;
    OptionalText KeyPath;

protected:
    KeyPathRequest(std::string_view recordName, OptionalText keyPath);
};

class CheckKeyPathExistsRequest : public KeyPathRequest {
public:
    explicit CheckKeyPathExistsRequest(OptionalText keyPath)
        : KeyPathRequest("CheckKeyPathExistsRequest", std::move(keyPath)) {}
};
class WriteRegistryKeyRequest : public KeyPathRequest {
public:
    explicit WriteRegistryKeyRequest(OptionalText keyPath)
        : KeyPathRequest("WriteRegistryKeyRequest", std::move(keyPath)) {}
};
class DeleteRegistryKeyRequest : public KeyPathRequest {
public:
    explicit DeleteRegistryKeyRequest(OptionalText keyPath)
        : KeyPathRequest("DeleteRegistryKeyRequest", std::move(keyPath)) {}
};
class ReadRegistrySubKeysRequest : public KeyPathRequest {
public:
    explicit ReadRegistrySubKeysRequest(OptionalText keyPath)
        : KeyPathRequest("ReadRegistrySubKeysRequest", std::move(keyPath)) {}
};

// {"keyPath", "expandString"}
class ReadRegistryValuesRequest {
public:
    explicit ReadRegistryValuesRequest(OptionalText keyPath, bool expandString = false);
    Json ToJson() const;
    OptionalText KeyPath;
    bool ExpandString;
};

// {"keyPath", "regKeyValueName", "expandString"}
class ReadRegistryValueRequest {
public:
    ReadRegistryValueRequest(OptionalText keyPath, OptionalText keyValueName, bool expandString = false);
    Json ToJson() const;
    OptionalText KeyPath;
    OptionalText KeyValueName;
    bool ExpandString;
};

// {"keyPath", "regKeyValueName"}
class DeleteRegistryValueRequest {
public:
    DeleteRegistryValueRequest(OptionalText keyPath, OptionalText keyValueName);
    Json ToJson() const;
    OptionalText KeyPath;
    OptionalText KeyValueName;
};

// {"requestedDataType", "keyPath", "regKeyValueName", "writeDataValue"}; the service reads the value
// (text, number, array...) by the data type.
class WriteRegistryValueRequest {
public:
    WriteRegistryValueRequest(OptionalText keyPath, OptionalText keyValueName,
                              Enums::RegistryValueDataTypes requestedDataType, std::optional<Json> writeDataValue);
    Json ToJson() const;
    Enums::RegistryValueDataTypes RequestedDataType;
    OptionalText KeyPath;
    OptionalText KeyValueName;
    Json WriteDataValue;
};

// One value as the service reports it: {"dataType", "valueData"}.
class RegistryValueResult {
public:
    Enums::RegistryValueDataTypes DataType{};
    Json DataValue;  // as the service wrote it

    static RegistryValueResult FromJson(const Json& json);  // throws JsonRecordError
    Json ToJson() const;
};

}  // namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK::JsonObjects
