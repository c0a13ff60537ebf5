/*
 * Turns the asynchronous activation of the default render endpoint into a blocking call and uses
 * the interface for one read or write. A missing interface, a failed result and a std::exception
 * all end the same way: a read gives 0, a write returns silently.
 */
#include "audio/systemvolume/SystemVolumeControl.h"

#include <exception>

namespace QX::AppFramework::Audio::Helper {

std::shared_ptr<CoreAudio::IAudioEndpointVolume> SystemVolumeControl::GetAudioEndpointVolumeInterface() {
    auto id = CoreAudio::MediaDevice::GetDefaultAudioRenderId(CoreAudio::AudioDeviceRole::Default);
    auto handler = std::make_shared<ActivateAudioInterfaceCompletionHandler<CoreAudio::IAudioEndpointVolume>>();
    handler->StartTimeout(::Velmo::Platform::Clock::Current(), ActivationTimeout);
    std::shared_ptr<CoreAudio::IActivateAudioInterfaceAsyncOperation> operation;
    // A refused start returns at once; no completion need follow it, and waiting could last the
    // full time-out.
    if (CoreAudio::FAILED(CoreAudio::ActivateAudioInterfaceAsync(id, CoreAudio::IAudioEndpointVolume::IID, nullptr,
                                                                 handler, &operation)))
        return nullptr;
    return handler->Wait();
}

float SystemVolumeControl::GetCurrentVolume() {
    try {
        auto volume = GetAudioEndpointVolumeInterface();
        if (!volume) return 0.0f;
        float level = 0.0f;
        if (CoreAudio::FAILED(volume->GetMasterVolumeLevelScalar(&level))) return 0.0f;
        return level;
    } catch (const std::exception&) {
        return 0.0f;
    }
}

void SystemVolumeControl::ChangeVolumeToLevel(double level) {
    // A request of 150 percent arrives as 1.5 and is set as 1.0.
    if (level > 1.0) level = 1.0;
    if (level < 0.0) level = 0.0;
    try {
        auto volume = GetAudioEndpointVolumeInterface();
        if (!volume) return;
        // Unmuting comes first, also for level 0; if it fails, the level stays as it was.
        if (CoreAudio::FAILED(volume->SetMute(0, &CoreAudio::GUID_NULL))) return;
        volume->SetMasterVolumeLevelScalar(static_cast<float>(level), &CoreAudio::GUID_NULL);
    } catch (const std::exception&) {
        // Ends the call without a report; the caller resolves as usual.
    }
}

}  // namespace QX::AppFramework::Audio::Helper
