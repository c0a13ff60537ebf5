#pragma once
// The battery test's records: the three the caller owns and the test fills (result codes, the battery's
// readings, the test's variables), the working record of one test, and the charge-control enumerations.
#include <cstdint>
#include <optional>
#include <string>

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

// Whether the BIOS charge-control commands answer; the probe yields only Supported or NotSupported.
enum class ChargeControlSupport : std::int32_t { Failed = -1, NotSupported = 0, Supported = 1 };

enum class ChargeControl : std::uint8_t {
    Normal = 0,
    ForcedCharge = 1,
    ForcedDischarge = 2,
    TrickleCharge = 3,
    IdleState = 4,
    NotPresent = 255,
};

struct QXBatteryResults {
    std::uint32_t deviceInstance = 0;       // the battery index the test ran for
    std::uint32_t uiOverallTestResult = 0;  // a result code of BatteryFunctionalTest, or 144
    std::uint32_t uiLogicTestResult = 0;    // the functional test without the charge checks
    std::uint32_t uiChargeTestResult = 0;   // the charge test, 255 when it did not run
    friend bool operator==(const QXBatteryResults&, const QXBatteryResults&) = default;
};

// The second reading of the battery.
struct QXBatteryProperties {
    std::uint16_t DesignCapacity = 0;
    std::uint16_t FullChargeCapacity = 0;  // "LastFullChargeCapacity"
    std::uint16_t RemainingCapacity = 0;
    std::uint16_t MaxError = 0;
    std::uint16_t CycleCount = 0;
    std::uint16_t Temperature = 0;  // degrees Celsius
    std::uint16_t Voltage = 0;      // mV
    std::uint16_t Current = 0;      // mA, as the unsigned 16-bit value read
    std::uint16_t DesignVoltage = 0;
    std::uint16_t StatusWord = 0;
    std::uint16_t CellVoltage1 = 0;
    std::uint16_t CellVoltage2 = 0;
    std::uint16_t CellVoltage3 = 0;
    std::uint16_t CellVoltage4 = 0;
    std::string Manufacturer;  // the pack code
    std::string SerialNumber;
    std::string CTLabel;
    friend bool operator==(const QXBatteryProperties&, const QXBatteryProperties&) = default;
};

struct QXBatteryVariables {
    std::uint32_t BatteryIndex = 0;
    std::uint16_t WarrantyLength = 0;
    std::uint16_t CalibrationType = 0;
    std::uint32_t SystemBatterySupport = 0;  // ACPI battery devices the machine declares
    std::uint16_t BatteryCount = 0;          // batteries the platform reports
    ChargeControlSupport ChargeControlSupported = ChargeControlSupport::NotSupported;
    bool ACPowerOn = false;  // after the wait
    bool ChargeTempOk = false;
    bool ChargeTest = false;
    std::uint16_t ChargeCapacity = 0;  // full-charge capacity in percent of design capacity, at most 100
    bool TempAlarm = false;
    bool DeepDischarge = false;
    bool FullCharge = false;
    bool FullChargeStatus = false;
    bool ACAdapterOK = false;  // after the wait
    bool BatteryCharge = false;
    std::uint16_t DesignCycleCount = 0;
    bool LowVoltageDisable = false;
    std::string AdaptiveBatteryOptimizer;
    friend bool operator==(const QXBatteryVariables&, const QXBatteryVariables&) = default;
};

// The working record of one test: all zero, false and absent at the start.
struct BatteryData {
    bool Present = false;
    std::uint16_t WarrantyLength = 0;
    std::uint16_t CalibrationType = 0;
    bool ChargeTempOk = false;
    bool ChargeTest = false;
    std::uint16_t ChargeCapacity = 0;
    bool TempAlarm = false;
    bool DeepDischarge = false;
    bool FullCharge = false;
    bool FullChargeStatus = false;
    bool BatteryCharge = false;
    std::uint16_t DesignCycleCount = 0;
    bool LowVoltageDisable = false;
    std::optional<std::string> Manufacturer;
    std::optional<std::string> SerialNumber;
    std::optional<std::string> CTLabel;
    std::uint16_t RemainingCapacity = 0;
    std::uint32_t TestResult = 0;
    friend bool operator==(const BatteryData&, const BatteryData&) = default;
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
