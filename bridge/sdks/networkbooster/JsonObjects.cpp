#include "bridge/sdks/networkbooster/JsonObjects.h"

#include <stdexcept>

#include "bridge/JsonUtils.h"
#include "bridge/sdks/networkbooster/OrdinalIgnoreCase.h"

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::JsonObjects {

namespace {

using Utils::ConvertResultValue;
using Utils::ResultKind;

// The member of that name, regardless of case (an exact match first); nothing when missing or null.
const Json* Member(const Json& object, std::string_view name) {
    if (auto it = object.find(std::string(name)); it != object.end()) return it->is_null() ? nullptr : &*it;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (EqualsOrdinalIgnoreCase(it.key(), name)) return it->is_null() ? nullptr : &*it;
    return nullptr;
}

void Read(const Json& object, std::string_view name, double& field) {
    if (const Json* m = Member(object, name)) field = ConvertResultValue(*m, ResultKind::Double).get<double>();
}

void Read(const Json& object, std::string_view name, std::optional<std::string>& field) {
    if (const Json* m = Member(object, name)) field = ConvertResultValue(*m, ResultKind::Text).get<std::string>();
}

void RequireObject(const Json& value) {
    if (!value.is_object()) throw Utils::ResultConversionError("The reply is not a JSON object.");
}

}  // namespace

TotalBandwidth TotalBandwidth::FromJson(const Json& value) {
    TotalBandwidth t;
    if (value.is_null()) return t;
    RequireObject(value);
    Read(value, "Total_UP", t.Total_UP);
    Read(value, "Total_DW", t.Total_DW);
    Read(value, "Total_Bandwidth", t.Total_Bandwidth);
    return t;
}

std::optional<AdapterInfo> AdapterInfo::FromJson(const Json& value) {
    if (value.is_null()) return std::nullopt;
    RequireObject(value);
    AdapterInfo a;
    Read(value, "AdaType", a.AdaType);
    Read(value, "AdaName", a.AdaName);
    Read(value, "AdaIP", a.AdaIP);
    Read(value, "AdaMAC", a.AdaMAC);
    Read(value, "AdaSpeed", a.AdaSpeed);
    Read(value, "AdaState", a.AdaState);
    return a;
}

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::JsonObjects
