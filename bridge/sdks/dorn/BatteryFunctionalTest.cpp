/*
 * Turns one battery's readings into a result code by running checks in a fixed order, where the
 * first one that fails decides the code. The functional test goes from temperature to cells,
 * design voltage, charging and capacity, and only a battery that passes them is graded by its
 * error figure and charge. The charge test runs the charging checks alone, with its own choice of
 * limits. Both share ChargingChecks and the design-voltage table, and keep no state between calls.
 * Results go out through Logged, which pairs the code with its log line; a charge test that is not
 * asked for returns without one.
 */
#include "bridge/sdks/dorn/BatteryFunctionalTest.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

#include "bridge/sdks/dorn/BatteryTestDecode.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

namespace {

using Info = BatteryFunctionalTest::BatteryInfo;
using R = BatteryFunctionalTest;

// Hands the code back unchanged, so a check can log its reason and return in a single statement.
std::uint16_t Logged(std::uint16_t code, const std::string& line) {
    BatteryTestDecode().BatteryTestWriteLog(line);
    return code;
}

// True when at least one bit of the mask is set; the callers pass single-bit masks.
bool Has(const Info& b, std::uint16_t bit) { return (b.StatusWord & bit) != 0; }

// The checks made only while charging: a blown fuse, trickle overcharge (when a trickle limit is given),
// a charging current too small, over-voltage. Nothing when all pass.
std::optional<std::uint16_t> ChargingChecks(const Info& b, std::optional<std::uint16_t> trickleLimit,
                                            std::optional<std::uint16_t> overVoltageLimit) {
    // Must come before the small-current check: a current of 0 with the discharging bit set would
    // satisfy that one too and give 69 instead of 66.
    if (b.Current == 0 && !Has(b, R::BATT_STATUS_FULLY_CHARGED))
        return Logged(R::BATT_TEST_BLOWN_FUSE, "Battery fuse may be blown.\n");
    // Both comparisons are strict. With a limit of 10000 mV, 9999 mV at 501 mA gives 72, while 500
    // mA or 10000 mV passes.
    if (trickleLimit && b.Voltage < *trickleLimit && b.Current > 500)
        return Logged(R::BATT_TEST_TRICKLE_OVERCHARGE,
                      fmt::format("Battery trickle charge current is over upper limit. (DesignVoltage{}mV, "
                                  "Voltage {} mV, Current {} mA.)\n",
                                  b.DesignVoltage, b.Voltage, b.Current));
    // A small current alone is no failure; the discharging bit must be set and the fully charged
    // bit clear. So 1000 mA passes with status 0x80 but gives 69 with 0xC0.
    if (b.Current < 10000 && Has(b, R::BATT_STATUS_DISCHARGING) && !Has(b, R::BATT_STATUS_FULLY_CHARGED))
        return Logged(R::BATT_TEST_NOT_CHARGING,
                      fmt::format("Battery charging current ({}mA) is too small.\n", b.Current));
    // The limit itself still passes: with 18000 mV, a reading of 18000 is accepted and 18001 gives
    // 70.
    if (overVoltageLimit && b.Voltage > *overVoltageLimit)
        return Logged(R::BATT_TEST_VOLTAGE_OUT_OF_SPEC,
                      fmt::format("Battery Voltage ({}mV) is over upper limit. (DesignVoltage {}mV).\n", b.Voltage,
                                  b.DesignVoltage));
    // An empty optional means passed, so callers test for presence and not for a code of zero.
    return std::nullopt;
}

// One grade: its codes by the first condition that holds (low voltage, no mains, no charging with several
// batteries, temperature, deep discharge, none); a line is the sentence, the condition's text and the tail.
struct Grade {
    // The order must match the reasons and holds arrays in the functional test, since one index is
    // used for the three.
    std::uint16_t codes[6];
    const char* sentence;
    std::string tail;  // the grade's figure, or only the line break
};

}  // namespace

// Both bounds belong to the window. The pointer refers to the static table, so it stays valid and
// must not be freed.
const BatteryFunctionalTest::CellWindow* BatteryFunctionalTest::WindowOf(std::uint16_t designVoltage) {
    auto it = std::find_if(CellWindows.begin(), CellWindows.end(),
                           [&](const CellWindow& w) { return designVoltage >= w.From && designVoltage <= w.To; });
    return it == CellWindows.end() ? nullptr : &*it;
}

// The ranges do not overlap, so the order of the rows does not matter. Gaps between them are
// rejected: 11000 lies in 10800 to 11400 and is accepted, 10700 lies in no row and gives null.
const BatteryFunctionalTest::DesignVoltageLimits* BatteryFunctionalTest::LimitsOf(std::uint16_t designVoltage) {
    auto it = std::find_if(DesignVoltages.begin(), DesignVoltages.end(), [&](const DesignVoltageLimits& l) {
        return designVoltage >= l.From && designVoltage <= l.To;
    });
    return it == DesignVoltages.end() ? nullptr : &*it;
}

std::uint16_t BatteryFunctionalTest::QxBatteryFunctionalTestLogic(BatteryInfo b, bool ACPowerOn,
                                                                  std::uint16_t ChargeCapacity, bool ChargeTest,
                                                                  bool BatteryCharge, bool TempCharge,
                                                                  bool DeepDischarge, bool LowVoltageDisable,
                                                                  std::uint16_t BatteryCount) {
    // 1, 2: temperature.
    if (b.Temperature > 80)
        return Logged(BATT_TEST_TEMPERATURE_ALARM,
                      fmt::format("Battery temperature is  ({}C) over upper limit\n", b.Temperature));
    // Reached only at 80 degrees or less. The alarm bit fails the battery below 45 degrees; from
    // 45 to 80 the bit is passed over.
    if (Has(b, BATT_STATUS_OVER_TEMP_ALARM) && b.Temperature < 45)
        return Logged(BATT_TEST_TEMPERATURE_ALARM, fmt::format("Battery temperature is ({}C) below lower limit, and "
                                                               "BATT_STATUS_OVER_TEMP_ALARM is set.\n",
                                                               b.Temperature));

    // 3: cells, chosen by the design voltage.
    std::uint16_t cells = 1;
    // For a design voltage below 4000 these stay 0 and the cell readings are not looked at,
    // because the spread check needs two cells.
    std::uint16_t highest = 0, lowest = 0;
    // A two-cell pack reports its cells in slots 3 and 4, so slots 1 and 2 are ignored here.
    if (b.DesignVoltage >= 4000 && b.DesignVoltage < 8000) {
        cells = 2;
        highest = std::max(b.CellVoltage3, b.CellVoltage4);
        lowest = std::min(b.CellVoltage3, b.CellVoltage4);
    } else if (b.DesignVoltage >= 8000) {
        // Slots 2 and 3 must be filled in a larger pack. This also guarantees at least two counted
        // cells, so lowest never keeps its starting 0xFFFF.
        if (b.CellVoltage2 == 0) return Logged(BATT_TEST_BAD_CELL, "Battery CellVoltage2 is 0.\n");
        if (b.CellVoltage3 == 0) return Logged(BATT_TEST_BAD_CELL, "Battery CellVoltage3 is 0.\n");
        cells = 0;
        lowest = 0xFFFF;
        for (std::uint16_t v : {b.CellVoltage1, b.CellVoltage2, b.CellVoltage3, b.CellVoltage4}) {
            highest = std::max(highest, v);
            // A zero in slot 1 or 4 is an empty slot: it lowers the count but must not become the
            // lowest voltage. Readings 0, 4000, 4000, 4501 give three cells and a spread of 501,
            // which fails.
            if (v == 0) continue;
            ++cells;
            lowest = std::min(lowest, v);
        }
    }
    if (cells >= 2 && highest - lowest > 500)
        return Logged(BATT_TEST_BAD_CELL, fmt::format("Battery cell voltage difference is out of range. "
                                                      "MaxCellVolt({}mV), MinCellVolt({}mV)\n",
                                                      highest, lowest));

    // 4, 5: the design voltage and its cell count.
    const DesignVoltageLimits* limits = LimitsOf(b.DesignVoltage);
    // Comes after the cell checks, so an unaccepted voltage with a bad cell reports 64 and not 68.
    if (!limits)
        return Logged(BATT_TEST_BAD_DESIGN_VOLTAGE,
                      fmt::format("Battery DesignVoltage ({}mV) is invalid.\n", b.DesignVoltage));
    const CellWindow* window = WindowOf(b.DesignVoltage);
    // The windows are wider than the accepted ranges, so they only supply the expected count. A
    // design of 11100 mV expects three cells; four non-zero readings give 64.
    if (window && window->Cells != cells)
        return Logged(
            BATT_TEST_BAD_CELL,
            fmt::format("Battery DesignVoltage ({}mV) and CellCount ({}cells) mismatch.\n", b.DesignVoltage, cells));

    // 6: while charging.
    if (ChargeTest) {
        // The trickle limit is passed for every accepted voltage here, also where the charge test
        // has none.
        if (auto code = ChargingChecks(b, limits->TrickleLimit, limits->OverVoltageLimit)) return *code;
    }

    // 7: capacity above 110 percent of the design's.
    if (std::uint32_t{b.FullChargeCapacity} * 10 > std::uint32_t{b.DesignCapacity} * 11)
        return Logged(BATT_TEST_CORRUPT_CAPACITY,
                      fmt::format("Battery capacity may be corrupted. (FullChargeCapacity {}mAH, DesignCapacity "
                                  "{}mAH.)\n",
                                  b.FullChargeCapacity, b.DesignCapacity));

    // 8: the grade, then the first condition that holds within it.
    const Grade calibration{
        {BATT_TEST_LOW_VOLTAGE_DISABLE, BATT_TEST_CALIBRATE_NO_AC, BATT_TEST_CALIBRATE_MULTI_BATTERY,
         BATT_TEST_CALIBRATE_TEMP, BATT_TEST_CALIBRATE_DEEP_DISCHARGE, BATT_TEST_CALIBRATE},
        "Battery calibration is needed",
        fmt::format(" (MaxError {})\n", b.MaxError)};
    const std::string capacity = fmt::format(" (Current Capacity {}%)\n", ChargeCapacity);
    const Grade veryWeak{{BATT_TEST_LOW_VOLTAGE_DISABLE, BATT_TEST_VERY_WEAK_NO_AC, BATT_TEST_VERY_WEAK_MULTI_BATTERY,
                          BATT_TEST_VERY_WEAK_TEMP, BATT_TEST_VERY_WEAK_DEEP_DISCHARGE, BATT_TEST_VERY_WEAK},
                         "Battery is very weak and needs charging",
                         capacity};
    const Grade weak{{BATT_TEST_LOW_VOLTAGE_DISABLE, BATT_TEST_WEAK_NO_AC, BATT_TEST_WEAK_MULTI_BATTERY,
                      BATT_TEST_WEAK_TEMP, BATT_TEST_WEAK_DEEP_DISCHARGE, BATT_TEST_WEAK},
                     "Battery is weak and needs charging",
                     capacity};
    const Grade good{{BATT_TEST_LOW_VOLTAGE_DISABLE, BATT_TEST_OK_NO_AC, BATT_TEST_OK_MULTI_BATTERY, BATT_TEST_OK_TEMP,
                      BATT_TEST_OK_DEEP_DISCHARGE, BATT_TEST_OK},
                     "Battery state is good",
                     "\n"};
    // A MaxError above 5 outranks the charge level: error 6 at 96 percent asks for calibration.
    // Below that, 24 is very weak, 25 to 49 weak, and 50 or more good.
    const Grade& grade = b.MaxError > 5        ? calibration
                         : ChargeCapacity < 25 ? veryWeak
                         : ChargeCapacity < 50 ? weak
                                               : good;

    static constexpr const char* reasons[] = {
        "; but Low Voltage Disable is detected.",
        "; but AC adapter is absent.",
        "; but charging is unsupported in current system.",
        "; but battery temperature abnormal was detected.",
        "; but deep discharge was detected.",
        ".",
    };
    // Lack of charging support counts only with more than one battery. The closing true makes the
    // search below stop at index 5 at the latest.
    const bool holds[] = {LowVoltageDisable, !ACPowerOn,    !BatteryCharge && BatteryCount > 1,
                          !TempCharge,       DeepDischarge, true};
    std::size_t i = 0;
    while (!holds[i]) ++i;
    // For a charge of 30 with only deep discharge holding, index 4 gives code 52 and the sentence,
    // the reason and " (Current Capacity 30%)" in one line.
    return Logged(grade.codes[i], std::string(grade.sentence) + reasons[i] + grade.tail);
}

std::uint16_t BatteryFunctionalTest::QxBatteryChargeTestLogic(BatteryInfo b, bool ChargeTest) {
    // Returns before any check, so nothing is logged.
    if (!ChargeTest) return ChargeTestNotRun;
    std::optional<std::uint16_t> trickle, overVoltage;
    if (const DesignVoltageLimits* limits = LimitsOf(b.DesignVoltage)) {
        // A limit of 0 leaves the optional empty, which skips the trickle check.
        if (limits->ChargeTrickleLimit != 0) trickle = limits->ChargeTrickleLimit;
        overVoltage = limits->OverVoltageLimit;
    }
    // An unaccepted design voltage is no failure here: both limits stay empty and only the fuse
    // and discharging checks remain.
    if (auto code = ChargingChecks(b, trickle, overVoltage)) return *code;
    return Logged(BATT_TEST_OK, "Battery Charge is good.\n");
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
