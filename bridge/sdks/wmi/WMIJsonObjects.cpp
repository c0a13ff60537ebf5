/*
 * Builds the JSON bodies of WMI requests in two steps: a constructor moves or copies its arguments
 * into public members and checks them there, then ToJson() reads those members back. The checks
 * run only at construction, so a member assigned afterwards is serialized as it stands. ToJson()
 * changes nothing and can be called repeatedly. Failures are raised through the WMIService
 * declaration, which ties them to that service's error table and event source.
 */
#include "bridge/sdks/wmi/WMIJsonObjects.h"

#include "bridge/ConvertedCommand.h"
#include "bridge/sdks/wmi/WMIService.h"

namespace Qx::Bridge::Client::SDKs::WMISDK::JsonObjects {

namespace {

using C = Constants;
using Enums::WMIServiceErrors;

// Treats absent and empty text alike: nullopt and "" are both refused, while " " passes because
// nothing is trimmed.
void Require(std::string_view recordName, const OptionalText& value, std::string_view member) {
    if (!value || value->empty()) ThrowArgumentNull<WMIService>(recordName, member);
}

// Folds "" into nullopt so that both spellings of "no filter" give the same JSON; other text is
// moved through unchanged.
OptionalText NullWhenEmpty(OptionalText text) { return text && !text->empty() ? std::move(text) : std::nullopt; }

// An exact list, not a range: 128 passes, but 127 and 2048 do not.
bool IsReturnDataSize(std::int32_t size) {
    return size == 0 || size == 4 || size == 128 || size == 1024 || size == 4096;
}

}  // namespace

ExecuteBiosWmiCommandRequest::ExecuteBiosWmiCommandRequest(std::int32_t command, std::int32_t commandType,
                                                           std::int32_t inputDataSize, std::optional<Bytes> inputData,
                                                           std::int32_t returnDataSize)
    : Command(command),
      CommandType(commandType),
      InputDataSize(inputDataSize),
      InputData(std::move(inputData)),
      ReturnDataSize(returnDataSize) {
    // Size 0 without data passes, and so does size 4 with data; size 4 with nullopt is refused.
    // This check comes first, so a request that breaks both rules reports the missing data.
    if (InputDataSize != 0 && !InputData) ThrowArgumentNull<WMIService>("ExecuteBiosWmiCommandRequest", "InputData");
    if (!IsReturnDataSize(ReturnDataSize)) {
        const auto& util = ServiceSdk<WMIService>::utilHelper();
        // A missing table text falls back to "", so the exception is still raised with its error
        // code.
        auto text = util.GetErrorText(WMIServiceErrors::ReturnDataSizeInvalidError).value_or("");
        util.GenerateException("ExecuteBiosWmiCommandRequest", text, nullptr,
                               WMIServiceErrors::ReturnDataSizeInvalidError)
            .Throw();
    }
}

Json ExecuteBiosWmiCommandRequest::ToJson() const {
    return JsonRecord()
        .Add(C::CommandJsonName, Command)
        .Add(C::CommandTypeJsonName, CommandType)
        .Add(C::InputDataSizeJsonName, InputDataSize)
        .Add(C::InputDataJsonName, InputData)
        .Add(C::ReturnDataSizeJsonName, ReturnDataSize);
}

Json FilterBiosEventRequest::ToJson() const { return JsonRecord().Add(C::FilterEventJsonName, FilterEvent); }

GetWmiPropertyValueRequest::GetWmiPropertyValueRequest(OptionalText property, OptionalText wmiClass,
                                                       OptionalText filter, OptionalText wmiNamespace)
    : Property(std::move(property)),
      WmiClass(std::move(wmiClass)),
      Filter(NullWhenEmpty(std::move(filter))),
      WmiNamespace(std::move(wmiNamespace)) {
    // Checks the members, not the parameters, which were moved from in the initializer list.
    // Property is tested first, so it is the one named when several are missing.
    Require("GetWmiPropertyValueRequest", Property, "Property");
    Require("GetWmiPropertyValueRequest", WmiClass, "WmiClass");
    Require("GetWmiPropertyValueRequest", WmiNamespace, "WmiNamespace");
}

Json GetWmiPropertyValueRequest::ToJson() const {
    return JsonRecord()
        .Add(C::PropertyJsonName, Property)
        .Add(C::WmiClassJsonName, WmiClass)
        .Add(C::FilterJsonName, Filter)
        .Add(C::WmiNamespaceJsonName, WmiNamespace);
}

GetWmiClassObjectTextRequest::GetWmiClassObjectTextRequest(OptionalText wmiClass, OptionalText filter,
                                                           OptionalText wmiNamespace)
    : WmiClass(std::move(wmiClass)), Filter(NullWhenEmpty(std::move(filter))), WmiNamespace(std::move(wmiNamespace)) {
    Require("GetWmiClassObjectTextRequest", WmiClass, "WmiClass");
    // The default namespace applies only when the argument is omitted; an explicit nullopt or ""
    // is refused here.
    Require("GetWmiClassObjectTextRequest", WmiNamespace, "WmiNamespace");
}

Json GetWmiClassObjectTextRequest::ToJson() const {
    return JsonRecord()
        .Add(C::WmiClassJsonName, WmiClass)
        .Add(C::FilterJsonName, Filter)
        .Add(C::WmiNamespaceJsonName, WmiNamespace);
}

SetBiosSettingRequest::SetBiosSettingRequest(OptionalText name, OptionalText value, OptionalText password)
    : Name(std::move(name)), Value(std::move(value)), Password(password.value_or("")) {
    Require("SetBiosSettingRequest", Name, "Name");
    // An empty value is refused like an absent one, so this record cannot carry "" as a setting's
    // new value.
    Require("SetBiosSettingRequest", Value, "Value");
}

Json SetBiosSettingRequest::ToJson() const {
    return JsonRecord().Add(C::NameJsonName, Name).Add(C::ValueJsonName, Value).Add(C::PasswordJsonName, Password);
}

Json SetBiosSystemDefaultsRequest::ToJson() const { return JsonRecord().Add(C::PasswordJsonName, Password); }

}  // namespace Qx::Bridge::Client::SDKs::WMISDK::JsonObjects
