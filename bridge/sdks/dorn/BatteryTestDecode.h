#pragma once
// What the battery test reads out of a pack's manufacturer string (the pack code) and serial number: the
// pack supplier, the warranty length, the design cycle count, the calibration type (the calibration table)
// and the manufacture date; and the deep-discharge and low-voltage check of the cell voltages.
//
// Pack code forms (positions count UTF-16 code units from 0): long, digits at 0 to 2 and a dash at 3;
// short, digits at 0 and 1 and a dash at 2; BP, 'B' at 0 and 'P' at 1; digit, a digit at 0. Forms are
// tested position by position, and a code too short for a position a decoder examines raises
// std::out_of_range (so the empty code raises in every decoder).
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/sdks/battery-table/BatteryCalibrationTable.h"
#include "bridge/sdks/dorn/BatteryFunctionalTest.h"
#include "bridge/sdks/dorn/BatteryTestRecords.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

enum PACK_SUPPLIER : std::int32_t {
    PACK_SUPPLIER_SIMPLO = 1,
    PACK_SUPPLIER_DYNAPACK = 2,
    PACK_SUPPLIER_STL = 3,
    PACK_SUPPLIER_LGC = 4,
    PACK_SUPPLIER_SAMSUNG = 5,
    PACK_SUPPLIER_CELXPERT = 7,
    PACK_SUPPLIER_PANASONIC_SANYO = 8,
    PACK_SUPPLIER_SONY = 9,
    PACK_SUPPLIER_MAX = 10,
};

class BatteryTestDecode {
public:
    using SYSDIAGBATTERIESTYPE = Helper::SYSDIAGBATTERIESTYPE;
    static constexpr const auto& SysDiagsManufacturerOnlyType = BatteryCalibrationTable::SysDiagsManufacturerOnlyType;
    static constexpr const auto& SysDiagsBatteriesType = BatteryCalibrationTable::SysDiagsBatteriesType;

    // The member's name ("PACK_SUPPLIER_SONY").
    static std::string_view PackSupplierName(PACK_SUPPLIER supplier);

    // The supplier digit (position 4 of a long code, 3 of a short one); logs the supplier found.
    PACK_SUPPLIER BatteryGetPackSupplier(const std::string& Manufacturer);
    std::uint16_t GetBatteryWarrantyLength(const std::string& pManufacturer);
    std::uint16_t GetBatteryDesignCycleCount(const std::string& pManufacturer);
    // Long and short codes and codes beginning with a digit other than '0': the character at position 1
    // less '0'. Any other code: its type in the calibration table for the machine's Diagnostics::SystemID.
    std::uint16_t GetBatteryCalibrationType(const std::string& pManufacturer);
    // A date " yyyy/MM/dd" or " MM/dd/yyyy" after a white-space character, of the years from 2000; the
    // outputs are written only when the result is true.
    bool GetBatteryDateFromSerialNumber(const std::string& SerialNumber, std::uint32_t& MFGYear,
                                        std::uint32_t& MFGMonth, std::uint32_t& MFGDay);
    // Sets (never clears) DeepDischarge and LowVoltageDisable from the cell voltages, by the pack's supplier
    // and manufacture date; logs why it checks nothing.
    void BatteryCheckDeepDischargeAndLowVoltage(BatteryData& batteryData,
                                                BatteryFunctionalTest::BatteryInfo& batteryInfo);

    // One entry of the battery test log; always 1, the entry written or not.
    std::int32_t BatteryTestWriteLog(std::string_view Message);
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
