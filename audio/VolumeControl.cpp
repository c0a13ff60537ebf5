// Endpoint and master volumes and mutes, the default devices, Windows' sound pages and the driver version.
#include <fmt/format.h>

#include <stdexcept>

#include "audio/AudioModule.h"
#include "audio/ModuleSupport.h"
#include "framework/common/ReactModuleTools.h"
#include "platform/core/Text.h"

namespace QX::AudioControl {

using AppFramework::Common::ReactModuleTools;
using Detail::OrEmpty;

namespace {

bool InVolumeRange(float volume) { return volume >= 0.0f && volume <= 100.0f; }  // false for NaN

// The platform is asked from the current core on each call and not kept by the module. A method
// that needs several reads holds the result in a local, so they all go to one platform object.
std::shared_ptr<Rtk::RMMPlatform> Platform() { return Rtk::RAudioCore::Current()->MMPlatform(); }

// The element at `position` of a device list, or the failure that names the position.
const DevicePtr& At(const Rtk::DeviceList& list, std::int32_t position) {
    // The sign is tested first, so the cast only sees numbers from 0 up. An index of -1, reported
    // when no device is the default, fails here, and so does every position in an empty list.
    if (position < 0 || static_cast<std::size_t>(position) >= list.size())
        throw std::out_of_range(fmt::format("Position {0} is outside the device list.", position));
    // The reference points into `list`, so callers use it within the same expression, where even a
    // list returned by value is still alive.
    return list[static_cast<std::size_t>(position)];
}

// The two member pointers choose between the playback and the recording pair, so both directions
// share one range check and one write order.
void SetMaster(float volume, void (Rtk::RMMPlatform::*setVolume)(float), void (Rtk::RMMPlatform::*setMute)(bool)) {
    if (!InVolumeRange(volume))
        throw std::out_of_range(
            fmt::format("Volume {0} is out of range 0 to 100.", ::Velmo::Platform::Text::Double(volume)));
    // The volume goes first and the mute second, the reverse of the per-device setters. A volume
    // of 0 also mutes; 40 writes 40 and then false, which lifts an earlier mute.
    auto platform = Platform();
    ((*platform).*setVolume)(volume);
    ((*platform).*setMute)(volume == 0.0f);
}

// `index` has to count in the same list that is passed in; the platform's default indexes belong
// to the plain lists, not the sorted ones.
std::string DefaultId(const Rtk::DeviceList& list, std::int32_t index) {
    return OrEmpty(At(list, index)->SwdMMDevApiId());
}

}  // namespace

JSValue AudioModule::GetRenderDeviceVolume(Text deviceId) {
    return static_cast<double>(RenderDevice(deviceId)->Volume());
}

void AudioModule::SetRenderDeviceVolume(Text deviceId, float volume, React::ReactPromise<bool> promise) {
    // The range is checked before the device is looked up, so a bad volume is reported even for an
    // unknown id and leaves the mute untouched. An unknown id throws from the lookup instead and
    // gets the method's usual prefix.
    if (!InVolumeRange(volume)) {
        // A failure without a message of its own, under a prefix of its own.
        return ReactModuleTools::Reject("AudioControl - Cannot set volume for device: ", std::runtime_error(""),
                                        promise);
    }
    auto device = RenderDevice(deviceId);
    device->Mute(volume == 0.0f);
    device->Volume(volume);
    promise.Resolve(true);
}

JSValue AudioModule::GetCaptureDeviceVolume() {
    DevicePtr device;
    {
        // Only the pointer is copied under the lock; the volume is read from the copy afterwards,
        // so the device call does not run with mutex_ held.
        std::lock_guard lock(mutex_);
        device = currentCaptureDevice;
    }
    // Empty before Init, and again when a list change leaves no default capture device.
    if (!device) throw std::runtime_error("There is no current capture device.");
    return static_cast<double>(device->Volume());
}

void AudioModule::SetCaptureDeviceVolume(Text deviceId, float volume, React::ReactPromise<bool> promise) {
    if (!InVolumeRange(volume)) {
        // Here the volume and the id are part of the prefix, as in "Cannot set volume: 100.5 for
        // device: c-mic: ".
        return ReactModuleTools::Reject(fmt::format("Cannot set volume: {0} for device: {1}",
                                                    ::Velmo::Platform::Text::Double(volume), OrEmpty(deviceId)),
                                        std::runtime_error(""), promise);
    }
    auto device = CaptureDevice(deviceId);
    device->Mute(volume == 0.0f);
    device->Volume(volume);
    promise.Resolve(true);
}

JSValue AudioModule::SetRenderDeviceMuteStatus(Text deviceId, bool value) {
    RenderDevice(deviceId)->Mute(value);
    return true;
}

JSValue AudioModule::SetCaptureDeviceMuteStatus(Text deviceId, bool value) {
    CaptureDevice(deviceId)->Mute(value);
    return true;
}

JSValue AudioModule::SetMasterVolumeRender(float val) {
    // The names are overloaded as getter and setter; SetMaster's parameter types select the ones
    // that take a value.
    SetMaster(val, &Rtk::RMMPlatform::MasterVolume, &Rtk::RMMPlatform::MasterMute);
    return true;
}

JSValue AudioModule::SetMasterVolumeCapture(float val) {
    SetMaster(val, &Rtk::RMMPlatform::MasterVolumeRecording, &Rtk::RMMPlatform::MasterMuteRecording);
    return true;
}

JSValue AudioModule::GetMasterVolumeRender() { return static_cast<double>(Platform()->MasterVolume()); }
JSValue AudioModule::GetMasterVolumeCapture() { return static_cast<double>(Platform()->MasterVolumeRecording()); }
JSValue AudioModule::GetMasterMuteRenderStatus() { return Platform()->MasterMute(); }
JSValue AudioModule::GetMasterMuteCaptureStatus() { return Platform()->MasterMuteRecording(); }

JSValue AudioModule::SetMasterMuteRenderStatus(bool value) {
    Platform()->MasterMute(value);
    return true;
}

JSValue AudioModule::SetMasterMuteCaptureStatus(bool value) {
    Platform()->MasterMuteRecording(value);
    return true;
}

JSValue AudioModule::GetDefaultDeviceRender() {
    auto platform = Platform();
    return DefaultId(platform->RenderDeviceList(), platform->DefaultRenderDeviceIndex());
}

JSValue AudioModule::GetDefaultDeviceCapture() {
    auto platform = Platform();
    return DefaultId(platform->CaptureDeviceList(), platform->DefaultCaptureDeviceIndex());
}

JSValue AudioModule::SetDefaultDeviceRender(std::int32_t index) {
    auto platform = Platform();
    // `index` counts in the sorted list, unlike the index used by GetDefaultDeviceRender. A bad
    // one throws in this first At, before either flag is written.
    At(platform->SortedRenderDeviceList(), index)->IsDefaultDevice(true);
    At(platform->SortedRenderDeviceList(), index)->IsDefaultCommunicationDevice(true);
    return true;
}

JSValue AudioModule::SetDefaultDeviceCapture(std::int32_t index) {
    auto platform = Platform();
    At(platform->SortedCaptureDeviceList(), index)->IsDefaultDevice(true);
    At(platform->SortedCaptureDeviceList(), index)->IsDefaultCommunicationDevice(true);
    return true;
}

JSValue AudioModule::GetVolumeMixerPage() {
    Rtk::RAudioCore::Current()->LaunchVolumeMixerPage();
    return true;
}

JSValue AudioModule::GetAudioPropertyPage() {
    Rtk::RAudioCore::Current()->LaunchPropertyPage();
    return true;
}

JSValue AudioModule::GetDriverVersion() {
    // A driver without a version yields an empty string, so the caller gets text either way.
    return OrEmpty(Rtk::RAudioCore::Current()->DriverInformation()->DriverVersion());
}

}  // namespace QX::AudioControl
