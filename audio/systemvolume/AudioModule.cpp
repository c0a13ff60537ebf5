/*
 * Offers JavaScript a read and a write of the system volume and passes both to the helper in
 * _audioProxy. Initialize has to run before either call, unless the constructor was given a
 * helper.
 */
#include "audio/systemvolume/AudioModule.h"

#include <stdexcept>

namespace QX::AppFramework::Audio {

void AudioModule::Register(Common::ModuleBuilder<AudioModule>& m) {
    m.SetDefaults({.runsOn = Common::RunsOn::JavaScriptThread, .arguments = Common::ArgumentReading::Lenient});
    m.Initializer(&AudioModule::Initialize);
    m.Promise("getDeviceVolume", &AudioModule::GetDeviceVolume, "AudioModule.GetDeviceVolume error");
    m.Promise("setDeviceVolume", &AudioModule::SetDeviceVolume, "AudioModule.SetDeviceVolume error");
}

void AudioModule::Initialize(const ::Velmo::Platform::React::ReactContext&) {
    // A helper from the constructor or from an earlier call stays in place.
    if (!_audioProxy) _audioProxy = std::make_shared<AudioHelperWrapper>();
}

IAudioHelper& AudioModule::Helper() const {
    if (!_audioProxy) throw std::logic_error("The audio module has not been initialized.");
    return *_audioProxy;
}

double AudioModule::GetDeviceVolume() { return static_cast<double>(Helper().GetCurrentVolume()); }

bool AudioModule::SetDeviceVolume(float volume) {
    Helper().ChangeVolumeToLevel(volume);
    // The promise resolves with false after a successful write too, so the result says nothing
    // about the outcome.
    return false;
}

std::shared_ptr<::Velmo::Platform::React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<AudioModule>("QX.AppFramework.Audio.ReactPackageProvider");
}

}  // namespace QX::AppFramework::Audio
