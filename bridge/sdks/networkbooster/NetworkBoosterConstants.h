#pragma once
// The figures the network-booster operations use.
#include <cstdint>

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK {

struct Constants {
    static constexpr std::int32_t DefaultZero = 0;     // start value of counters and positions
    static constexpr std::int32_t DefaultUnit = 1024;  // divisor of rate conversions
    static constexpr std::int32_t DefaultSize = 32;    // rows of the engine's rule table
    static constexpr std::int32_t DefaultPos = -1;     // the position that takes a rule out of the shaping list
    static constexpr std::int32_t ShiftNum = 28;       // the supported bit of the support word...
    static constexpr std::int32_t Bit_28 = 0x10000000;
    static constexpr std::int32_t ANDNum = 15;            // ...and the mask of its reason nibble
    static constexpr std::int32_t UNDEFINED_VALUE = 255;  // no adapter

    // MultiForceInfo.IsSupport
    static constexpr std::int32_t DF_SUPPORTED = 0;
    static constexpr std::int32_t DF_NIC_ERROR = 1;
    static constexpr std::int32_t DF_WIFI_ERROR = 2;
    static constexpr std::int32_t DF_WIFI_NOTLINK = 3;
    static constexpr std::int32_t DF_NIC_NOTLINK = 4;
    static constexpr std::int32_t DF_NOT_SUPPORTED = 5;

    // Rule priorities, and the three priority classes of the multi-adapter binding.
    static constexpr std::int32_t HighPri = 1;
    static constexpr std::int32_t MediumPri = 3;
    static constexpr std::int32_t LowPri = 5;
    static constexpr std::int32_t VeryLowPri = 0;
};

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK
