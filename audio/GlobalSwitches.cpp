// The machine-wide switches of the audio driver: multi-stream playback, global speaker noise removal and
// the speaker swap. Each call reads or writes the core afresh.
#include "audio/AudioModule.h"

namespace QX::AudioControl {

namespace {
std::shared_ptr<Rtk::RMMPlatform> Platform() { return Rtk::RAudioCore::Current()->MMPlatform(); }
}  // namespace

JSValue AudioModule::GetMultiStreamEnabled() {
    return Rtk::RAudioCore::Current()->DriverInformation()->CombinedMultiStreamEnable();
}

JSValue AudioModule::SetMultiStreamEnabled(bool value) {
    Rtk::RAudioCore::Current()->DriverInformation()->CombinedMultiStreamEnable(value);
    return true;
}

JSValue AudioModule::GlobalRenderAinrEnable() { return Platform()->GlobalRenderAinrEnable(); }

JSValue AudioModule::SetGlobalRenderAinrEnable(bool value) {
    Platform()->GlobalRenderAinrEnable(value);
    return true;
}

JSValue AudioModule::SupportSpeakerSwap() { return Platform()->SupportSpeakerSwap(); }

JSValue AudioModule::GetEnableSpeakerSwap() { return Platform()->EnableSpeakerSwap(); }

JSValue AudioModule::EnableSpeakerSwap(bool value) {
    // Written whether the machine supports the swap or not; the driver decides.
    Platform()->EnableSpeakerSwap(value);
    return true;
}

}  // namespace QX::AudioControl
