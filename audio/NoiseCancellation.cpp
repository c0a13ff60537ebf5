// Microphones: their noise cancellation and multi-voice switches, preset modes and the change event.
#include "audio/AudioModule.h"
#include "audio/ModuleSupport.h"

namespace QX::AudioControl {

using Detail::OrEmpty;

namespace {

// Lists the microphones with their noise cancellation state, switches that state, and announces
// changes to it. The device list is fetched from the core on each use rather than kept. Listing
// also subscribes each microphone, and the change handler then turns its property changes into an
// event.
Rtk::DeviceList CaptureDevices() { return Rtk::RAudioCore::Current()->MMPlatform()->CaptureDeviceList(); }

// The first capture device whose id equals deviceId exactly (none: nothing).
template <class Set>
void SetOnFirstMatch(const Text& deviceId, Set&& set) {
    // Stops at the first match, so a duplicate id further on is left untouched.
    for (const auto& device : CaptureDevices())
        if (device->sEndpointId() == deviceId) return set(*device->RtkCaptureBssEffect());
}

}  // namespace

JSValue AudioModule::GetNoiseCancellationList() {
    JSValue entries = JSValue::array();
    for (const auto& device : CaptureDevices()) {
        {
            std::lock_guard lock(mutex_);
            // The lock covers the subscription alone and is released before the device's
            // properties are read.
            SubscribeMicrophoneLocked(device);
        }
        auto bss = device->RtkCaptureBssEffect();
        entries.push_back(JSValue{{"name", OrEmpty(device->Name())},
                                  {"swdMMDevApiId", OrEmpty(device->SwdMMDevApiId())},
                                  {"isIntMic", device->IsIntMic()},
                                  {"isVoipRawMode", device->IsVoipRawMode()},
                                  {"sEndpointId", OrEmpty(device->sEndpointId())},
                                  {"isGen4Supported", bss->IsSupportGen4()},
                                  {"isSupported", bss->IsSupport()},
                                  {"isPowerOn", bss->IsPowerOn()},
                                  {"isMultiVoice", bss->MultiVoice()},
                                  {"isMultiVoiceVisible", bss->MultiVoiceVisible()},
                                  {"isNcVisible", device->RtkCaptureEffect()->RtkNoiseSuppressionVisible()}});
    }
    return JSValue{{"MicrophoneNoiseCancellationList", std::move(entries)}};
}

// An unknown id writes nothing and still returns true, so the result does not prove that a
// microphone was switched; SetMultiVoice behaves the same way.
JSValue AudioModule::SetPowerOn(Text deviceId, bool value) {
    SetOnFirstMatch(deviceId, [&](Rtk::RRtkCaptureBssApoEffect& bss) { bss.IsPowerOn(value); });
    return true;
}

JSValue AudioModule::SetMultiVoice(Text deviceId, bool value) {
    SetOnFirstMatch(deviceId, [&](Rtk::RRtkCaptureBssApoEffect& bss) { bss.MultiVoice(value); });
    return true;
}

JSValue AudioModule::SetAudioPreset(Text deviceId, std::int32_t preset) {
    // Finds the device through CaptureDevice rather than by searching the fresh list as the two
    // switches above do.
    CaptureDevice(deviceId)->RtkCapturePresetApoEffect()->PresetMode(preset);
    return true;
}

JSValue AudioModule::IsSupportBssGen4() { return Rtk::RAudioCore::Current()->Skin()->IsSupportBssGen4(); }

void AudioModule::MicrophoneNoiseCancellationChangeHandler(const std::string& propertyName, const DevicePtr& device) {
    // Other properties raise no event, not even a change of the multi-voice visibility that the
    // payload carries.
    if (propertyName != "IsPowerOn" && propertyName != "MultiVoice") return;
    auto bss = device->RtkCaptureBssEffect();
    // The id here is the SwdMMDevApiId, not the sEndpointId that SetPowerOn and SetMultiVoice
    // match, so a receiver has to pair it with swdMMDevApiId in the list.
    Microphone_Noise_Cancellation(JSValue{{"id", OrEmpty(device->SwdMMDevApiId())},
                                          {"isPowerOn", bss->IsPowerOn()},
                                          {"multiVoice", bss->MultiVoice()},
                                          {"isMultiVoiceVisible", bss->MultiVoiceVisible()}});
}

}  // namespace QX::AudioControl
