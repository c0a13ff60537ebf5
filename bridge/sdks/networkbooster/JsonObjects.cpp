#include "bridge/sdks/networkbooster/JsonObjects.h"

#include <stdexcept>

#include "bridge/JsonRecord.h"
#include "bridge/sdks/networkbooster/OrdinalIgnoreCase.h"

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::JsonObjects {

namespace {

// A reply object, its members matched regardless of case (an exact match first); a member that does not
// convert fails with the conversion's own error.
JsonRecordReader Reader(const Json& value, std::string_view record) {
    return JsonRecordReader(value, record, {ReadFailure::PassedThrough, &EqualsOrdinalIgnoreCase});
}

}  // namespace

TotalBandwidth TotalBandwidth::FromJson(const Json& value) {
    TotalBandwidth t;
    if (value.is_null()) return t;
    auto reader = Reader(value, "TotalBandwidth");
    reader.Read("Total_UP", t.Total_UP);
    reader.Read("Total_DW", t.Total_DW);
    reader.Read("Total_Bandwidth", t.Total_Bandwidth);
    return t;
}

std::optional<AdapterInfo> AdapterInfo::FromJson(const Json& value) {
    if (value.is_null()) return std::nullopt;
    auto reader = Reader(value, "AdapterInfo");
    AdapterInfo a;
    reader.Read("AdaType", a.AdaType);
    reader.Read("AdaName", a.AdaName);
    reader.Read("AdaIP", a.AdaIP);
    reader.Read("AdaMAC", a.AdaMAC);
    reader.Read("AdaSpeed", a.AdaSpeed);
    reader.Read("AdaState", a.AdaState);
    return a;
}

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::JsonObjects
