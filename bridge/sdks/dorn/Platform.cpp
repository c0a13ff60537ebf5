/*
 * Answers platform questions from two sources: one BIOS query for USB-C, decoded in two ways, and
 * SMBIOS strings for model and manufacturer. The USB-C decoder merges all ports into one record,
 * so its flags mean that at least one port has the capability, not that each has it.
 */
#include "bridge/sdks/dorn/Platform.h"

#include <algorithm>

#include "bridge/sdks/dorn/BiosCommand.h"
#include "bridge/sdks/dorn/DornEnums.h"
#include "bridge/sdks/smbios/SMBiosHelper.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

namespace {

using namespace Helper;
using Size = InputOutputDataBytes;

constexpr BiosCommandParameters kUsbTypeC{Command::UsbTypeC, CommandTypes::UsbTypeCConfig, Size::Bytes0,
                                          Size::Bytes128};
constexpr std::int32_t kSystemInformation = 1;  // SMBIOS structure type
constexpr std::size_t kPowerAndLanesSize = 4;   // a descriptor that holds the power value and the lane bits

bool DecodeSupported(const Bytes& data, bool& bSupported) {
    if (data.empty()) return false;
    bSupported = data[0] > 0;
    return true;
}

// Walks the descriptors using the size the block itself gives. With 2 ports of 4 bytes they start
// at 2 and 6, so the block needs at least 10 bytes.
bool DecodeConfiguration(const Bytes& data, USBTypeCInfo& info) {
    if (data.size() < 2) return false;
    info.NumberOfPorts = data[0];
    info.SizeOfPort = data[1];
    const auto size = static_cast<std::size_t>(info.SizeOfPort);
    std::size_t p = 2;
    for (std::int32_t port = 0; port < info.NumberOfPorts; ++port, p += size) {
        if (p >= data.size()) return false;
        const std::uint8_t caps = data[p];
        info.BasicUsbSupport = info.BasicUsbSupport || (caps & 0x01);
        info.Usb31Gen2Support = info.Usb31Gen2Support || (caps & 0x02);
        info.UpstreamPowerDeliverySupport = info.UpstreamPowerDeliverySupport || (caps & 0x04);
        info.DownstreamPowerDeliverySupport = info.DownstreamPowerDeliverySupport || (caps & 0x08);
        info.DisplayPortSupport = info.DisplayPortSupport || (caps & 0x10);
        info.ThunderboltSupport = info.ThunderboltSupport || (caps & 0x20);
        // A shorter descriptor carries only the capability byte; the loop step still moves p to
        // the next port.
        if (size < kPowerAndLanesSize) continue;
        if (p + 3 >= data.size()) return false;
        // Bytes 0x2C and 0x85 make 0x852C, and the mask drops the upper six bits, leaving 0x12C,
        // or 300. The highest value over the ports is kept.
        const std::int32_t power = (data[p + 1] | data[p + 2] << 8) & 0x3FF;
        info.MaxDownstreamPower = std::max(info.MaxDownstreamPower, power);
        info.DisplayPortLaneX2Support = info.DisplayPortLaneX2Support || (data[p + 3] & 0x01);
        info.DisplayPortLaneX4Support = info.DisplayPortLaneX4Support || (data[p + 3] & 0x02);
    }
    return true;
}

// Takes the first string found for the index. A missing entry and an exception both give false and
// leave text as it was.
bool FirstSystemString(SmbiosIndex index, std::string& text) {
    try {
        auto strings = SmbiosSDK::SMBiosHelper::ReadString.Run(kSystemInformation, static_cast<std::int32_t>(index));
        if (strings.empty() || !strings.front()) return false;
        text = *strings.front();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool Platform::GetUsbcSupported(bool& bSupported) {
    static constexpr BiosRead<bool> Row{kUsbTypeC, &DecodeSupported};
    return Row(bSupported);
}

bool Platform::GetUSBCConfiguration(USBTypeCInfo& usbTypeCInfo) {
    // The decoder only ORs flags and raises the maximum, so values left from an earlier call would
    // otherwise survive in a reused record.
    usbTypeCInfo = USBTypeCInfo{};
    static constexpr BiosRead<USBTypeCInfo> Row{kUsbTypeC, &DecodeConfiguration};
    return Row(usbTypeCInfo);
}

bool Platform::GetModelName(std::string& szModelName) { return FirstSystemString(SmbiosIndex::ModelName, szModelName); }

bool Platform::GetManufacturer(std::string& szManufacturer) {
    return FirstSystemString(SmbiosIndex::Manufacturer, szManufacturer);
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
