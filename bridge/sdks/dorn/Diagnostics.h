#pragma once
// The BIOS command class of diagnostics: the warranty date (read and written in the BIOS's year format),
// the battery charge-control words, the identification of the machine for battery diagnostics, and the
// battery test. The BIOS operations block their caller for their command(s) and return false on any
// failure, leaving a by-reference value as the caller passed it.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/sdks/dorn/BatteryTestRecords.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

// A text shared by the whole process, read and written under its own lock.
class SharedText {
public:
    explicit SharedText(std::string value) : value_(std::move(value)) {}
    std::string Get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void Set(std::string value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    std::string value_;
};

class Diagnostics {
public:
    enum QX_SMBIOS_FAMILY : std::int32_t {
        QX_FAMILY_UNKNOWN = 0,
        QX_FAMILY_BUSINESS_NB = 1,
        QX_FAMILY_CONSUMER_NB = 2,
        QX_FAMILY_BUSINESS_PC = 3,
        QX_FAMILY_CONSUMER_PC = 4,
        QX_FAMILY_WORKSTATION = 5,
        QX_FAMILY_RPOS = 6,
        QX_FAMILY_MOBILITY = 7,
        QX_FAMILY_KESTRAN = 8,
        QX_FAMILY_THINCLIENT = 9,
        QX_FAMILY_TABLET = 10,
        QX_FAMILY_VANTRO = 11,
        QX_FAMILY_MOBILE_THINCLIENT = 12,
        QX_FAMILY_TOBRAN = 13,
        QX_FAMILY_MAX = 14,
    };
    enum QX_ADAPTIVE_BATTERY_RESULT : std::uint32_t {
        QX_ADAPTIVE_BATTERY_NOT_FOUND = 0,
        QX_ADAPTIVE_BATTERY_ENABLED = 1,
        QX_ADAPTIVE_BATTERY_DISABLED = 2,
        QX_ADAPTIVE_BATTERY_MAX = 3,
    };
    enum QX_ADAPTIVE_BATTERY_STATUS_RESULT : std::uint32_t {
        QX_ADAPTIVE_BATTERY_STATUS_NOT_FOUND = 0,
        QX_ADAPTIVE_BATTERY_STATUS_ACTIVATED = 1,
        QX_ADAPTIVE_BATTERY_STATUS_NOT_ACTIVATED = 2,
        QX_ADAPTIVE_BATTERY_STATUS_MAX = 3,
    };

    // The platform family codes (the system family string's first word), in the order GetFamilyType
    // compares them: the maker's PCI vendor id, "_" and six letters or digits, or a product line's name.
    static constexpr std::string_view QX_SMBIOS_FAMILY_BUSINESS_NB = "1D4C_BIZNBK";
    static constexpr std::string_view QX_SMBIOS_FAMILY_CONSUMER_NB = "1D4C_CONNBK";
    static constexpr std::string_view QX_SMBIOS_FAMILY_PREMIUM_CNB = "1D4C_PRMCNB";
    static constexpr std::string_view QX_SMBIOS_FAMILY_BUSINESS_PC = "1D4C_BIZDPC";
    static constexpr std::string_view QX_SMBIOS_FAMILY_CONSUMER_PC = "1D4C_CONDPC";
    static constexpr std::string_view QX_SMBIOS_FAMILY_CONSUMER_PC_1C17 = "1D4C_CPC1C7";
    static constexpr std::string_view QX_SMBIOS_FAMILY_WORKSTATION = "1D4C_WRKSTN";
    static constexpr std::string_view QX_SMBIOS_FAMILY_CONSUMER_GS = "1D4C_CONGMS";
    static constexpr std::string_view QX_SMBIOS_FAMILY_RPOS = "1D4C_RPOSYS";
    static constexpr std::string_view QX_SMBIOS_FAMILY_MOBILITY = "1D4C_MOBLTY";
    static constexpr std::string_view QX_SMBIOS_FAMILY_KESTRAN = "KESTRAN";
    static constexpr std::string_view QX_SMBIOS_FAMILY_VANTRO = "VANTRO";
    static constexpr std::string_view QX_SMBIOS_FAMILY_THINCLIENT = "1D4C_THNCLT";
    static constexpr std::string_view QX_SMBIOS_FAMILY_MOBILE_THINCLIENT = "1D4C_MTHNCL";
    static constexpr std::string_view QX_SMBIOS_FAMILY_TABLET = "1D4C_TABLET";
    static constexpr std::string_view QX_SMBIOS_FAMILY_PELLIX = "1D4C_PELLIX";
    static constexpr std::string_view QX_SMBIOS_FAMILY_TOBRAN = "T21";
    // The system identifiers of the Oskane platform.
    static constexpr std::string_view OskaneSystemIDs[] = {"8B1C", "8B1D", "8B1E"};

    // SMBIOS field offsets of the identification reads (types 0, 1 and 2; see the readers).
    static constexpr std::int32_t TYPE_2_BIOS_VERSION_INDEX = 5;
    static constexpr std::int32_t TYPE_2_PRODUCT_NAME_INDEX = 5;
    static constexpr std::int32_t TYPE_2_FAMILY_NAME_INDEX = 26;

    // What the last identification found ("N/A" and 0 before the first), shared by the process.
    static inline SharedText SystemID{"N/A"};     // the baseboard product string
    static inline SharedText BiosVersion{"N/A"};  // the BIOS version string
    static inline SharedText FamilyID{"N/A"};     // the system family string's first word, upper case
    static inline SharedText ProductName{"N/A"};  // the system's product name
    static inline std::atomic<std::int32_t> FamilyType{QX_FAMILY_UNKNOWN};

    Diagnostics() = default;

    // The warranty date as the current culture's short date. The first warranty operation of the process
    // sends the year-format query after the read.
    bool GetWarranty(std::string& szWarranty);
    // A date text (any form the culture's date parser reads), written as 6 or 8 digits.
    bool SetWarranty(const std::string& szWarranty);

    bool GetBatteryChargeControl(std::uint64_t& ulBatteryChargeControl);
    // A word with any of bits 32 to 63 set is refused (false, nothing sent).
    bool SetBatteryChargeControl(std::uint64_t ulBatteryChargeControl);
    bool GetBatteryChargeControlOverride(std::uint64_t& ulBatteryChargeControlOverride);
    bool SetBatteryChargeControlOverride(std::uint64_t ulBatteryChargeControlOverride);

    // Identification. Each step writes its finding to the battery test log. Reads fail soft: a failed
    // SMBIOS read gives "N/A", a failed WMI query the count so far or "not found".
    //
    // Reads the system identifier, BIOS version, product name and family code (in that order) into the
    // statics and sets FamilyType.
    void GetSMBIOSInformation();
    // The type of the first family code equal to the text (exact), else QX_FAMILY_MAX.
    static QX_SMBIOS_FAMILY GetFamilyType(std::string_view familyId);
    void LogFamilyNameString(std::int32_t familyType);
    static bool IsOskaneCPC(std::string_view systemId);
    // The ACPI control-method batteries the machine declares ("PNP0C0A" device ids).
    std::uint32_t GetSupportedBatteryCount();
    std::uint32_t GetAdaptiveBatteryExtender();
    std::uint32_t GetAdaptiveBatteryExtenderStatus();
    std::string SetAdaptiveBatteryExtenderString(std::uint32_t ABE, std::uint32_t ABEStatus);

    // The battery functional and charge test of one battery: identifies the machine, reads the battery
    // twice 10 seconds apart (on the process clock), runs the test logic and fills the caller's records,
    // logging every step. True when result codes were set; false when a battery read or the test failed
    // (the records keep what was written before). One test runs at a time in the process; a second call
    // waits for the first to end.
    bool GetBatteryTest(std::uint8_t byteBatteryIndex, Helper::QXBatteryResults& BatteryResults,
                        Helper::QXBatteryProperties& BatteryProperties, Helper::QXBatteryVariables& BatteryVariables);

    // One entry of the battery test log; always 1, the entry written or not.
    std::int32_t BatteryTestWriteLog(std::string_view Message);

    // Closes the WMI client's connection, shared by every SDK on its endpoint; the next command reopens it.
    void Dispose();

private:
    static std::string GetBIOSVersion();
    static std::string GetProductName();
    static std::string GetSystemID();
    static std::string GetFamilyID();
    // The property's value of every instance of the class that matches the filter.
    static std::vector<::Velmo::Platform::Json> GetWMIPropertyValue(const std::string& property,
                                                                    const std::string& wmiClass,
                                                                    const std::string& wmiNamespace,
                                                                    const std::optional<std::string>& filter);
    // The batteries the platform reports (its battery device class).
    static std::int32_t GetBatteriesDetected();
    // The state of the first value of the BIOS setting that holds one of the marks (the first mark that it
    // holds); 0 when none does or the query fails.
    using StateMark = std::pair<std::string_view, std::uint32_t>;
    std::uint32_t AdaptiveBatteryState(std::string_view setting, std::initializer_list<StateMark> marks,
                                       std::string_view operation);
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
