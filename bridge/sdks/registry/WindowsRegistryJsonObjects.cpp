/*
 * Checks arguments while a request is being built and writes the request as the JSON message the
 * service expects; in the other direction it reads one reported value. Because the constructors
 * throw, a request that exists has passed its checks, and ToJson and the reply converters rely on
 * that without checking again. The fields are public, so code that changes one afterwards must
 * keep it filled.
 */
#include "bridge/sdks/registry/WindowsRegistryJsonObjects.h"

#include "bridge/ConvertedCommand.h"
#include "bridge/sdks/registry/WindowsRegistryService.h"

namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK::JsonObjects {

namespace {

using C = Constants;

// Empty text counts as absent, so the unnamed default value of a key cannot be requested. The
// member is passed under its C++ name, such as "KeyValueName", and not its JSON name
// "regKeyValueName".
void Require(std::string_view recordName, const OptionalText& value, std::string_view member) {
    if (!value || value->empty()) ThrowArgumentNull<WindowsRegistryService>(recordName, member);
}

}  // namespace

KeyPathRequest::KeyPathRequest(std::string_view recordName, OptionalText keyPath) : KeyPath(std::move(keyPath)) {
    // Tests the field, since the parameter has already been moved from; the other constructors do
    // the same.
    Require(recordName, KeyPath, "KeyPath");
}

Json KeyPathRequest::ToJson() const { return JsonRecord().Add(C::KeyPathJsonName, KeyPath); }

ReadRegistryValuesRequest::ReadRegistryValuesRequest(OptionalText keyPath, bool expandString)
    : KeyPath(std::move(keyPath)), ExpandString(expandString) {
    Require("ReadRegistryValuesRequest", KeyPath, "KeyPath");
}

Json ReadRegistryValuesRequest::ToJson() const {
    return JsonRecord().Add(C::KeyPathJsonName, KeyPath).Add(C::ExpandStringJsonName, ExpandString);
}

ReadRegistryValueRequest::ReadRegistryValueRequest(OptionalText keyPath, OptionalText keyValueName, bool expandString)
    : KeyPath(std::move(keyPath)), KeyValueName(std::move(keyValueName)), ExpandString(expandString) {
    // The order of the checks decides which member is reported when both are missing: the key
    // path.
    Require("ReadRegistryValueRequest", KeyPath, "KeyPath");
    Require("ReadRegistryValueRequest", KeyValueName, "KeyValueName");
}

Json ReadRegistryValueRequest::ToJson() const {
    return JsonRecord()
        .Add(C::KeyPathJsonName, KeyPath)
        .Add(C::RegKeyValueNameJsonName, KeyValueName)
        .Add(C::ExpandStringJsonName, ExpandString);
}

DeleteRegistryValueRequest::DeleteRegistryValueRequest(OptionalText keyPath, OptionalText keyValueName)
    : KeyPath(std::move(keyPath)), KeyValueName(std::move(keyValueName)) {
    Require("DeleteRegistryValueRequest", KeyPath, "KeyPath");
    Require("DeleteRegistryValueRequest", KeyValueName, "KeyValueName");
}

Json DeleteRegistryValueRequest::ToJson() const {
    return JsonRecord().Add(C::KeyPathJsonName, KeyPath).Add(C::RegKeyValueNameJsonName, KeyValueName);
}

WriteRegistryValueRequest::WriteRegistryValueRequest(OptionalText keyPath, OptionalText keyValueName,
                                                     Enums::RegistryValueDataTypes requestedDataType,
                                                     std::optional<Json> writeDataValue)
    : RequestedDataType(requestedDataType), KeyPath(std::move(keyPath)), KeyValueName(std::move(keyValueName)) {
    Require("WriteRegistryValueRequest", KeyPath, "KeyPath");
    Require("WriteRegistryValueRequest", KeyValueName, "KeyValueName");
    // Only an absent value or JSON null is refused; "", 0, false and an empty array are data. The
    // value stays in its optional until this check has passed, because moving it out earlier would
    // dereference an empty optional.
    if (!writeDataValue || writeDataValue->is_null())
        ThrowArgumentNull<WindowsRegistryService>("WriteRegistryValueRequest", "WriteDataValue");
    WriteDataValue = std::move(*writeDataValue);
}

Json WriteRegistryValueRequest::ToJson() const {
    return JsonRecord()
        .Add(C::RequestedDataTypeJsonName, RequestedDataType)
        .Add(C::KeyPathJsonName, KeyPath)
        .Add(C::RegKeyValueNameJsonName, KeyValueName)
        .Add(C::WriteDataValueJsonName, WriteDataValue);
}

// The record name given to the reader appears in its error texts, as in "A RegistryValueResult
// must be a JSON object."
RegistryValueResult RegistryValueResult::FromJson(const Json& json) {
    JsonRecordReader reader(json, "RegistryValueResult");
    RegistryValueResult r;
    reader.Read(C::DataTypeJsonName, r.DataType);
    // Without a valueData member DataValue stays JSON null, so {"dataType":4} reads as a REG_DWORD
    // without data.
    reader.Read(C::ValueDataJsonName, r.DataValue);
    return r;
}

Json RegistryValueResult::ToJson() const {
    return JsonRecord().Add(C::DataTypeJsonName, DataType).Add(C::ValueDataJsonName, DataValue);
}

}  // namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK::JsonObjects
