/*
 * Reads and changes power settings over two routes. Named BIOS settings and the password flag go
 * through WMI, whose helpers report failure by throwing, so those calls are wrapped here to return
 * false. Schedules, charging limits, the switch threshold and battery information go through BIOS
 * command rows, each pairing a command and its data sizes with an encoder or decoder. No state is
 * kept between calls.
 */
#include "bridge/sdks/dorn/PowerControl.h"

#include "bridge/sdks/dorn/BiosCommand.h"
#include "bridge/sdks/dorn/DornSdkHelper.h"
#include "bridge/sdks/wmi/WMIHelper.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

namespace {

using namespace Helper;
using Size = InputOutputDataBytes;
using WMISDK::WMIHelper;

// Used by two probes: IsCustomCapabilityAvailable looks only at whether the command completes,
// GetPowerControl2Supported also decodes the reply.
constexpr BiosCommandParameters kBiosFeatures{Command::Read, CommandTypes::BiosFeatures, Size::Bytes0, Size::Bytes128};

// Builds the WMI condition, for example Name="Fast Charge". The setting is not escaped, so it must
// not contain a double quote; the callers here pass fixed names.
std::string NameFilter(std::string_view setting) { return "Name=\"" + std::string(setting) + "\""; }

// The text "CurrentValue" of a BIOS enumeration setting; throws on any failure.
std::string CurrentValueOf(std::string_view setting) {
    return WMIHelper::GetWmiPropertyValueAsync<std::string>.Run(
        std::string(PowerControl::szCurrentValueProperty), std::string(PowerControl::szBIOSEnumerationWmiClass),
        NameFilter(setting), std::string(PowerControl::szInstrumentedBIOSNameSpace));
}

// The result tells whether the setting was read, enabled what it holds. A setting reading
// "Disable" gives true with enabled false, and so does any other text, since the comparison is
// exact and case-sensitive.
bool IsEnabled(std::string_view setting, bool& enabled) {
    enabled = false;
    try {
        enabled = CurrentValueOf(setting) == "Enable";
        return true;
    } catch (...) {
        return false;
    }
}

bool SetSetting(std::string_view setting, const std::string& value) {
    try {
        // Only a return code of 0 counts as success; any other code and an exception both become
        // false.
        return WMIHelper::SetBiosSettingAsync.Run(std::string(setting), value, std::string()) == 0;
    } catch (...) {
        return false;
    }
}

// Unlike the threshold, the number is cut to its low byte and never refused: 257 selects battery
// 1, and -1 selects 255.
bool EncodeBatteryNumber(std::int32_t nBatteryNumber, Bytes& input) {
    input[0] = static_cast<std::uint8_t>(nBatteryNumber & 0xFF);
    return true;
}

bool EncodeThreshold(std::int32_t nTheadshold, Bytes& input) {
    // A threshold the block's byte cannot hold is refused rather than cut to its low byte.
    if (nTheadshold < 0 || nTheadshold > 0xFF) return false;
    input[0] = static_cast<std::uint8_t>(nTheadshold);
    return true;
}

// Mirrors EncodeThreshold: the value is byte 0 alone, and the rest of the reply is not looked at.
bool DecodeThreshold(const Bytes& data, std::int32_t& nTheadshold) {
    if (data.empty()) return false;
    nTheadshold = data[0];
    return true;
}

// Needs four bytes to reach byte 3. On a shorter reply supported is not written, which is why the
// caller clears it beforehand.
bool DecodePowerControl2(const Bytes& data, bool& supported) {
    if (data.size() < 4) return false;
    supported = (data[3] & 0x01) != 0;
    return true;
}

}  // namespace

bool PowerControl::SetBatteryChargeControl(const std::string& szBattaryChargeControl) {
    return SetSetting("Battery Health Manager", szBattaryChargeControl);
}

bool PowerControl::GetBatteryChargeControl(std::string& szBattaryChargeControl) {
    szBattaryChargeControl.clear();
    try {
        szBattaryChargeControl = CurrentValueOf("Battery Health Manager");
        return true;
    } catch (...) {
        return false;
    }
}

bool PowerControl::SetFastCharge(bool bIsEnabled) {
    // "Enable" must stay the exact text IsEnabled compares with, or GetFastCharge would report
    // false after a successful switch-on.
    return SetSetting("Fast Charge", bIsEnabled ? "Enable" : "Disable");
}

bool PowerControl::GetFastCharge(bool& bIsEnabled) { return IsEnabled("Fast Charge", bIsEnabled); }

bool PowerControl::GetPowerControlEnabled(bool& bIsPowerControlEnabled) {
    return IsEnabled("Power Control", bIsPowerControlEnabled);
}

bool PowerControl::GetPasswordEnabled(bool& bIsPasswordEnabled) {
    bIsPasswordEnabled = false;
    try {
        // The flag is read as a number from the password class, not as the text of an enumeration
        // setting, so IsEnabled cannot serve here.
        bIsPasswordEnabled = WMIHelper::GetWmiPropertyValueAsync<std::int32_t>.Run(
                                 std::string(szIsSetProprty), std::string(szBIOSPasswordWmiClass),
                                 NameFilter("Setup Password"), std::string(szInstrumentedBIOSNameSpace)) != 0;
        return true;
    } catch (...) {
        return false;
    }
}

bool PowerControl::IsCustomCapabilityAvailable() { return Detail::CompletesBiosCommand(kBiosFeatures); }

bool PowerControl::GetBatteryInfo(std::int32_t nBatteryNumber, std::string& szBatteryInfo) {
    static constexpr BiosReadWith<std::int32_t, std::string> Row{
        {Command::Read, CommandTypes::BatteryInfo, Size::Bytes1, Size::Bytes128},
        &EncodeBatteryNumber,
        &DornSdkHelper::ConvertBatteryInfoArrayToXml};
    return Row(nBatteryNumber, szBatteryInfo);
}

// The schedule travels as a 128-byte input with no output; GetPeakShift uses the same command type
// with the two sizes swapped and the opposite converter.
bool PowerControl::SetPeakShift(const std::string& szPeakShiftInfo) {
    static constexpr BiosWrite<const std::string&> Row{
        {Command::Write, CommandTypes::PowerControlPeakShift, Size::Bytes128, Size::Bytes0},
        &DornSdkHelper::ConvertPowerScheduleXmlToDataArray};
    return Row(szPeakShiftInfo);
}

bool PowerControl::GetPeakShift(std::string& szPeakShiftInfo) {
    static constexpr BiosRead<std::string> Row{
        {Command::Read, CommandTypes::PowerControlPeakShift, Size::Bytes0, Size::Bytes128},
        &DornSdkHelper::ConvertPowerScheduleDataArrayToXml};
    return Row(szPeakShiftInfo);
}

// The input document differs from the one GetBatteryChargeInfo returns: it needs the command flags
// and a numeric fast-charge value, so a text read back cannot simply be passed in again.
bool PowerControl::SetBatteryChargeInfo(const std::string& szChargeInfo) {
    static constexpr BiosWrite<const std::string&> Row{
        {Command::Write, CommandTypes::PowerControlBatteryChargeInfo, Size::Bytes128, Size::Bytes0},
        &DornSdkHelper::ConvertChargingInfoXmlToDataArray};
    return Row(szChargeInfo);
}

bool PowerControl::GetBatteryChargeInfo(std::string& szChargeInfo) {
    static constexpr BiosRead<std::string> Row{
        {Command::Read, CommandTypes::PowerControlBatteryChargeInfo, Size::Bytes0, Size::Bytes128},
        &DornSdkHelper::ConvertChargingInfoDataArrayToXml};
    return Row(szChargeInfo);
}

bool PowerControl::SetBatterySwitchThreshold(std::int32_t nTheadshold) {
    static constexpr BiosWrite<std::int32_t> Row{
        {Command::Write, CommandTypes::PowerControlBatterySwitchThreshold, Size::Bytes4, Size::Bytes0},
        &EncodeThreshold};
    return Row(nTheadshold);
}

bool PowerControl::GetBatterySwitchThreshold(std::int32_t& nTheadshold) {
    static constexpr BiosRead<std::int32_t> Row{
        {Command::Read, CommandTypes::PowerControlBatterySwitchThreshold, Size::Bytes0, Size::Bytes4},
        &DecodeThreshold};
    return Row(nTheadshold);
}

bool PowerControl::GetPowerControl2Supported(bool& bIsPowerControl2Supported) {
    bIsPowerControl2Supported = false;
    static constexpr BiosRead<bool> Row{kBiosFeatures, &DecodePowerControl2};
    return Row(bIsPowerControl2Supported);
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
