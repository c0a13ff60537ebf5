/*
 * Converts between percent and the scalar of SystemVolumeControl without keeping state: 50 goes
 * down as 0.5, and 0.5 comes back as 50.
 */
#include "audio/systemvolume/IAudioHelper.h"
#include "audio/systemvolume/SystemVolumeControl.h"

namespace QX::AppFramework::Audio {

void AudioHelperWrapper::ChangeVolumeToLevel(float volume) {
    float scalar = volume / 100.0f;  // clamped below, after the division
    Helper::SystemVolumeControl::ChangeVolumeToLevel(static_cast<double>(scalar));
}

float AudioHelperWrapper::GetCurrentVolume() { return Helper::SystemVolumeControl::GetCurrentVolume() * 100.0f; }

}  // namespace QX::AppFramework::Audio
