#pragma once
// The BIOS command class of diagnostics: the warranty date (read and written in the BIOS's year format)
// and the battery charge-control words. Every operation blocks its caller for its command(s) and returns
// false on any failure, leaving a by-reference value as the caller passed it.
#include <cstdint>
#include <string>

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

class Diagnostics {
public:
    Diagnostics() = default;

    // The warranty date as the current culture's short date. The first warranty operation of the process
    // sends the year-format query after the read.
    bool GetWarranty(std::string& szWarranty);
    // A date text (any form the culture's date parser reads), written as 6 or 8 digits.
    bool SetWarranty(const std::string& szWarranty);

    bool GetBatteryChargeControl(std::uint64_t& ulBatteryChargeControl);
    // A word with any of bits 32 to 63 set is refused (false, nothing sent).
    bool SetBatteryChargeControl(std::uint64_t ulBatteryChargeControl);
    bool GetBatteryChargeControlOverride(std::uint64_t& ulBatteryChargeControlOverride);
    bool SetBatteryChargeControlOverride(std::uint64_t ulBatteryChargeControlOverride);

    // Closes the WMI client's connection, shared by every SDK on its endpoint; the next command reopens it.
    void Dispose();
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
