#pragma once
// Stand-in of the vendor's audio core: the endpoints with their volumes, mutes and default roles, the
// machine-wide platform values and the effect objects of each endpoint, simulated from the "audio"
// section of the machine profile (SimulatedAudio.h is the driver's side that changes them).
//
// Every member is thread-safe. A write applies at once under the core's lock; its change notification
// (only when the value changed) goes, in order, to the core's notifier thread, which calls the handlers
// outside the lock. No write waits for the delivery. An object whose simulated system was replaced
// (tests) fails every member with std::runtime_error.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Json.h"
#include "platform/winrt/TypedEvent.h"

namespace Velmo::Platform::Audio {

namespace Detail {
class AudioSystem;
enum class MemberKind { Bool, Float, Int, Text };
struct MemberSpec {
    std::string_view name;
    MemberKind kind;
};
}  // namespace Detail

namespace RtkAudioCore {

class RAudioDevice;
using Text = std::optional<std::string>;  // a text member; null when the core has none
using DeviceList = std::vector<std::shared_ptr<RAudioDevice>>;
// The notification of a changed member, with the member's name.
using PropertyChangedEvent = WinRT::TypedEvent<std::string>;

// Base of the core's objects: named members and one property-change notification.
class AudioObject : public std::enable_shared_from_this<AudioObject> {
public:
    virtual ~AudioObject() = default;
    AudioObject(const AudioObject&) = delete;
    AudioObject& operator=(const AudioObject&) = delete;

    PropertyChangedEvent& PropertyChanged() { return propertyChanged_; }

    // Made by the simulated system only.
    AudioObject(std::weak_ptr<Detail::AudioSystem> system, std::vector<Detail::MemberSpec> schema,
                std::string memberPrefix);

protected:
    std::shared_ptr<Detail::AudioSystem> System() const;  // throws when the system was replaced
    std::shared_ptr<RAudioDevice> OwnerDevice() const { return device_.lock(); }
    bool ReadBool(std::string_view member) const;
    float ReadFloat(std::string_view member) const;
    std::int32_t ReadInt(std::string_view member) const;
    Text ReadText(std::string_view member) const;
    void Write(std::string_view member, Json value);  // a write of the module's, recorded by the core

private:
    friend class Detail::AudioSystem;
    std::weak_ptr<Detail::AudioSystem> system_;
    std::vector<Detail::MemberSpec> schema_;
    std::string memberPrefix_;                         // "RtkRenderEffect." for an effect of a device
    std::weak_ptr<RAudioDevice> device_;               // the endpoint an effect belongs to (itself for a device)
    std::map<std::string, Json, std::less<>> values_;  // guarded by the system's lock
    PropertyChangedEvent propertyChanged_;
};

// Base of an endpoint's effect objects; AD is the endpoint that owns it.
class RApoEffectBase : public AudioObject {
public:
    std::shared_ptr<RAudioDevice> AD() const;

protected:
    using AudioObject::AudioObject;
};

class RRtkRenderApoEffect final : public RApoEffectBase {
public:
    using RApoEffectBase::RApoEffectBase;
    bool GlobalEQUIVisible() const { return ReadBool("GlobalEQUIVisible"); }
};

class RRtkCaptureBssApoEffect final : public RApoEffectBase {
public:
    using RApoEffectBase::RApoEffectBase;
};

class RRtkCaptureApoEffect final : public RApoEffectBase {
public:
    using RApoEffectBase::RApoEffectBase;
};

class RRtkCapturePresetApoEffect final : public RApoEffectBase {
public:
    using RApoEffectBase::RApoEffectBase;
};

class RRoomSetting final : public AudioObject {
public:
    using AudioObject::AudioObject;
};

class RSpeakerConfigure final : public RApoEffectBase {
public:
    using RApoEffectBase::RApoEffectBase;
    std::shared_ptr<RRoomSetting> RoomSetting() const { return roomSetting_; }

private:
    friend class Detail::AudioSystem;
    std::shared_ptr<RRoomSetting> roomSetting_;
};

// The information every endpoint carries.
class RAudioDeviceInformation : public AudioObject {
public:
    Text Name() const { return ReadText("Name"); }
    Text sEndpointId() const { return ReadText("sEndpointId"); }
    Text SwdMMDevApiId() const { return ReadText("SwdMMDevApiId"); }
    std::int32_t SupportChannelConfigureItemSelectedIndex() const {
        return ReadInt("SupportChannelConfigureItemSelectedIndex");
    }

protected:
    using AudioObject::AudioObject;
};

// One endpoint, render or capture.
class RAudioDevice final : public RAudioDeviceInformation {
public:
    using RAudioDeviceInformation::RAudioDeviceInformation;

    bool IsIntSpk() const { return ReadBool("IsIntSpk"); }
    bool IsIntMic() const { return ReadBool("IsIntMic"); }
    bool IsVoipRawMode() const { return ReadBool("IsVoipRawMode"); }
    bool IsPlugged() const { return ReadBool("IsPlugged"); }
    bool IsChannelConfigureEnabled() const { return ReadBool("IsChannelConfigureEnabled"); }
    bool IsDefaultDevice() const { return ReadBool("IsDefaultDevice"); }
    bool IsDefaultCommunicationDevice() const { return ReadBool("IsDefaultCommunicationDevice"); }
    float Volume() const { return ReadFloat("Volume"); }
    bool Mute() const { return ReadBool("Mute"); }

    // Setting true makes this endpoint the default (communication) device of its side, taking the role
    // from the endpoint that had it.
    void IsDefaultDevice(bool value) { Write("IsDefaultDevice", value); }
    void IsDefaultCommunicationDevice(bool value) { Write("IsDefaultCommunicationDevice", value); }
    void Volume(float value) { Write("Volume", static_cast<double>(value)); }
    void Mute(bool value) { Write("Mute", value); }

    std::shared_ptr<RRtkRenderApoEffect> RtkRenderEffect() const { return renderEffect_; }
    std::shared_ptr<RRtkCaptureBssApoEffect> RtkCaptureBssEffect() const { return captureBssEffect_; }
    std::shared_ptr<RRtkCaptureApoEffect> RtkCaptureEffect() const { return captureEffect_; }
    std::shared_ptr<RRtkCapturePresetApoEffect> RtkCapturePresetApoEffect() const { return capturePresetEffect_; }
    std::shared_ptr<RSpeakerConfigure> SpeakerConfigure() const { return speakerConfigure_; }

private:
    friend class Detail::AudioSystem;
    bool render_ = true;
    std::shared_ptr<RRtkRenderApoEffect> renderEffect_;
    std::shared_ptr<RRtkCaptureBssApoEffect> captureBssEffect_;
    std::shared_ptr<RRtkCaptureApoEffect> captureEffect_;
    std::shared_ptr<RRtkCapturePresetApoEffect> capturePresetEffect_;
    std::shared_ptr<RSpeakerConfigure> speakerConfigure_;
};

// Raises TriggerEventFunc when the device lists change.
class REventWarpper {
public:
    WinRT::TypedEvent<> TriggerEventFunc;
};

// The machine-wide values and the endpoint lists.
class RMMPlatform final : public AudioObject {
public:
    using AudioObject::AudioObject;

    // Snapshots, in the profile's order; the sorted lists order by Name (ordinal, stable; null first).
    DeviceList RenderDeviceList() const;
    DeviceList CaptureDeviceList() const;
    DeviceList SortedRenderDeviceList() const;
    DeviceList SortedCaptureDeviceList() const;
    DeviceList AudioDeviceList() const;  // render, then capture
    // Position of the default device in RenderDeviceList / CaptureDeviceList; -1 when there is none.
    std::int32_t DefaultRenderDeviceIndex() const;
    std::int32_t DefaultCaptureDeviceIndex() const;

    float MasterVolume() const { return ReadFloat("MasterVolume"); }
    float MasterVolumeRecording() const { return ReadFloat("MasterVolumeRecording"); }
    bool MasterMute() const { return ReadBool("MasterMute"); }
    bool MasterMuteRecording() const { return ReadBool("MasterMuteRecording"); }
    bool EnableSpeakerSwap() const { return ReadBool("EnableSpeakerSwap"); }
    bool GlobalRenderAinrEnable() const { return ReadBool("GlobalRenderAinrEnable"); }
    bool SupportSpeakerSwap() const { return ReadBool("SupportSpeakerSwap"); }
    void MasterVolume(float value) { Write("MasterVolume", static_cast<double>(value)); }
    void MasterVolumeRecording(float value) { Write("MasterVolumeRecording", static_cast<double>(value)); }
    void MasterMute(bool value) { Write("MasterMute", value); }
    void MasterMuteRecording(bool value) { Write("MasterMuteRecording", value); }
    void EnableSpeakerSwap(bool value) { Write("EnableSpeakerSwap", value); }
    void GlobalRenderAinrEnable(bool value) { Write("GlobalRenderAinrEnable", value); }

    REventWarpper& EventWarpper() { return eventWarpper_; }

private:
    REventWarpper eventWarpper_;
};

class RDriverInformation final : public AudioObject {
public:
    using AudioObject::AudioObject;
    Text DriverVersion() const { return ReadText("DriverVersion"); }
};

// The core. Init loads the simulated system (the machine profile is read the first time); ConnectToRpc
// is false when the profile has no "audio" section.
class RAudioCore {
public:
    static void Init();
    static bool ConnectToRpc();
    static std::shared_ptr<RAudioCore> Current();

    std::shared_ptr<RMMPlatform> MMPlatform() const;
    std::shared_ptr<RDriverInformation> DriverInformation() const;

    explicit RAudioCore(std::shared_ptr<Detail::AudioSystem> system) : system_(std::move(system)) {}

private:
    std::shared_ptr<Detail::AudioSystem> system_;
};

}  // namespace RtkAudioCore
}  // namespace Velmo::Platform::Audio
