#pragma once
// The BIOS behind the simulated "WMIService": the state of the profile member "bios", answering the BIOS
// commands in the layouts the BIOS command SDK reads and changing as a BIOS would on writes, so a read
// after a write returns what was written.
//
//   "bios": {
//     "warranty": "20271118",               the ASCII digits the BIOS keeps: 8 with four-digit years, else 6
//     "features": {"fourDigitYears": true, "powerControl2": true},
//     "words": {"singleScanCode": 0, "lastHotKey": 0, "smartAdapterStatus": 1,        (types 9, 10, 15,
//               "batteryChargeControl": 0, "batteryChargeControlOverride": 0},         31 and 43)
//     "privacyPanel": {"state": 255, "visibility": 1},
//     "usbTypeC": "AgQRLAEAJGQAAQ==",       the port block, Base64
//     "batteries": {"1": {"DesignCapacity": 5700, ..., "SerialNumber": "A1", "Manufacturer": "QX",
//                         "CTLabel": "QX0123456789AB"}},
//     "peakShift": {"Monday": {"start": "08:00", "stop": "17:30"}},
//     "charging": {"maxCapacity": 80, "minCapacity": 50, "fastCharge": true},
//     "switchThreshold": 20,
//     "returnCodes": {"16": 5}              a return code per command type; {"$status": N} answers status N
//   }
//
// Every member is optional (zeros, no batteries, unset days). Reads (command 1, the USB-C query 0x2000B)
// answer the value's block; a battery is chosen by the read's input byte, and an unknown one answers
// return code 1. Writes (command 2) store: the warranty digits (their count must match the year format,
// else return code 2), the words, the privacy state (a state code other than 0 replaces it; the
// adjustment 255 raises the visibility by one, 254 lowers it), the peak-shift block as it came, the
// charging fields whose flags the write sets, and the threshold. A return code other than 0 changes
// nothing. Any other command or type is not this BIOS's: the caller answers it.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace Velmo::Tools::Services {

class SimulatedBios {
public:
    using Bytes = std::string;

    struct Answer {
        std::optional<std::int32_t> status;  // a service status instead of a reply
        std::int32_t returnCode = 0;
        Bytes returnData;
    };

    // Throws std::invalid_argument (through BadProfile) for a "bios" member that cannot be served.
    explicit SimulatedBios(const ::Velmo::Platform::Json& bios);

    // Nothing when the command is not one of this BIOS's.
    std::optional<Answer> Execute(std::int32_t command, std::int32_t commandType, const Bytes& input);

private:
    std::optional<Bytes> Read(std::int32_t commandType, const Bytes& input, std::int32_t& returnCode) const;
    static bool Writes(std::int32_t commandType);
    std::int32_t Write(std::int32_t commandType, const Bytes& input);

    mutable std::mutex mutex_;
    std::string warranty_;
    bool fourDigitYears_ = false;
    bool powerControl2_ = false;
    std::map<std::int32_t, std::uint32_t> words_;  // by command type
    std::uint8_t privacyState_ = 0;
    std::uint8_t privacyVisibility_ = 0;
    Bytes usbTypeC_;
    std::map<std::uint8_t, Bytes> batteries_;  // the 78-byte blocks by battery number
    Bytes peakShift_;
    std::uint8_t maxCapacity_ = 0, minCapacity_ = 0;
    bool fastCharge_ = false;
    std::uint8_t switchThreshold_ = 0;
    std::map<std::int32_t, ::Velmo::Platform::Json> returnCodes_;
};

}  // namespace Velmo::Tools::Services
