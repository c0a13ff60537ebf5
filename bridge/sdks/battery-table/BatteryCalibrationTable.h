#pragma once
// The battery calibration table: the rows that give a battery pack its calibration type (1, 2 or 3) from
// its pack code, by the code alone (SysDiagsManufacturerOnlyType) or by the code and the machine's system
// identifier (SysDiagsBatteriesType, whose first row is a wildcard). The rows are data
// (BatteryCalibrationRows.inc), constant-initialised and read-only, so any thread may read them at any time.
#include <cstdint>
#include <span>
#include <string_view>

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

struct SYSDIAGBATTERIESTYPE {
    std::string_view ManufacturerName;  // the pack code
    std::string_view SystemID;          // four upper-case hexadecimal digits, or DontCare
    std::uint16_t Type;                 // 1, 2 or 3
};

namespace BatteryCalibrationTable {

inline constexpr std::string_view DontCare = "Don't Care";
// The type of a pack code the table does not hold.
inline constexpr std::uint16_t TypeNotFound = 4;

extern const std::span<const SYSDIAGBATTERIESTYPE> SysDiagsManufacturerOnlyType;
extern const std::span<const SYSDIAGBATTERIESTYPE> SysDiagsBatteriesType;

// The type of the first row of SysDiagsManufacturerOnlyType whose code equals packCode ignoring case by
// the current culture's rules; else of the first row of SysDiagsBatteriesType whose code equals it so and
// whose system identifier is systemId or DontCare; else TypeNotFound.
std::uint16_t FindType(std::string_view packCode, std::string_view systemId);

}  // namespace BatteryCalibrationTable
}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
