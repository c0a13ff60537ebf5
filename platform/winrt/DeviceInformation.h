#pragma once
// Device enumeration, for the one device class the application asks about: video capture devices.
// The devices come from VideoCaptureDevices (empty on a machine without cameras).
#include <optional>
#include <string>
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

private:
    std::string id_;
    std::string name_;
    std::optional<WinRT::EnclosureLocation> location_;
};

}  // namespace Velmo::Platform::WinRT
