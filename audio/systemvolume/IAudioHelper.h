#pragma once
// The master-volume module's helper: percentages on the JavaScript's side, the platform's scalar below.
namespace QX::AppFramework::Audio {

class IAudioHelper {
public:
    virtual ~IAudioHelper() = default;
    virtual void ChangeVolumeToLevel(float volume) = 0;  // percent
    virtual float GetCurrentVolume() = 0;                // percent
};

// The default helper: percent / 100 to the system volume control, its scalar * 100 back (in float).
class AudioHelperWrapper final : public IAudioHelper {
public:
    void ChangeVolumeToLevel(float volume) override;
    float GetCurrentVolume() override;
};

}  // namespace QX::AppFramework::Audio
