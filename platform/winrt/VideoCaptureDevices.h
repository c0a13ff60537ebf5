#pragma once
// Test surface of the video capture devices: which cameras the machine has, where they sit, which preview
// sizes they offer and how they fail. The default is no camera at all.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/winrt/DeviceInformation.h"

namespace Velmo::Platform::WinRT {

struct SimulatedCamera {
    struct Size {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    std::string id;
    std::string name;
    std::optional<WinRT::Panel> panel;  // none: enclosure location unknown
    std::vector<Size> previewSizes;     // in the order the device offers them
    std::string initializeError;        // non-empty: initialising a capture on it fails with this text
    std::string streamPropertiesError;  // non-empty: listing its stream properties fails with this text
};

class VideoCaptureDevices {
public:
    static void Set(std::vector<SimulatedCamera> cameras);
    static void Clear();
    static std::vector<SimulatedCamera> All();
    static std::optional<SimulatedCamera> Find(const std::string& id);

    // Capture objects made and not yet released.
    static int LiveCaptureCount();

    // Kept by MediaCapture.
    static void CaptureCreated();
    static void CaptureReleased();
};

}  // namespace Velmo::Platform::WinRT
