/*
 * Finds a battery pack's calibration type in two constant row arrays brought in from an include
 * file. The lookup goes through all the code-only rows before it turns to the system rows, and the
 * first match in either ends it.
 */
#include "bridge/sdks/battery-table/BatteryCalibrationTable.h"

#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper::BatteryCalibrationTable {

namespace {
#include "bridge/sdks/battery-table/BatteryCalibrationRows.inc"
}  // namespace

constinit const std::span<const SYSDIAGBATTERIESTYPE> SysDiagsManufacturerOnlyType{kManufacturerOnlyRows};
constinit const std::span<const SYSDIAGBATTERIESTYPE> SysDiagsBatteriesType{kBatteriesRows};

std::uint16_t FindType(std::string_view packCode, std::string_view systemId) {
    using ::Velmo::Platform::Text::EqualsIgnoreCase;
    for (const auto& row : SysDiagsManufacturerOnlyType)
        if (EqualsIgnoreCase(row.ManufacturerName, packCode)) return row.Type;
    // The identifier is compared exactly, unlike the pack code: "22a7" does not match a row
    // holding "22A7".
    for (const auto& row : SysDiagsBatteriesType)
        if ((row.SystemID == systemId || row.SystemID == DontCare) && EqualsIgnoreCase(row.ManufacturerName, packCode))
            return row.Type;
    return TypeNotFound;
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper::BatteryCalibrationTable
