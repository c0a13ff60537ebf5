#pragma once
// The BIOS command SDK's shared converters and its one piece of process state, the warranty year format.
// Every converter returns true on success and writes its by-reference result only then; none throws.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/sdks/dorn/BiosCommand.h"
#include "bridge/sdks/dorn/DornEnums.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

class DornSdkHelper {
public:
    // The day names of the schedule XML, in the order of the peak-shift block's day slots.
    static constexpr std::array<std::string_view, 7> szWeekDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                                   "Thursday", "Friday", "Saturday"};

    // How the BIOS keeps warranty years: set by the first warranty read or write whose format query
    // succeeds, then kept for the process. Two first calls at once may both query.
    static inline std::atomic<InitializationType> eBiosFeatureWareantyYearDigits{InitializationType::NotInitialized};

    // Words: bits 0 to 31, 4 bytes little-endian. Fewer than 4 elements give false; later ones are untouched.
    static bool ConvertWordToBytes(std::uint64_t ulWord, Bytes& arrayData);
    static bool ConvertByteToWord(const Bytes& arrayData, std::uint64_t& ulWord);
    // High nibble x 10 + low nibble; nibbles above 9 are not refused (0xAB gives 111).
    static std::uint8_t ConvertFromBCD(std::uint8_t byteBCD);

    // Reads the BIOS features block: byte 1 bit 0x10 means four-digit warranty years. Sets
    // bIsFourDigitsYear false first; true when the block was read.
    static bool GetFeatureWarrantyYearDigits(bool& bIsFourDigitsYear);
    // The year format, querying the BIOS while it is not known; false when it stays unknown.
    static bool EnsureWarrantyYearFormat();
    // The warranty block (ASCII digits YYMMDD or YYYYMMDD, by the year format) as the culture's short date.
    // Bytes that are not digits, a zero year, month or day, and a date that does not exist give false.
    static bool ConvertWarrantyArrayToString(const Bytes& arrayData, std::string& szWarranty);
    // A date text read by the culture's date parser, as the block's digits (6 or 8 by the year format).
    static bool ConvertWarrantyDateStringToDataArray(const std::string& szWarranty, Bytes& byteInputData);

    // The privacy-panel state text of the event output: 0 "None", 250 "Unsupported", 251 "FSVDisabled",
    // 252 "FSVEnabled", 253 "Max", 254 "On", 255 "Off", anything else "Invalid".
    static std::string ConvertPrivacyPanelStateToString(std::int32_t nState);

    // The battery information block (78 bytes read) as "GetBatteryInfoOutput".
    static bool ConvertBatteryInfoArrayToXml(const Bytes& arrayData, std::string& szXmlData);
    // The charging read block (max, min, fast charge) as "GetBatteryCharginInfoOutput".
    static bool ConvertChargingInfoDataArrayToXml(const Bytes& arrayData, std::string& szXmlData);
    // The charging input document ("Input" > "Command" / "Data") as the 128-byte write block.
    static bool ConvertChargingInfoXmlToDataArray(const std::string& xmlString, Bytes& byteInputData);
    // The peak-shift block as "GetPeakShiftTimesOutput".
    static bool ConvertPowerScheduleDataArrayToXml(const Bytes& arrayData, std::string& szXmlData);
    // A schedule document (a "GetPeakShiftTimesOutput" among them) as the peak-shift block.
    static bool ConvertPowerScheduleXmlToDataArray(const std::string& xmlString, Bytes& byteInputData);

private:
    static bool IsValidWarrantyYear(std::int32_t nYear);
};

namespace Detail {
// The input of a word write: false, so that nothing is sent, when bits 32 to 63 are not all zero.
bool EncodeWord(std::uint64_t ulWord, Bytes& input);
}  // namespace Detail

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
