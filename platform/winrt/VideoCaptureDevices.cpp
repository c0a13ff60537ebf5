/*
 * Holds one process-wide camera list that tests replace as a whole and device enumeration reads.
 * Readers get copies made under the mutex, so a later Set does not alter what they hold. The count
 * of live captures is separate and is not reset by Clear.
 */
#include "platform/winrt/VideoCaptureDevices.h"

#include <atomic>
#include <mutex>

namespace Velmo::Platform::WinRT {

namespace {
std::mutex mutex;
std::vector<SimulatedCamera> cameras;
std::atomic<int> liveCaptures{0};
}  // namespace

void VideoCaptureDevices::Set(std::vector<SimulatedCamera> list) {
    std::lock_guard lock(mutex);
    cameras = std::move(list);
}

void VideoCaptureDevices::Clear() { Set({}); }

std::vector<SimulatedCamera> VideoCaptureDevices::All() {
    std::lock_guard lock(mutex);
    return cameras;
}

std::optional<SimulatedCamera> VideoCaptureDevices::Find(const std::string& id) {
    std::lock_guard lock(mutex);
    // With duplicate ids the first camera in the list wins.
    for (const auto& c : cameras)
        if (c.id == id) return c;
    return std::nullopt;
}

int VideoCaptureDevices::LiveCaptureCount() { return liveCaptures.load(); }
void VideoCaptureDevices::CaptureCreated() { ++liveCaptures; }
void VideoCaptureDevices::CaptureReleased() { --liveCaptures; }

std::vector<DeviceInformation> DeviceInformation::FindAll(DeviceClass) {
    std::vector<DeviceInformation> out;
    // All hands back a copy, so this loop runs without holding the mutex.
    for (const auto& c : VideoCaptureDevices::All()) {
        std::optional<WinRT::EnclosureLocation> location;
        if (c.panel) location = WinRT::EnclosureLocation{*c.panel};
        out.emplace_back(c.id, c.name, location);
    }
    return out;
}

}  // namespace Velmo::Platform::WinRT
