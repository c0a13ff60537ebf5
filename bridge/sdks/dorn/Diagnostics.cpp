#include "bridge/sdks/dorn/Diagnostics.h"

#include "bridge/sdks/dorn/BiosCommand.h"
#include "bridge/sdks/dorn/DornSdkHelper.h"
#include "bridge/sdks/wmi/WMIHelper.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

namespace {

using namespace Helper;
using Size = InputOutputDataBytes;

bool DecodeWarranty(const Bytes& data, std::string& szWarranty) {
    return DornSdkHelper::EnsureWarrantyYearFormat() && DornSdkHelper::ConvertWarrantyArrayToString(data, szWarranty);
}

}  // namespace

bool Diagnostics::GetWarranty(std::string& szWarranty) {
    static constexpr BiosRead<std::string> Row{
        {Command::Read, CommandTypes::DiagsWarranty, Size::Bytes0, Size::Bytes128}, &DecodeWarranty};
    return Row(szWarranty);
}

bool Diagnostics::SetWarranty(const std::string& szWarranty) {
    static constexpr BiosWrite<const std::string&> TwoDigitRow{
        {Command::Write, CommandTypes::DiagsWarranty, Size::Bytes6, Size::Bytes0},
        &DornSdkHelper::ConvertWarrantyDateStringToDataArray};
    static constexpr BiosWrite<const std::string&> FourDigitRow{
        {Command::Write, CommandTypes::DiagsWarranty, Size::Bytes8, Size::Bytes0},
        &DornSdkHelper::ConvertWarrantyDateStringToDataArray};
    if (!DornSdkHelper::EnsureWarrantyYearFormat()) return false;
    bool four = DornSdkHelper::eBiosFeatureWareantyYearDigits.load() == InitializationType::FourDigitsYear;
    return (four ? FourDigitRow : TwoDigitRow)(szWarranty);
}

bool Diagnostics::GetBatteryChargeControl(std::uint64_t& ulBatteryChargeControl) {
    static constexpr BiosRead<std::uint64_t> Row{
        {Command::Read, CommandTypes::BatteryChargeControl, Size::Bytes0, Size::Bytes4},
        &DornSdkHelper::ConvertByteToWord};
    return Row(ulBatteryChargeControl);
}

bool Diagnostics::SetBatteryChargeControl(std::uint64_t ulBatteryChargeControl) {
    static constexpr BiosWrite<std::uint64_t> Row{
        {Command::Write, CommandTypes::BatteryChargeControl, Size::Bytes4, Size::Bytes0}, &Detail::EncodeWord};
    return Row(ulBatteryChargeControl);
}

bool Diagnostics::GetBatteryChargeControlOverride(std::uint64_t& ulBatteryChargeControlOverride) {
    static constexpr BiosRead<std::uint64_t> Row{
        {Command::Read, CommandTypes::BatteryChargeControlOverride, Size::Bytes0, Size::Bytes4},
        &DornSdkHelper::ConvertByteToWord};
    return Row(ulBatteryChargeControlOverride);
}

bool Diagnostics::SetBatteryChargeControlOverride(std::uint64_t ulBatteryChargeControlOverride) {
    static constexpr BiosWrite<std::uint64_t> Row{
        {Command::Write, CommandTypes::BatteryChargeControlOverride, Size::Bytes4, Size::Bytes0}, &Detail::EncodeWord};
    return Row(ulBatteryChargeControlOverride);
}

void Diagnostics::Dispose() {
    try {
        WMISDK::WMIHelper::CloseWMIConnection();
    } catch (...) {  // the client could not be made (no package identity): there is nothing to close
    }
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
