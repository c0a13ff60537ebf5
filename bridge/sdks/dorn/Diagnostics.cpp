/*
 * Sends the BIOS commands for the warranty date and the battery charge-control words, and gathers
 * what identifies the machine from SMBIOS, WMI and the WinRT device list. Each BIOS operation is a
 * constant row that pairs a command and its payload sizes with a converter, and calling the row
 * runs it. GetSMBIOSInformation fills the statics shared by the process, so it has to run before
 * anything that decides by SystemID or FamilyType. Most readers here turn a failure into a
 * fallback value, while GetWMIPropertyValue and GetBatteriesDetected let exceptions out to their
 * callers.
 */
#include "bridge/sdks/dorn/Diagnostics.h"

#include <fmt/format.h>

#include <algorithm>

#include "bridge/JsonUtils.h"
#include "bridge/sdks/dorn/BatteryTestLog.h"
#include "bridge/sdks/dorn/BiosCommand.h"
#include "bridge/sdks/dorn/DornSdkHelper.h"
#include "bridge/sdks/smbios/SMBiosHelper.h"
#include "bridge/sdks/wmi/WMIHelper.h"
#include "platform/core/Text.h"
#include "platform/winrt/PowerSupply.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

namespace {

using namespace Helper;
using Size = InputOutputDataBytes;

// The order of the two calls matters: the year format must be known before the bytes can be turned
// into a date, and when it can't be established the && skips the conversion and the read fails.
bool DecodeWarranty(const Bytes& data, std::string& szWarranty) {
    return DornSdkHelper::EnsureWarrantyYearFormat() && DornSdkHelper::ConvertWarrantyArrayToString(data, szWarranty);
}

constexpr std::int32_t kBiosInformation = 0, kSystemInformation = 1, kBaseboard = 2;  // SMBIOS structure types
constexpr const char* kNotAvailable = "N/A";
constexpr const char* kBiosNamespace = "root\\QX\\InstrumentedBIOS";
constexpr const char* kBiosEnumeration = "QXBIOS_BIOSEnumeration";

// The first string at the field offset of the structures of the type; "N/A" when there is none or the
// read fails.
std::string FirstSmbiosString(std::int32_t type, std::int32_t index) {
    try {
        auto strings = SmbiosSDK::SMBiosHelper::ReadString.Run(type, index);
        // Both checks are needed before the dereference: the list may be empty, and its first
        // entry may hold no string. A string that is present but empty is returned as it is, not
        // as "N/A".
        if (!strings.empty() && strings.front()) return *strings.front();
    } catch (...) {}
    return kNotAvailable;
}

// Can raise when the value does not convert to a string, so both callers use it inside their try
// blocks.
std::string TextOf(const ::Velmo::Platform::Json& value) {
    return Utils::ConvertResultValue(value, Utils::ResultKind::Text).get<std::string>();
}

}  // namespace

bool Diagnostics::GetWarranty(std::string& szWarranty) {
    static constexpr BiosRead<std::string> Row{
        {Command::Read, CommandTypes::DiagsWarranty, Size::Bytes0, Size::Bytes128}, &DecodeWarranty};
    return Row(szWarranty);
}

bool Diagnostics::SetWarranty(const std::string& szWarranty) {
    // The payload size is part of the constant row, so each year format needs its own row: 6 bytes
    // for two-digit years, 8 for four-digit years. The converter is the same for both.
    static constexpr BiosWrite<const std::string&> TwoDigitRow{
        {Command::Write, CommandTypes::DiagsWarranty, Size::Bytes6, Size::Bytes0},
        &DornSdkHelper::ConvertWarrantyDateStringToDataArray};
    static constexpr BiosWrite<const std::string&> FourDigitRow{
        {Command::Write, CommandTypes::DiagsWarranty, Size::Bytes8, Size::Bytes0},
        &DornSdkHelper::ConvertWarrantyDateStringToDataArray};
    // Has to come before the load below, which picks the row by the format this call establishes.
    // On failure the write is not sent.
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
    // The parameter has 64 bits but the command carries 4 bytes, so a value such as 0x100000000 is
    // refused instead of being cut down to 0.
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

// An offset has a meaning only together with its structure type. Despite the TYPE_2 prefix, the
// constants are also used with types 0 and 1: offset 5 is the version in type 0 and the product
// name in type 1.
std::string Diagnostics::GetBIOSVersion() { return FirstSmbiosString(kBiosInformation, TYPE_2_BIOS_VERSION_INDEX); }

std::string Diagnostics::GetProductName() { return FirstSmbiosString(kSystemInformation, TYPE_2_PRODUCT_NAME_INDEX); }

// Uses the same offset as GetProductName; only the structure type makes this the baseboard's
// product string instead of the system's.
std::string Diagnostics::GetSystemID() { return FirstSmbiosString(kBaseboard, TYPE_2_PRODUCT_NAME_INDEX); }

std::string Diagnostics::GetFamilyID() {
    std::string family = FirstSmbiosString(kSystemInformation, TYPE_2_FAMILY_NAME_INDEX);
    // Without a space, find gives npos and substr keeps the whole text. "1d4c_biznbk Series"
    // becomes "1D4C_BIZNBK"; the upper case is needed because GetFamilyType compares exactly. A
    // failed read stays "N/A", which matches no code.
    return ::Velmo::Platform::Text::UpperInvariant(family.substr(0, family.find(' ')));
}

// Each static is set on its own, so a reader on another thread can meet a new SystemID beside an
// old FamilyType. FamilyID must be set before the type is derived, since the type is looked up
// from the stored text.
void Diagnostics::GetSMBIOSInformation() {
    SystemID.Set(GetSystemID());
    BatteryTestWriteLog("SystemID: " + SystemID.Get() + "\n");
    BiosVersion.Set(GetBIOSVersion());
    BatteryTestWriteLog("BIOS Revision: " + BiosVersion.Get() + "\n");
    ProductName.Set(GetProductName());
    BatteryTestWriteLog("Product Name: " + ProductName.Get() + "\n");
    FamilyID.Set(GetFamilyID());
    BatteryTestWriteLog("FamilyID: " + FamilyID.Get() + "\n");
    FamilyType = GetFamilyType(FamilyID.Get());
    LogFamilyNameString(FamilyType);
}

Diagnostics::QX_SMBIOS_FAMILY Diagnostics::GetFamilyType(std::string_view familyId) {
    // Several codes share a type: the premium and GS codes count as consumer notebooks and PELLIX
    // as a business notebook, so the battery test's rules for those families apply to them too.
    // The codes are all different, so their order does not change the result.
    static constexpr std::pair<std::string_view, QX_SMBIOS_FAMILY> codes[] = {
        {QX_SMBIOS_FAMILY_BUSINESS_NB, QX_FAMILY_BUSINESS_NB},
        {QX_SMBIOS_FAMILY_CONSUMER_NB, QX_FAMILY_CONSUMER_NB},
        {QX_SMBIOS_FAMILY_PREMIUM_CNB, QX_FAMILY_CONSUMER_NB},
        {QX_SMBIOS_FAMILY_BUSINESS_PC, QX_FAMILY_BUSINESS_PC},
        {QX_SMBIOS_FAMILY_CONSUMER_PC, QX_FAMILY_CONSUMER_PC},
        {QX_SMBIOS_FAMILY_CONSUMER_PC_1C17, QX_FAMILY_CONSUMER_PC},
        {QX_SMBIOS_FAMILY_WORKSTATION, QX_FAMILY_WORKSTATION},
        {QX_SMBIOS_FAMILY_CONSUMER_GS, QX_FAMILY_CONSUMER_NB},
        {QX_SMBIOS_FAMILY_RPOS, QX_FAMILY_RPOS},
        {QX_SMBIOS_FAMILY_MOBILITY, QX_FAMILY_MOBILITY},
        {QX_SMBIOS_FAMILY_KESTRAN, QX_FAMILY_KESTRAN},
        {QX_SMBIOS_FAMILY_VANTRO, QX_FAMILY_VANTRO},
        {QX_SMBIOS_FAMILY_THINCLIENT, QX_FAMILY_THINCLIENT},
        {QX_SMBIOS_FAMILY_MOBILE_THINCLIENT, QX_FAMILY_MOBILE_THINCLIENT},
        {QX_SMBIOS_FAMILY_TABLET, QX_FAMILY_TABLET},
        {QX_SMBIOS_FAMILY_PELLIX, QX_FAMILY_BUSINESS_NB},
        {QX_SMBIOS_FAMILY_TOBRAN, QX_FAMILY_TOBRAN},
    };
    for (const auto& [code, type] : codes)
        if (code == familyId) return type;
    // An unmatched code gives 14, not QX_FAMILY_UNKNOWN; 0 stays the mark of a process that has
    // not identified the machine yet.
    return QX_FAMILY_MAX;
}

void Diagnostics::LogFamilyNameString(std::int32_t familyType) {
    // Stands for every type without a case below, among them KESTRAN, VANTRO and TOBRAN. The
    // number in the logged line still tells them apart, as in "FamilyType: 8 - Family Unknown."
    const char* text = " - Family Unknown.\n";
    switch (familyType) {
        case QX_FAMILY_BUSINESS_NB:
            text = " - Family Business Notebook.\n";
            break;
        case QX_FAMILY_CONSUMER_NB:
            text = " - Family Consumer Notebook.\n";
            break;
        case QX_FAMILY_BUSINESS_PC:
            text = " - Family Business PC.\n";
            break;
        case QX_FAMILY_CONSUMER_PC:
            text = " - Family Consumer PC.\n";
            break;
        case QX_FAMILY_WORKSTATION:
            text = " - Family Workstation.\n";
            break;
        case QX_FAMILY_RPOS:
            text = " - Family RPOS.\n";
            break;
        case QX_FAMILY_MOBILITY:
            text = " - Family Mobility.\n";
            break;
        case QX_FAMILY_THINCLIENT:
            text = " - Family Thin Client.\n";
            break;
        case QX_FAMILY_TABLET:
            text = " - Family Tablet.\n";
            break;
        case QX_FAMILY_MOBILE_THINCLIENT:
            text = " - Family Mobile Thin Client.\n";
            break;
        default:
            break;
    }
    BatteryTestWriteLog(fmt::format("FamilyType: {}{}", familyType, text));
}

bool Diagnostics::IsOskaneCPC(std::string_view systemId) {
    // The comparison is exact and case-sensitive, and GetSystemID does not change the case of what
    // it reads.
    return std::find(std::begin(OskaneSystemIDs), std::end(OskaneSystemIDs), systemId) != std::end(OskaneSystemIDs);
}

std::vector<::Velmo::Platform::Json> Diagnostics::GetWMIPropertyValue(const std::string& property,
                                                                      const std::string& wmiClass,
                                                                      const std::string& wmiNamespace,
                                                                      const std::optional<std::string>& filter) {
    using WMISDK::WMIHelper;
    // The helper takes the filter before the namespace, the reverse of this method's own parameter
    // order.
    auto values =
        WMIHelper::GetWmiPropertyMultiValuesAsync<Utils::JsonArray>.Run(property, wmiClass, filter, wmiNamespace);
    // Raises so that a query without a list is not mistaken for one with no matches; the callers'
    // catch blocks log it and return their fallback.
    if (!values.Value.is_array()) throw std::runtime_error("The WMI query gave no list of values.");
    return {values.Value.begin(), values.Value.end()};
}

std::uint32_t Diagnostics::GetSupportedBatteryCount() {
    // Declared outside the try so that entries counted before an exception are still returned.
    std::uint32_t count = 0;
    try {
        // No filter is given, so every plug and play entity is fetched and the battery id is
        // searched for in the text here.
        for (const auto& value : GetWMIPropertyValue("DeviceId", "Win32_PnPEntity", "root\\CIMV2", std::nullopt)) {
            std::string text = TextOf(value);
            if (text.find("PNP0C0A") == std::string::npos) continue;
            BatteryTestWriteLog("Found WMI Entry: " + text + "\n");
            ++count;
        }
    } catch (...) {
        BatteryTestWriteLog("GetSupportedBatteryCount() threw an exception \n");
    }
    return count;
}

std::uint32_t Diagnostics::GetAdaptiveBatteryExtender() {
    // The asterisk is part of the mark: "Disable, *Enable" contains "*Enable" and gives 1, while a
    // plain "Enable" does not match.
    return AdaptiveBatteryState("Adaptive Battery Extender",
                                {{"*Enable", QX_ADAPTIVE_BATTERY_ENABLED}, {"*Disable", QX_ADAPTIVE_BATTERY_DISABLED}},
                                "GetAdaptiveBatteryExtender()");
}

std::uint32_t Diagnostics::GetAdaptiveBatteryExtenderStatus() {
    // "*Activated" is not contained in "*Not Activated", because there the asterisk stands before
    // "Not", so the order of the marks can't confuse the two states.
    return AdaptiveBatteryState("Adaptive Battery Extender Status",
                                {{"*Activated", QX_ADAPTIVE_BATTERY_STATUS_ACTIVATED},
                                 {"*Not Activated", QX_ADAPTIVE_BATTERY_STATUS_NOT_ACTIVATED}},
                                "GetAdaptiveBatteryExtenderStatus()");
}

// The setting name goes between single quotes in the filter unchanged, so it must not contain a
// quote itself; both callers pass fixed names.
std::uint32_t Diagnostics::AdaptiveBatteryState(std::string_view setting, std::initializer_list<StateMark> marks,
                                                std::string_view operation) {
    try {
        for (const auto& value :
             GetWMIPropertyValue("Value", kBiosEnumeration, kBiosNamespace, "Name='" + std::string(setting) + "'")) {
            const std::string text = TextOf(value);
            for (const auto& [mark, state] : marks) {
                if (text.find(mark) == std::string::npos) continue;
                BatteryTestWriteLog(fmt::format("{}: {}\n", setting, text));
                return state;
            }
        }
    } catch (...) {
        BatteryTestWriteLog(fmt::format("{} threw an exception \n", operation));
    }
    // Equals the NOT_FOUND value of both result enums, which lets one method serve the setting and
    // its status.
    return 0;  // not found
}

std::string Diagnostics::SetAdaptiveBatteryExtenderString(std::uint32_t ABE, std::uint32_t ABEStatus) {
    // The status is ignored when the setting is missing. Otherwise any value but 1 reads as off: 2
    // with a status of 0 gives "Disabled\Not Activated".
    if (ABE == QX_ADAPTIVE_BATTERY_NOT_FOUND) return "Not Supported";
    std::string text = ABE == QX_ADAPTIVE_BATTERY_ENABLED ? "Enabled" : "Disabled";
    return text + (ABEStatus == QX_ADAPTIVE_BATTERY_STATUS_ACTIVATED ? "\\Activated" : "\\Not Activated");
}

std::int32_t Diagnostics::GetBatteriesDetected() {
    using namespace ::Velmo::Platform::WinRT;
    // An exception from the enumeration passes to GetBatteryTest, which logs it and goes on with a
    // count of 0.
    return static_cast<std::int32_t>(DeviceInformation::FindAll(Battery::GetDeviceSelector()).size());
}

std::int32_t Diagnostics::BatteryTestWriteLog(std::string_view Message) {
    Helper::BatteryTestLog::Append(Message);
    return 1;
}

void Diagnostics::Dispose() {
    try {
        WMISDK::WMIHelper::CloseWMIConnection();
    } catch (...) {  // the client could not be made (no package identity): there is nothing to close
    }
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
