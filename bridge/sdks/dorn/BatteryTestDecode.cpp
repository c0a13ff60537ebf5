/*
 * Decodes pack codes and serial numbers and judges cell voltages from the results. Each decoder
 * wraps its text in a Code, whose form tests choose the position to read; since a long or short
 * code also begins with a digit, those forms are tested before the plain digit form. The decoders
 * keep no state between calls and need no set order. The voltage check builds on two of them,
 * supplier first and date second, and gives up when either yields nothing. Log entries go out
 * through BatteryTestLog, whose success or failure is not passed on.
 */
#include "bridge/sdks/dorn/BatteryTestDecode.h"

#include <fmt/format.h>

#include <optional>
#include <stdexcept>

#include "bridge/sdks/dorn/BatteryTestLog.h"
#include "bridge/sdks/dorn/Diagnostics.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

namespace {

// A pack code or serial number by UTF-16 position; a position beyond the end raises.
class Code {
public:
    explicit Code(const std::string& text) : text_(::Velmo::Platform::Utf8ToUtf16(text)) {}

    std::size_t Length() const { return text_.size(); }
    char16_t At(std::size_t position) const {
        if (position >= text_.size()) throw std::out_of_range("The pack code is too short for its form.");
        return text_[position];
    }
    bool Digit(std::size_t position) const {
        char16_t c = At(position);
        return c >= u'0' && c <= u'9';
    }
    // Does not test the character itself, so callers first establish through Digit or a form test
    // that a digit stands here.
    std::uint16_t DigitValue(std::size_t position) const { return static_cast<std::uint16_t>(At(position) - u'0'); }

    // The && order decides how far a code is read: "12-" stops at position 2, which is no digit,
    // and position 3 is never touched, while "12" raises at position 2.
    bool IsLong() const { return Digit(0) && Digit(1) && Digit(2) && At(3) == u'-'; }
    bool IsShort() const { return Digit(0) && Digit(1) && At(2) == u'-'; }
    bool IsBP() const { return At(0) == u'B' && At(1) == u'P'; }
    bool IsDigitForm() const { return Digit(0); }

private:
    std::u16string text_;
};

// Design cycles of a cycle digit.
std::optional<std::uint16_t> CyclesOf(char16_t digit) {
    switch (digit) {
        case u'1':
            return 300;
        case u'2':
            return 600;
        case u'3':
        case u'8':
            return 1000;
        case u'5':
            return 500;
        default:
            return std::nullopt;
    }
}

// Digits without a supplier, such as '0' and '6', give PACK_SUPPLIER_MAX just as a missing digit
// does, so callers have one value to test for "unknown".
PACK_SUPPLIER SupplierOf(std::optional<char16_t> digit) {
    if (!digit) return PACK_SUPPLIER_MAX;
    switch (*digit) {
        case u'1':
            return PACK_SUPPLIER_SIMPLO;
        case u'2':
            return PACK_SUPPLIER_DYNAPACK;
        case u'3':
            return PACK_SUPPLIER_STL;
        case u'4':
            return PACK_SUPPLIER_LGC;
        case u'5':
            return PACK_SUPPLIER_SAMSUNG;
        case u'7':
            return PACK_SUPPLIER_CELXPERT;
        case u'8':
            return PACK_SUPPLIER_PANASONIC_SANYO;
        case u'9':
            return PACK_SUPPLIER_SONY;
        default:
            return PACK_SUPPLIER_MAX;
    }
}

bool IsWhiteSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// The number of the digits at the positions, or nothing when one is not a digit.
std::optional<std::uint32_t> Number(const Code& code, std::size_t from, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t p = from; p < from + count; ++p) {
        if (!code.Digit(p)) return std::nullopt;
        value = value * 10 + code.DigitValue(p);
    }
    return value;
}

struct Date {
    std::uint32_t year, month, day;
};

// A date of the form at a white-space position: year first ("yyyy/MM/dd") or month first ("MM/dd/yyyy").
std::optional<Date> DateAt(const Code& code, std::size_t p, bool yearFirst) {
    // Offsets count from the white space at p. Year first puts the year at 1 to 4, month at 6 and
    // 7, day at 9 and 10; month first puts the month at 1 and 2, day at 4 and 5, year at 7 to 10.
    const std::size_t slash1 = yearFirst ? 5 : 3, slash2 = yearFirst ? 8 : 6;
    if (code.At(p + slash1) != u'/' || code.At(p + slash2) != u'/') return std::nullopt;
    auto year = yearFirst ? Number(code, p + 1, 4) : Number(code, p + 7, 4);
    auto month = yearFirst ? Number(code, p + 6, 2) : Number(code, p + 1, 2);
    auto day = yearFirst ? Number(code, p + 9, 2) : Number(code, p + 4, 2);
    if (!year || !month || !day) return std::nullopt;
    return Date{*year, *month, *day};
}

// The first date of the form found walking from the start; a white space ten or fewer characters before
// the end ends the walk.
std::optional<Date> FindDate(const Code& code, bool yearFirst) {
    for (std::size_t p = 0; p < code.Length(); ++p) {
        if (!IsWhiteSpace(code.At(p))) continue;
        // Both forms read up to p + 10, so this guard keeps DateAt from raising. Later white space
        // would leave even less room, so nothing is missed by stopping. With a blank at 4, a text
        // of 15 characters just fits.
        if (p + 10 >= code.Length()) return std::nullopt;
        if (auto date = DateAt(code, p, yearFirst)) return date;
    }
    return std::nullopt;
}

// Both bounds are inclusive. Callers start their ranges at 1 or higher, so a cell reading 0 never
// matches.
bool AnyCellIn(const BatteryFunctionalTest::BatteryInfo& b, std::uint16_t from, std::uint16_t to) {
    for (std::uint16_t v : {b.CellVoltage1, b.CellVoltage2, b.CellVoltage3, b.CellVoltage4})
        if (v >= from && v <= to) return true;
    return false;
}

}  // namespace

std::string_view BatteryTestDecode::PackSupplierName(PACK_SUPPLIER supplier) {
    switch (supplier) {
        case PACK_SUPPLIER_SIMPLO:
            return "PACK_SUPPLIER_SIMPLO";
        case PACK_SUPPLIER_DYNAPACK:
            return "PACK_SUPPLIER_DYNAPACK";
        case PACK_SUPPLIER_STL:
            return "PACK_SUPPLIER_STL";
        case PACK_SUPPLIER_LGC:
            return "PACK_SUPPLIER_LGC";
        case PACK_SUPPLIER_SAMSUNG:
            return "PACK_SUPPLIER_SAMSUNG";
        case PACK_SUPPLIER_CELXPERT:
            return "PACK_SUPPLIER_CELXPERT";
        case PACK_SUPPLIER_PANASONIC_SANYO:
            return "PACK_SUPPLIER_PANASONIC_SANYO";
        case PACK_SUPPLIER_SONY:
            return "PACK_SUPPLIER_SONY";
        case PACK_SUPPLIER_MAX:
            return "PACK_SUPPLIER_MAX";
    }
    // Reached only for a value that is none of the enumerators, which the fixed underlying type
    // allows.
    return "PACK_SUPPLIER_MAX";
}

PACK_SUPPLIER BatteryTestDecode::BatteryGetPackSupplier(const std::string& Manufacturer) {
    const Code code(Manufacturer);
    std::optional<char16_t> digit;
    // "111-5X" yields '5' from position 4. In "97-X" position 3 holds a letter, so no digit is
    // taken and the result is PACK_SUPPLIER_MAX.
    if (code.IsLong() && code.Digit(4)) {
        digit = code.At(4);
    } else if (code.IsShort() && code.Digit(3)) {
        digit = code.At(3);
    }
    PACK_SUPPLIER supplier = SupplierOf(digit);
    BatteryTestWriteLog(fmt::format("BatteryGetPackSupplier() : PackSupplier: {}\n", PackSupplierName(supplier)));
    return supplier;
}

std::uint16_t BatteryTestDecode::GetBatteryWarrantyLength(const std::string& pManufacturer) {
    const Code code(pManufacturer);
    std::uint16_t years = 0;
    if (code.IsLong() || code.IsShort()) {
        years = code.DigitValue(0);
    } else if (code.IsBP()) {
        return 3;
    } else if (code.IsDigitForm()) {
        // A leading '0' counts as one year only in this form: "0ABC" gives 1, whereas the long
        // code "023-6X" took the branch above and gives 0.
        years = code.At(0) == u'0' ? 1 : code.DigitValue(0);
    } else {
        return 1;
    }
    return years == 8 ? 3 : years;
}

// A form whose digit has no cycle count falls through to the later tests instead of ending the
// search. "149-2X" finds nothing for '9' at position 2, then passes the digit form and gets 300
// from its leading '1'.
std::uint16_t BatteryTestDecode::GetBatteryDesignCycleCount(const std::string& pManufacturer) {
    const Code code(pManufacturer);
    if (code.IsLong()) {
        if (auto cycles = CyclesOf(code.At(2))) return *cycles;
    }
    if (code.IsShort()) {
        if (auto cycles = CyclesOf(code.At(0))) return *cycles;
    }
    if (code.IsBP()) return 1000;
    if (code.IsDigitForm()) return CyclesOf(code.At(0)).value_or(300);
    return 300;
}

std::uint16_t BatteryTestDecode::GetBatteryCalibrationType(const std::string& pManufacturer) {
    const Code code(pManufacturer);
    // Position 1 need not be a digit in the last case: "4LG-KT2" gives 'L' less '0', which is 28.
    // "0SM-LX2" fits none of the three and goes to the table, but "052-1X" is long and gives 5.
    if (code.IsLong() || code.IsShort() || (code.IsDigitForm() && code.At(0) != u'0'))
        return static_cast<std::uint16_t>(code.At(1) - u'0');
    return BatteryCalibrationTable::FindType(pManufacturer, Commands::Diagnostics::SystemID.Get());
}

bool BatteryTestDecode::GetBatteryDateFromSerialNumber(const std::string& SerialNumber, std::uint32_t& MFGYear,
                                                       std::uint32_t& MFGMonth, std::uint32_t& MFGDay) {
    const Code code(SerialNumber);
    std::optional<Date> date = FindDate(code, true);
    // Month first is tried only when the whole text holds no year-first match, so "A 12/34/5678 B
    // 2020/01/02" gives 2 January 2020. The bounds are checked after the search: an out-of-range
    // match ends in false and no other date is tried.
    if (!date) date = FindDate(code, false);
    if (!date || date->month < 1 || date->month > 12 || date->day < 1 || date->day > 31 || date->year < 2000)
        return false;
    MFGYear = date->year;
    MFGMonth = date->month;
    MFGDay = date->day;
    return true;
}

// Both texts must be present, as value() throws on an absent one, and a pack code too short for
// the supplier decoder raises through here.
void BatteryTestDecode::BatteryCheckDeepDischargeAndLowVoltage(BatteryData& batteryData,
                                                               BatteryFunctionalTest::BatteryInfo& batteryInfo) {
    const PACK_SUPPLIER supplier = BatteryGetPackSupplier(batteryData.Manufacturer.value());
    if (supplier == PACK_SUPPLIER_MAX) {
        BatteryTestWriteLog("BatteryCheckDeepDischargeAndLowVoltage(): Failed getting Battery Pack Supplier.\n");
        return;
    }
    std::uint32_t year = 0, month = 0, day = 0;
    if (!GetBatteryDateFromSerialNumber(batteryData.SerialNumber.value(), year, month, day)) {
        BatteryTestWriteLog("BatteryCheckDeepDischargeAndLowVoltage: Failed getting Battery Manufacture Date.\n");
        return;
    }
    switch (supplier) {
        case PACK_SUPPLIER_SONY:
        case PACK_SUPPLIER_STL:
        case PACK_SUPPLIER_CELXPERT:
            BatteryTestWriteLog(
                fmt::format("Do not check for Deep Discharge or Low Voltage. Battery Pack Supplier Index is {}\n",
                            PackSupplierName(supplier)));
            return;
        case PACK_SUPPLIER_SAMSUNG:
        case PACK_SUPPLIER_LGC:
            if (year < 2018) {
                BatteryTestWriteLog(fmt::format(
                    "Do not check for Deep Discharge or Low Voltage. Battery Pack Supplier is {}Date : {}/{}/{}\n",
                    PackSupplierName(supplier), month, day, year));
                return;
            }
            break;
        case PACK_SUPPLIER_DYNAPACK:
        case PACK_SUPPLIER_SIMPLO:
            // Early packs of these suppliers have higher limits.
            if (year < (supplier == PACK_SUPPLIER_DYNAPACK ? 2018u : 2015u)) {
                // These limits add to the general ones below. A cell at 1800 in a 2014 SIMPLO pack
                // sets LowVoltageDisable here and DeepDischarge further down.
                if (AnyCellIn(batteryInfo, 1, 1999)) batteryData.LowVoltageDisable = true;
                if (AnyCellIn(batteryInfo, 2000, 2999)) batteryData.DeepDischarge = true;
            }
            break;
        default:
            break;
    }
    // The two ranges do not overlap, so one cell sets at most one flag here: 1499 is low voltage,
    // 1500 deep discharge, 3000 neither. Different cells can still set both.
    if (AnyCellIn(batteryInfo, 1, 1499)) batteryData.LowVoltageDisable = true;
    if (AnyCellIn(batteryInfo, 1500, 2999)) batteryData.DeepDischarge = true;
}

std::int32_t BatteryTestDecode::BatteryTestWriteLog(std::string_view Message) {
    BatteryTestLog::Append(Message);
    return 1;
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
