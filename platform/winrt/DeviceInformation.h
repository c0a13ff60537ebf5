#pragma once
// Device enumeration, for the device classes the application asks about: video capture devices (from
// VideoCaptureDevices, empty on a machine without cameras) and, by selector, batteries (PowerSupply.h).
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmo::Platform::WinRT {

enum class Panel { Unknown, Front, Back, Top, Bottom, Left, Right };

struct EnclosureLocation {
    WinRT::Panel Panel = WinRT::Panel::Unknown;
};

enum class DeviceClass { VideoCapture };

class DeviceInformation {
public:
    DeviceInformation(std::string id, std::string name, std::optional<WinRT::EnclosureLocation> location)
        : id_(std::move(id)), name_(std::move(name)), location_(location) {}

    const std::string& Id() const { return id_; }
    const std::string& Name() const { return name_; }
    // None when the device does not say where it sits.
    const std::optional<WinRT::EnclosureLocation>& EnclosureLocation() const { return location_; }

    // Every device of the class, in enumeration order (blocking; callers run it on the pool).
    static std::vector<DeviceInformation> FindAll(DeviceClass deviceClass);
    // Every device the selector selects (Battery::GetDeviceSelector); throws std::invalid_argument for a
    // selector it does not know. FindAll is the blocking core, FindAllAsync runs it on the pool.
    static std::vector<DeviceInformation> FindAll(std::string_view selector);
    static std::future<std::vector<DeviceInformation>> FindAllAsync(std::string selector);

private:
    std::string id_;
    std::string name_;
    std::optional<WinRT::EnclosureLocation> location_;
};

}  // namespace Velmo::Platform::WinRT
