#pragma once
// The BIOS command class of charging and power policy: the BIOS settings "Battery Health Manager",
// "Fast Charge" and "Power Control" and the "Setup Password" flag (WMI reads and BIOS-setting writes), the
// peak-shift schedule, the charging limits and fast-charge flag, the battery switch threshold and one
// battery's information (BIOS commands, exchanged as XML), and two probes of the BIOS. Every operation
// blocks its caller and returns false on any failure.
//
// Schedule XML (what GetPeakShift returns and SetPeakShift takes; the root's and the two outer elements'
// names are not looked at, day names are exact):
//   <GetPeakShiftTimesOutput xmlns="schemas-qx-com.dorn"><Output xmlns=""><Data>
//     <Sunday><Timespan /></Sunday><Monday><Timespan><Start>08:00</Start><Stop>17:30</Stop></Timespan></Monday>...
// Charging input (SetBatteryChargeInfo; a flag is set by the text "True", capacities are limited to 20 to
// 100, a fast-charge value must fit a byte):
//   <Any><Input><Command><SetMaxCapacity>True</SetMaxCapacity></Command>
//        <Data><MaxCapacity>80</MaxCapacity><MinCapacity>50</MinCapacity><FastCharge>1</FastCharge></Data></Input></Any>
// Charging output (GetBatteryChargeInfo): "GetBatteryCharginInfoOutput" with MaxCapacity, MinCapacity and
// FastCharge "Enabled" or "Disabled".
#include <cstdint>
#include <string>
#include <string_view>

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

class PowerControl {
public:
    static constexpr std::string_view szInstrumentedBIOSNameSpace = "ROOT\\QX\\InstrumentedBIOS";
    static constexpr std::string_view szBIOSEnumerationWmiClass = "QXBIOS_BIOSEnumeration";
    static constexpr std::string_view szBIOSPasswordWmiClass = "QXBIOS_BIOSPassword";
    static constexpr std::string_view szCurrentValueProperty = "CurrentValue";
    static constexpr std::string_view szIsSetProprty = "IsSet";

    PowerControl() = default;

    // "Battery Health Manager", passed through as text; an empty value is refused.
    bool SetBatteryChargeControl(const std::string& szBattaryChargeControl);
    // Empties the text first.
    bool GetBatteryChargeControl(std::string& szBattaryChargeControl);
    bool SetFastCharge(bool bIsEnabled);  // "Enable" / "Disable"
    // The booleans are false first; true when the value is exactly "Enable" (or "IsSet" is not 0).
    bool GetFastCharge(bool& bIsEnabled);
    bool GetPowerControlEnabled(bool& bIsPowerControlEnabled);
    bool GetPasswordEnabled(bool& bIsPasswordEnabled);

    // True when a BIOS command can be carried out at all, whatever the BIOS answers.
    bool IsCustomCapabilityAvailable();
    // The "GetBatteryInfoOutput" of the battery numbered by the low 8 bits of nBatteryNumber.
    bool GetBatteryInfo(std::int32_t nBatteryNumber, std::string& szBatteryInfo);
    bool SetPeakShift(const std::string& szPeakShiftInfo);
    bool GetPeakShift(std::string& szPeakShiftInfo);
    bool SetBatteryChargeInfo(const std::string& szChargeInfo);
    bool GetBatteryChargeInfo(std::string& szChargeInfo);
    // 0 to 255; anything else is refused (false, nothing sent).
    bool SetBatterySwitchThreshold(std::int32_t nTheadshold);
    bool GetBatterySwitchThreshold(std::int32_t& nTheadshold);
    // False first; true when the BIOS features block has bit 0 of byte 3.
    bool GetPowerControl2Supported(bool& bIsPowerControl2Supported);
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
