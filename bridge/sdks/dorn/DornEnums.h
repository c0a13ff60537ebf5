#pragma once
// The BIOS command SDK's enumerations: the command, the command type (which BIOS value) and the sizes of
// a command's input and return data, the warranty year format, and the SMBIOS fields of the platform reads.
#include <cstdint>

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

enum class Command : std::int32_t {
    Read = 1,
    Write = 2,
    UsbTypeC = 0x2000B,
};

enum class CommandTypes : std::int32_t {
    UsbTypeCConfig = 0,
    BatteryInfo = 7,
    SingleScanCode = 9,
    LastHotKey = 10,
    BiosFeatures = 13,
    DiagsWarranty = 16,
    PowerControlPeakShift = 54,
    PowerControlBatterySwitchThreshold = 56,
    PowerControlBatteryChargeInfo = 75,
    SmartAdapterStatus = 15,
    BatteryChargeControl = 31,
    BatteryChargeControlOverride = 43,
    PrivacyPanelState = 62,
};

enum class InputOutputDataBytes : std::int32_t {
    Bytes0 = 0,
    Bytes1 = 1,
    Bytes4 = 4,
    Bytes6 = 6,
    Bytes8 = 8,
    Bytes128 = 128,
};

// How the BIOS keeps the warranty year; learnt once per process.
enum class InitializationType : std::int32_t {
    NotInitialized = 0,
    TwoDigitsYear = 1,
    FourDigitsYear = 2,
};

// Field offsets of the SMBIOS system-information structure (type 1).
enum class SmbiosIndex : std::int32_t {
    Manufacturer = 4,
    ModelName = 5,
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
