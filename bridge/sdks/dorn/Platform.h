#pragma once
// The BIOS command class of the platform: the USB-C ports' capabilities (one BIOS query) and the
// manufacturer and model strings of the first SMBIOS system-information structure.
//
// USB-C block: byte 0 the number of ports, byte 1 the size of one port descriptor, the descriptors from
// byte 2 on. In a descriptor at p: byte p the capability bits (0x01 basic USB, 0x02 USB 3.1 Gen 2, 0x04
// upstream and 0x08 downstream power delivery, 0x10 DisplayPort, 0x20 Thunderbolt); when it has at least 4
// bytes, the 16-bit little-endian power value at p + 1 (low 10 bits) and the DisplayPort lane bits at
// p + 3 (0x01 two lanes, 0x02 four lanes).
#include <cstdint>
#include <string>

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

struct USBTypeCInfo {
    std::int32_t NumberOfPorts = 0;
    std::int32_t SizeOfPort = 0;
    bool BasicUsbSupport = false;
    bool Usb31Gen2Support = false;
    bool UpstreamPowerDeliverySupport = false;
    bool DownstreamPowerDeliverySupport = false;
    bool DisplayPortSupport = false;
    bool ThunderboltSupport = false;
    bool DisplayPortLaneX2Support = false;
    bool DisplayPortLaneX4Support = false;
    std::int32_t MaxUpstreamPower = 0;  // not reported by the BIOS block; stays 0
    std::int32_t MaxDownstreamPower = 0;

    friend bool operator==(const USBTypeCInfo&, const USBTypeCInfo&) = default;
};

class Platform {
public:
    Platform() = default;

    // bSupported: the BIOS reports at least one port.
    bool GetUsbcSupported(bool& bSupported);
    // Clears the record first; on a block that ends early it keeps what was decoded and gives false.
    bool GetUSBCConfiguration(USBTypeCInfo& usbTypeCInfo);
    bool GetModelName(std::string& szModelName);
    bool GetManufacturer(std::string& szManufacturer);
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
