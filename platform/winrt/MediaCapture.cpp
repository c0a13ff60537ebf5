/*
 * Ties each capture object to the device registry: creation and release are reported to
 * VideoCaptureDevices, and cameras are looked up there by id. Initialize keeps only the id and a
 * flag, so the later size query looks the camera up again and can fail if it has gone in between.
 */
#include "platform/winrt/MediaCapture.h"

#include <stdexcept>

#include "platform/winrt/VideoCaptureDevices.h"

namespace Velmo::Platform::WinRT {

MediaCapture::MediaCapture() { VideoCaptureDevices::CaptureCreated(); }

MediaCapture::~MediaCapture() { Close(); }

void MediaCapture::Close() {
    // The destructor calls Close again after an explicit close, and this check keeps the release
    // from being reported twice.
    if (closed_) return;
    closed_ = true;
    initialized_ = false;
    VideoCaptureDevices::CaptureReleased();
}

void MediaCapture::Initialize(const MediaCaptureInitializationSettings& settings) {
    if (closed_) throw std::logic_error("The capture object was closed.");
    auto camera = VideoCaptureDevices::Find(settings.VideoDeviceId);
    if (!camera) throw std::runtime_error("The video capture device is not available.");
    if (!camera->initializeError.empty()) throw std::runtime_error(camera->initializeError);
    // Reached only after every check has passed, so a failed call leaves an earlier successful
    // initialization in force.
    deviceId_ = settings.VideoDeviceId;
    initialized_ = true;
}

std::vector<VideoEncodingProperties> MediaCapture::GetAvailableMediaStreamProperties(MediaStreamType) const {
    if (!initialized_) throw std::logic_error("The capture object is not initialized.");
    auto camera = VideoCaptureDevices::Find(deviceId_);
    if (!camera) throw std::runtime_error("The video capture device is not available.");
    if (!camera->streamPropertiesError.empty()) throw std::runtime_error(camera->streamPropertiesError);
    std::vector<VideoEncodingProperties> out;
    for (const auto& s : camera->previewSizes) out.push_back({s.width, s.height});
    return out;
}

}  // namespace Velmo::Platform::WinRT
