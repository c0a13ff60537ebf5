#pragma once
// Media capture on a video device, as far as the application uses it: initialise on a device, then list the
// sizes of its preview stream. A capture object holds its device until it is closed or destroyed.
#include <cstdint>
#include <string>
#include <vector>

namespace Velmo::Platform::WinRT {

enum class MediaStreamType { VideoPreview };

struct VideoEncodingProperties {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

struct MediaCaptureInitializationSettings {
    std::string VideoDeviceId;
};

class MediaCapture {
public:
    MediaCapture();
    ~MediaCapture();
    MediaCapture(const MediaCapture&) = delete;
    MediaCapture& operator=(const MediaCapture&) = delete;

    // Blocking; throws std::runtime_error when the device is missing, refused or fails to start.
    void Initialize(const MediaCaptureInitializationSettings& settings);
    // The stream's formats in the device's order; needs a successful Initialize.
    std::vector<VideoEncodingProperties> GetAvailableMediaStreamProperties(MediaStreamType type) const;
    // Releases the device; later calls do nothing.
    void Close();

private:
    bool closed_ = false;
    bool initialized_ = false;
    std::string deviceId_;
};

}  // namespace Velmo::Platform::WinRT
