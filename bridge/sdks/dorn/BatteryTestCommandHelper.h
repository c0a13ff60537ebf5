#pragma once
// The battery test's support operations: the reader of the battery information document, the adapter,
// charge-control and mains-power probes, and the charge-state setter.
#include <pugixml.hpp>

#include <cstdint>

#include "bridge/sdks/dorn/BatteryFunctionalTest.h"
#include "bridge/sdks/dorn/BatteryTestRecords.h"
#include "platform/core/Clock.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

class BatteryTestCommandHelper {
public:
    // Written by the battery test.
    ChargeControlSupport ChargeControlSupported = ChargeControlSupport::NotSupported;

    // The texts of the first elements named "Manufacturer", "SerialNumber", "CTLabel", "RemainingCapacity"
    // and the readings anywhere in the document, numbers as unsigned 16-bit decimal text. Nothing without
    // a document; throws for a missing element or a number that does not read.
    void ParseBatteryData(const pugi::xml_document* BatteryXmlData, BatteryData& batteryData,
                          BatteryFunctionalTest::BatteryInfo& batteryInfo);
    // False when the status command fails or the adapter's word is 2 or 3.
    bool GetSmartAdapterStatus(std::uint64_t& ACAdapterStatus);
    // Supported when the override word or else the charge-control word reads (the word read lands in the
    // out value, 0 first); else NotSupported.
    ChargeControlSupport GetChargeControlStatus(std::uint64_t& ulBatteryChargeControl);
    // The override word ChargeState * 256 + index (99 sent as 0), else the charge-control word
    // ChargeState * 256 + index; 3 seconds of the process clock after either is written, true.
    bool SetBatteryChargeState(std::uint8_t BatteryIndex, ChargeControl ChargeState);
    // Mains power is on unless the power supply status is NotPresent.
    bool GetACPowerStatus();

    // Blocks the calling thread until the delay has passed on the process clock.
    static void WaitOnProcessClock(::Velmo::Platform::Duration delay);
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
