/*
 * Translates between the BIOS's raw byte blocks and the numbers, date texts and XML documents the
 * callers use. The block converters check the size before they index. Those that return text build
 * it locally and assign it last, so a failure leaves the caller's string alone, and an exception
 * from parsing or building becomes false. Warranty dates also depend on one process-wide atomic:
 * EnsureWarrantyYearFormat must succeed before a date is encoded, because an unknown format is
 * refused there, while decoding takes an unknown format as two digits.
 */
#include "bridge/sdks/dorn/DornSdkHelper.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "bridge/sdks/dorn/DornXml.h"
#include "platform/core/DateTimeText.h"
#include "platform/core/Text.h"
#include "platform/winrt/DateTimeParse.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

namespace {

using namespace std::chrono;
using Format = InitializationType;

constexpr std::uint8_t kFourDigitYearsBit = 0x10;  // byte 1 of the features block

// Refuses a block too short to hold byte 1 and then leaves the flag as it was. A byte 1 of 0x12
// gives true, 0x02 gives false.
bool DecodeYearDigits(const Bytes& data, bool& bIsFourDigitsYear) {
    if (data.size() < 2) return false;
    bIsFourDigitsYear = (data[1] & kFourDigitYearsBit) != 0;
    return true;
}

// Sends no input and asks for 128 bytes back, of which DecodeYearDigits looks at byte 1 alone.
constexpr BiosCommandParameters kBiosFeatures{Command::Read, CommandTypes::BiosFeatures, InputOutputDataBytes::Bytes0,
                                              InputOutputDataBytes::Bytes128};

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Packed BCD of a value 0 to 99.
std::uint8_t ToBCD(std::int32_t value) { return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10)); }

// --- battery information block ---

struct WordField {
    // Position of the low byte; the high byte follows it.
    std::size_t offset;
    const char* name;
};
// Fourteen words fill bytes 0 to 27. The table's order is also the order of the elements in the
// output document.
constexpr WordField kBatteryWords[] = {
    {0, "DesignCapacity"},    {2, "LastFullChargeCapacity"},
    {4, "RemainingCapacity"}, {6, "MaxError"},
    {8, "CycleCount"},        {10, "Temperature"},
    {12, "Voltage"},          {14, "Current"},
    {16, "DesignVoltage"},    {18, "StatusWord"},
    {20, "CellVoltage1"},     {22, "CellVoltage2"},
    {24, "CellVoltage3"},     {26, "CellVoltage4"},
};
struct TextField {
    std::size_t offset;
    // Bytes reserved in the block, NUL padding included, not the length of the text.
    std::size_t width;
    const char* name;
};
// The texts follow the words without a gap: 28 + 16 = 44, 44 + 18 = 62, and 62 + 16 = 78, the
// block size. Changing a width means moving the offsets after it.
constexpr TextField kSerialNumber{28, 16, "SerialNumber"};
constexpr TextField kManufacturer{44, 18, "Manufacturer"};
constexpr TextField kCTLabel{62, 16, "CTLabel"};
constexpr std::size_t kBatteryBlockSize = 78;
// The label's field is 16 bytes wide, but 14 characters are output; a shorter label fails the
// whole conversion.
constexpr std::size_t kCTLabelLength = 14;

// One ASCII character a byte (above 0x7F "?"), NULs removed at both ends.
std::string AsciiField(const Bytes& data, const TextField& f) {
    // No bounds check here: the caller must already have compared the block with
    // kBatteryBlockSize.
    std::string text;
    for (std::size_t i = f.offset; i < f.offset + f.width; ++i)
        text.push_back(data[i] > 0x7F ? '?' : static_cast<char>(data[i]));
    auto first = text.find_first_not_of('\0');
    // A field of nothing but NULs, or of no width, is an empty text.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of('\0') - first + 1);
}

// A character XML cannot carry (an inner NUL, other control characters but tab and line ends) is
// written as "?", so the document stays well-formed.
std::string XmlSafe(std::string text) {
    // The cast matters where char is signed: a byte above 0x7F would be negative and pass for a
    // control character.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
    return text;
}

// --- peak-shift block ---

constexpr std::size_t kPeakShiftUsed = 29;  // byte 0 and the seven day slots
// The value stored in byte 0 of a written block; it equals 1 + 7 x 4.
constexpr std::uint8_t kPeakShiftLength = 29;

// Byte 0 comes before the slots, and each day takes four bytes: start hour, start minute, stop
// hour, stop minute. Monday, day 1, starts at 5; Saturday, day 6, ends at byte 28.
std::size_t SlotOf(std::size_t day) { return 1 + 4 * day; }

// "H:M" with each part a decimal integer in range; nothing when it is not.
std::optional<std::pair<std::int32_t, std::int32_t>> TimeOf(std::string_view text) {
    auto colon = text.find(':');
    // Exactly one colon is accepted, so "12:00:00" is refused rather than read without its
    // seconds.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    auto hour = ParseInt32(text.substr(0, colon));
    auto minute = ParseInt32(text.substr(colon + 1));
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return std::nullopt;
    return std::pair{*hour, *minute};
}

// One day of the schedule: false when the day element is malformed; the slot is written only when both
// times are valid.
bool ReadDay(pugi::xml_node day, Bytes& block, std::size_t slot) {
    // The time span is found by position, not by name. A day without any child is malformed, while
    // a span without children means that no time is set.
    pugi::xml_node span = day.first_child();
    if (!span) return false;
    if (!span.first_child()) return true;
    std::string start, stop;
    // Other elements are skipped, and a repeated Start or Stop replaces the earlier one.
    for (pugi::xml_node n = span.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        std::string_view name = n.name();
        if (name == "Start") start = TextContent(n);
        if (name == "Stop") stop = TextContent(n);
    }
    // Half a span counts as unset, not as an error: the slot keeps the 0xFF bytes the caller
    // filled in.
    if (start.empty() || stop.empty()) return true;
    auto from = TimeOf(start);
    auto to = TimeOf(stop);
    if (!from || !to) return false;
    // The decimal digits become nibbles: 17:30 is stored as 0x17, 0x30.
    block[slot] = ToBCD(from->first);
    block[slot + 1] = ToBCD(from->second);
    block[slot + 2] = ToBCD(to->first);
    block[slot + 3] = ToBCD(to->second);
    return true;
}

// Nibbles are not checked, so a minute byte of 0x3F prints as 45 (3 x 10 + 15).
std::string TimeText(std::uint8_t hour, std::uint8_t minute) {
    return fmt::format("{0:02}:{1:02}", DornSdkHelper::ConvertFromBCD(hour), DornSdkHelper::ConvertFromBCD(minute));
}

// --- charging block ---

constexpr std::int32_t kMinCapacityLimit = 20;
constexpr std::int32_t kMaxCapacityLimit = 100;
// The size required of the write block, although the converter sets only its bytes 0 to 3.
constexpr std::size_t kChargingBlockSize = 128;
// Bits of byte 0 of the write block, telling which values are to be applied. A minimum together
// with fast charge gives 2 | 4 = 6.
enum ChargingFlags : std::uint8_t { kSetMax = 1, kSetMin = 2, kSetFastCharge = 4 };

}  // namespace

// Bits 32 to 63 are dropped without notice; EncodeWord is the entry that refuses them.
bool DornSdkHelper::ConvertWordToBytes(std::uint64_t ulWord, Bytes& arrayData) {
    if (arrayData.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i) arrayData[i] = static_cast<std::uint8_t>(ulWord >> (8 * i));
    return true;
}

bool DornSdkHelper::ConvertByteToWord(const Bytes& arrayData, std::uint64_t& ulWord) {
    if (arrayData.size() < 4) return false;
    // Each byte is widened before the shift. As a plain int, 0xFF shifted by 24 would reach the
    // sign bit.
    ulWord = std::uint64_t{arrayData[0]} | std::uint64_t{arrayData[1]} << 8 | std::uint64_t{arrayData[2]} << 16 |
             std::uint64_t{arrayData[3]} << 24;
    return true;
}

std::uint8_t DornSdkHelper::ConvertFromBCD(std::uint8_t byteBCD) {
    // Even 0xFF gives 15 x 10 + 15 = 165, so the result fits a byte.
    return static_cast<std::uint8_t>((byteBCD >> 4) * 10 + (byteBCD & 0x0F));
}

bool DornSdkHelper::GetFeatureWarrantyYearDigits(bool& bIsFourDigitsYear) {
    bIsFourDigitsYear = false;
    static constexpr BiosRead<bool> Row{kBiosFeatures, &DecodeYearDigits};
    return Row(bIsFourDigitsYear);
}

bool DornSdkHelper::EnsureWarrantyYearFormat() {
    // Once known, the format is never queried again here.
    if (eBiosFeatureWareantyYearDigits.load() != Format::NotInitialized) return true;
    bool four = false;
    if (GetFeatureWarrantyYearDigits(four)) {
        Format unknown = Format::NotInitialized;
        // Stores only over NotInitialized, so when two threads query at once the first stored
        // answer stays and the second cannot replace it.
        eBiosFeatureWareantyYearDigits.compare_exchange_strong(unknown,
                                                               four ? Format::FourDigitsYear : Format::TwoDigitsYear);
        return true;
    }
    // The query failed, but another thread may have stored the format in the meantime, and that
    // counts as success.
    return eBiosFeatureWareantyYearDigits.load() != Format::NotInitialized;
}

bool DornSdkHelper::ConvertWarrantyArrayToString(const Bytes& arrayData, std::string& szWarranty) {
    try {
        const bool four = eBiosFeatureWareantyYearDigits.load() == Format::FourDigitsYear;
        const std::size_t yearDigits = four ? 4 : 2;
        // The year is followed by two digits each for month and day, so 6 or 8 bytes are needed.
        // Further bytes are ignored.
        if (arrayData.size() < yearDigits + 4) return false;
        // Must come before the arithmetic: the byte after '9' would count as 10, and "0:" would
        // pass as month 10.
        if (!std::all_of(arrayData.begin(), arrayData.begin() + static_cast<std::ptrdiff_t>(yearDigits + 4), IsDigit))
            return false;
        auto digit = [&](std::size_t i) { return static_cast<std::int32_t>(arrayData[i] - '0'); };
        // Two-digit years start from the century: for "21", 20 becomes 202 and then 2021.
        // Four-digit years start from 0.
        std::int32_t year = four ? 0 : 20;
        for (std::size_t i = 0; i < yearDigits; ++i) year = year * 10 + digit(i);
        std::int32_t month = digit(yearDigits) * 10 + digit(yearDigits + 1);
        std::int32_t day = digit(yearDigits + 2) * 10 + digit(yearDigits + 3);
        if (year == 0 || month == 0 || day == 0) return false;
        year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
        // Catches what the zero checks let through, such as month 13 or 30 February.
        if (!date.ok()) return false;
        szWarranty = ::Velmo::Platform::Text::ShortDate(::Velmo::Platform::DateTimeOffset{sys_days{date}, minutes{0}});
        return true;
    } catch (...) {
        return false;
    }
}

// An unknown format accepts no year, which is what makes encoding fail until the format has been
// learnt.
bool DornSdkHelper::IsValidWarrantyYear(std::int32_t nYear) {
    switch (eBiosFeatureWareantyYearDigits.load()) {
        case Format::FourDigitsYear:
            return nYear >= 0 && nYear <= 9999;
        case Format::TwoDigitsYear:
            return nYear >= 0 && nYear <= 99;
        case Format::NotInitialized:
            break;
    }
    return false;
}

bool DornSdkHelper::ConvertWarrantyDateStringToDataArray(const std::string& szWarranty, Bytes& byteInputData) {
    try {
        auto value = ::Velmo::Platform::WinRT::ParseDateTimeOffset(szWarranty);
        // Adding the offset back gives the calendar day as written in the text; the UTC day could
        // be the one before or after.
        year_month_day date{floor<days>(value.UtcTime + value.Offset)};
        const bool four = eBiosFeatureWareantyYearDigits.load() == Format::FourDigitsYear;
        std::int32_t year = static_cast<int>(date.year());
        // Has to come before the range check, which allows 0 to 99 here: 2021 becomes 21.
        if (eBiosFeatureWareantyYearDigits.load() == Format::TwoDigitsYear) year %= 100;
        auto month = static_cast<std::int32_t>(static_cast<unsigned>(date.month()));
        auto day = static_cast<std::int32_t>(static_cast<unsigned>(date.day()));
        if (!IsValidWarrantyYear(year) || month < 1 || month > 12 || day < 1 || day > 31) return false;
        const std::size_t digits = four ? 8 : 6;
        // Checked before the first digit is put, so a block that is too small is not partly
        // written.
        if (byteInputData.size() < digits) return false;
        std::size_t i = 0;
        auto put = [&](std::int32_t d) { byteInputData[i++] = static_cast<std::uint8_t>('0' + d); };
        if (four) {
            // The leading two digits are written for the long format only: 2021 gives '2', '0'
            // here and '2', '1' below.
            put(year / 1000 % 10);
            put(year / 100 % 10);
        }
        put(year / 10 % 10);
        put(year % 10);
        put(month / 10);
        put(month % 10);
        put(day / 10);
        put(day % 10);
        return true;
    } catch (...) {
        return false;
    }
}

std::string DornSdkHelper::ConvertPrivacyPanelStateToString(std::int32_t nState) {
    switch (nState) {
        case 0:
            return "None";
        case 250:
            return "Unsupported";
        case 251:
            return "FSVDisabled";
        case 252:
            return "FSVEnabled";
        case 253:
            return "Max";
        case 254:
            return "On";
        case 255:
            return "Off";
        default:
            return "Invalid";
    }
}

bool DornSdkHelper::ConvertBatteryInfoArrayToXml(const Bytes& arrayData, std::string& szXmlData) {
    try {
        if (arrayData.size() < kBatteryBlockSize) return false;
        std::string ctLabel = AsciiField(arrayData, kCTLabel);
        // The length is taken after the NULs are trimmed, so a padded 13-character label is
        // refused here.
        if (ctLabel.size() < kCTLabelLength) return false;
        ctLabel.resize(kCTLabelLength);
        OutputDocument document("GetBatteryInfoOutput");
        for (const auto& w : kBatteryWords) {
            // Low byte first and unsigned: 0x00, 0x80 gives 32768, not a negative number.
            unsigned value = arrayData[w.offset] | unsigned{arrayData[w.offset + 1]} << 8;
            OutputDocument::AddText(document.Data(), w.name, ::Velmo::Platform::Text::UInt(value));
        }
        OutputDocument::AddText(document.Data(), kSerialNumber.name, XmlSafe(AsciiField(arrayData, kSerialNumber)));
        OutputDocument::AddText(document.Data(), kManufacturer.name, XmlSafe(AsciiField(arrayData, kManufacturer)));
        OutputDocument::AddText(document.Data(), kCTLabel.name, XmlSafe(ctLabel));
        szXmlData = document.Text();
        return true;
    } catch (...) {
        return false;
    }
}

bool DornSdkHelper::ConvertChargingInfoDataArrayToXml(const Bytes& arrayData, std::string& szXmlData) {
    try {
        // Here the values start at byte 0. In the write block the flags take that place and the
        // same values sit one byte later.
        if (arrayData.size() < 3) return false;
        OutputDocument document("GetBatteryCharginInfoOutput");
        OutputDocument::AddText(document.Data(), "MaxCapacity", ::Velmo::Platform::Text::UInt(arrayData[0]));
        OutputDocument::AddText(document.Data(), "MinCapacity", ::Velmo::Platform::Text::UInt(arrayData[1]));
        OutputDocument::AddText(document.Data(), "FastCharge", arrayData[2] != 0 ? "Enabled" : "Disabled");
        szXmlData = document.Text();
        return true;
    } catch (...) {
        return false;
    }
}

bool DornSdkHelper::ConvertChargingInfoXmlToDataArray(const std::string& xmlString, Bytes& byteInputData) {
    try {
        // The size must match exactly; a larger block is refused as well.
        if (xmlString.empty() || byteInputData.size() != kChargingBlockSize) return false;
        pugi::xml_document document;
        if (!LoadXml(document, xmlString)) return false;
        std::uint8_t flags = 0;
        // A limit the document leaves out stays 0 and is raised to 20 by the clamp below. The
        // flags do not depend on whether a value was given.
        std::int32_t maximum = 0, minimum = 0, fastCharge = 0;
        // Only direct children of the root are searched, so a document whose root is itself
        // "Input" sets nothing and still succeeds.
        for (pugi::xml_node input : document.document_element().children("Input")) {
            for (pugi::xml_node part : input.children()) {
                std::string_view partName = part.name();
                if (partName == "Command") {
                    for (pugi::xml_node c : part.children()) {
                        // The match is exact: "true" in lower case leaves the flag clear.
                        if (TextContent(c) != "True") continue;
                        std::string_view name = c.name();
                        if (name == "SetMaxCapacity") flags |= kSetMax;
                        if (name == "SetMinCapacity") flags |= kSetMin;
                        if (name == "SetFastCharge") flags |= kSetFastCharge;
                    }
                } else if (partName == "Data") {
                    for (pugi::xml_node d : part.children()) {
                        std::string_view name = d.name();
                        std::int32_t* target = name == "MaxCapacity"   ? &maximum
                                               : name == "MinCapacity" ? &minimum
                                               : name == "FastCharge"  ? &fastCharge
                                                                       : nullptr;
                        if (!target) continue;
                        // Text that is not an integer is skipped and keeps the earlier value, so
                        // the last readable one wins.
                        if (auto value = ParseInt32(TextContent(d))) *target = *value;
                    }
                }
            }
        }
        // A fast-charge value the block's byte cannot hold is refused rather than cut to its low byte.
        if (fastCharge < 0 || fastCharge > 0xFF) return false;
        byteInputData[0] = flags;
        // Out-of-range limits are moved to the nearest bound, not refused: 150 becomes 100. The
        // two are not compared with each other.
        byteInputData[1] = static_cast<std::uint8_t>(std::clamp(maximum, kMinCapacityLimit, kMaxCapacityLimit));
        byteInputData[2] = static_cast<std::uint8_t>(std::clamp(minimum, kMinCapacityLimit, kMaxCapacityLimit));
        byteInputData[3] = static_cast<std::uint8_t>(fastCharge);
        return true;
    } catch (...) {
        return false;
    }
}

bool DornSdkHelper::ConvertPowerScheduleDataArrayToXml(const Bytes& arrayData, std::string& szXmlData) {
    try {
        if (arrayData.size() < kPeakShiftUsed) return false;
        OutputDocument document("GetPeakShiftTimesOutput");
        for (std::size_t d = 0; d < szWeekDays.size(); ++d) {
            // Every day gets its element and an empty span, even when no times are set; ReadDay
            // relies on that span.
            auto span = OutputDocument::AddEmpty(OutputDocument::AddEmpty(document.Data(), szWeekDays[d]), "Timespan");
            std::size_t s = SlotOf(d);
            // An unset slot is all 0xFF. Valid BCD times cannot reach that value, since hours up
            // to 0x23 and minutes up to 0x59 leave bit 7 clear.
            if ((arrayData[s] | arrayData[s + 1] | arrayData[s + 2] | arrayData[s + 3]) == 0xFF) continue;
            OutputDocument::AddText(span, "Start", TimeText(arrayData[s], arrayData[s + 1]));
            OutputDocument::AddText(span, "Stop", TimeText(arrayData[s + 2], arrayData[s + 3]));
        }
        szXmlData = document.Text();
        return true;
    } catch (...) {
        return false;
    }
}

bool DornSdkHelper::ConvertPowerScheduleXmlToDataArray(const std::string& xmlString, Bytes& byteInputData) {
    try {
        if (xmlString.empty() || byteInputData.size() < kPeakShiftUsed) return false;
        // The block is reset before the document is parsed, so days not mentioned end up unset. It
        // also means that a later failure returns false with the block already overwritten.
        byteInputData[0] = kPeakShiftLength;
        std::fill(byteInputData.begin() + 1, byteInputData.end(), std::uint8_t{0xFF});
        pugi::xml_document document;
        if (!LoadXml(document, xmlString)) return false;
        // Goes down two levels by position, as in root, Output, Data; the names are not checked.
        pugi::xml_node data = document.document_element().first_child().first_child();
        if (!data) return false;
        bool result = true;
        for (std::size_t d = 0; d < szWeekDays.size(); ++d) {
            // Day names are matched case-sensitively, and an absent day simply keeps its 0xFF
            // slot.
            pugi::xml_node day = data.child(std::string(szWeekDays[d]).c_str());
            // One malformed day makes the result false, but the remaining days are still written.
            if (day && !ReadDay(day, byteInputData, SlotOf(d))) result = false;
        }
        return result;
    } catch (...) {
        return false;
    }
}

namespace Detail {

// Checks the range first, so a value over 32 bits is refused before the input block is touched.
bool EncodeWord(std::uint64_t ulWord, Bytes& input) {
    if (ulWord > 0xFFFFFFFFu) return false;
    return DornSdkHelper::ConvertWordToBytes(ulWord, input);
}

}  // namespace Detail

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
