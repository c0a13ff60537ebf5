#pragma once
// The battery test's decisions: the functional test, which turns one battery's readings and the test's
// variables into a result code, and the charge test. Each writes the reason for its result to the battery
// test log before it returns. A design voltage selects a pack's cell count and its limits from the
// design-voltage table below; only the table's design voltages are accepted.
#include <array>
#include <cstdint>

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

class BatteryFunctionalTest {
public:
    // One battery's readings (mV, mA as the unsigned value read, mAh, percent, degrees Celsius).
    struct BatteryInfo {
        std::uint16_t CellVoltage1 = 0;
        std::uint16_t CellVoltage2 = 0;
        std::uint16_t CellVoltage3 = 0;
        std::uint16_t CellVoltage4 = 0;
        std::uint16_t Current = 0;
        std::uint16_t CycleCount = 0;
        std::uint16_t DesignCapacity = 0;
        std::uint16_t DesignVoltage = 0;
        std::uint16_t FullChargeCapacity = 0;
        std::uint16_t MaxError = 0;
        std::uint16_t StatusWord = 0;
        std::uint16_t Temperature = 0;
        std::uint16_t Voltage = 0;
        friend bool operator==(const BatteryInfo&, const BatteryInfo&) = default;
    };

    enum BatteryTestResults : std::int32_t {
        BATT_TEST_OK = 0,
        BATT_TEST_OK_NO_AC = 1,
        BATT_TEST_OK_MULTI_BATTERY = 2,
        BATT_TEST_OK_TEMP = 3,
        BATT_TEST_OK_DEEP_DISCHARGE = 4,
        BATT_TEST_CALIBRATE = 32,
        BATT_TEST_CALIBRATE_NO_AC = 33,
        BATT_TEST_CALIBRATE_MULTI_BATTERY = 34,
        BATT_TEST_CALIBRATE_TEMP = 35,
        BATT_TEST_CALIBRATE_DEEP_DISCHARGE = 36,
        BATT_TEST_WEAK = 48,
        BATT_TEST_WEAK_NO_AC = 49,
        BATT_TEST_WEAK_MULTI_BATTERY = 50,
        BATT_TEST_WEAK_TEMP = 51,
        BATT_TEST_WEAK_DEEP_DISCHARGE = 52,
        BATT_TEST_BAD_CELL = 64,
        BATT_TEST_TEMPERATURE_ALARM = 65,
        BATT_TEST_BLOWN_FUSE = 66,
        BATT_TEST_OVER_CHARGE_ALARM = 67,
        BATT_TEST_BAD_DESIGN_VOLTAGE = 68,
        BATT_TEST_NOT_CHARGING = 69,
        BATT_TEST_VOLTAGE_OUT_OF_SPEC = 70,
        BATT_TEST_CORRUPT_CAPACITY = 71,
        BATT_TEST_TRICKLE_OVERCHARGE = 72,
        BATT_TEST_LOW_VOLTAGE_DISABLE = 73,
        BATT_TEST_NO_BATTERY = 96,
        BATT_TEST_VERY_WEAK = 112,
        BATT_TEST_VERY_WEAK_NO_AC = 113,
        BATT_TEST_VERY_WEAK_MULTI_BATTERY = 114,
        BATT_TEST_VERY_WEAK_TEMP = 115,
        BATT_TEST_VERY_WEAK_DEEP_DISCHARGE = 116,
        BATT_TEST_BATTERY_INVALID_DATA_RETURNED = 144,
        BATT_TEST_BATTERY_COMM_FAILURE = 145,
        BATT_TEST_BATTERY_BUSY = 146,
        BATT_TEST_SOFTWARE_ERROR = 147,
        BATT_TEST_BIOS_CHARGE_ERROR = 149,
    };
    // The charge test's result when it does not run.
    static constexpr std::uint16_t ChargeTestNotRun = 255;

    // Status word bits (the smart battery's BatteryStatus).
    static constexpr std::uint16_t BATT_STATUS_OVER_TEMP_ALARM = 0x1000;
    static constexpr std::uint16_t BATT_STATUS_DISCHARGING = 0x40;
    static constexpr std::uint16_t BATT_STATUS_FULLY_CHARGED = 0x20;

    // The design voltages of one cell count (all bounds inclusive).
    struct CellWindow {
        std::uint16_t Cells;
        std::uint16_t From, To;
    };
    static constexpr std::array<CellWindow, 4> CellWindows{{
        {1, 3560, 3850},
        {2, 7120, 7720},
        {3, 10680, 11580},
        {4, 14240, 15440},
    }};

    // Accepted design voltages From to To and their limits (mV); a charge trickle limit of 0: the charge
    // test makes no trickle check.
    struct DesignVoltageLimits {
        std::uint16_t From, To;
        std::uint16_t TrickleLimit;
        std::uint16_t ChargeTrickleLimit;
        std::uint16_t OverVoltageLimit;
    };
    static constexpr std::array<DesignVoltageLimits, 15> DesignVoltages{{
        {14400, 15200, 10000, 10000, 17600},
        {14240, 14240, 9840, 9840, 17440},
        {15400, 15400, 10200, 0, 18000},
        {15440, 15440, 10200, 10200, 18000},
        {10800, 11400, 7500, 7500, 13200},
        {10680, 10680, 7380, 7380, 13080},
        {11550, 11550, 7650, 0, 13500},
        {11580, 11580, 7650, 7650, 13500},
        {7200, 7600, 5000, 5000, 8800},
        {7120, 7120, 4920, 4920, 8720},
        {7700, 7700, 5100, 0, 9000},
        {7720, 7720, 5100, 5100, 9000},
        {3600, 3800, 2500, 2500, 4400},
        {3560, 3560, 2460, 2460, 4360},
        {3850, 3850, 2550, 2550, 4500},
    }};

    // The window of the design voltage, or null when it lies in none.
    static const CellWindow* WindowOf(std::uint16_t designVoltage);
    // The limits of an accepted design voltage, or null when it is not accepted.
    static const DesignVoltageLimits* LimitsOf(std::uint16_t designVoltage);

    std::uint16_t QxBatteryFunctionalTestLogic(BatteryInfo battery, bool ACPowerOn, std::uint16_t ChargeCapacity,
                                               bool ChargeTest, bool BatteryCharge, bool TempCharge, bool DeepDischarge,
                                               bool LowVoltageDisable, std::uint16_t BatteryCount);
    std::uint16_t QxBatteryChargeTestLogic(BatteryInfo battery, bool ChargeTest);
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
