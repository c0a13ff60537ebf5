#pragma once
// Stand-in of the vendor's audio core: the endpoints with their volumes, mutes and default roles, the
// machine-wide platform values and the effect objects of each endpoint, simulated from the "audio"
// section of the machine profile (SimulatedAudio.h is the driver's side that changes them).
//
// Every member is thread-safe. A write applies at once under the core's lock; its change notification
// (only when the value changed) goes, in order, to the core's notifier thread, which calls the handlers
// outside the lock. No write waits for the delivery. An object whose simulated system was replaced
// (tests) fails every member with std::runtime_error.
#include <array>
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
class Editor;
enum class MemberKind { Bool, Float, Double, Int, Text, TextList, IntList };
struct MemberSchema {
    std::string_view name;
    MemberKind kind;
};
}  // namespace Detail

namespace RtkAudioCore {
class RAudioDevice;
}

using Text = std::optional<std::string>;  // a text member; null when the component has none
// The notification of a changed member, with the member's name.
using PropertyChangedEvent = WinRT::TypedEvent<std::string>;

// Base of the simulated components' objects: named members and one property-change notification.
class AudioObject : public std::enable_shared_from_this<AudioObject> {
public:
    virtual ~AudioObject() = default;
    AudioObject(const AudioObject&) = delete;
    AudioObject& operator=(const AudioObject&) = delete;

    PropertyChangedEvent& PropertyChanged() { return propertyChanged_; }

    // Made by the simulated system only.
    AudioObject(std::weak_ptr<Detail::AudioSystem> system, std::vector<Detail::MemberSchema> schema,
                std::string memberPrefix);

protected:
    std::shared_ptr<Detail::AudioSystem> System() const;  // throws when the system was replaced
    std::shared_ptr<RtkAudioCore::RAudioDevice> OwnerDevice() const { return device_.lock(); }
    bool ReadBool(std::string_view member) const;
    float ReadFloat(std::string_view member) const;
    double ReadDouble(std::string_view member) const;
    std::int32_t ReadInt(std::string_view member) const;
    Text ReadText(std::string_view member) const;
    std::vector<Text> ReadTextList(std::string_view member) const;
    std::vector<std::int32_t> ReadIntList(std::string_view member) const;
    void Write(std::string_view member, Json value);  // a write of the module's, recorded by the system
    // What the component itself does after a write of the module's (under the system's lock).
    virtual void OnWritten(Detail::Editor&, std::string_view /*member*/) {}

private:
    friend class Detail::AudioSystem;
    friend class Detail::Editor;
    std::weak_ptr<Detail::AudioSystem> system_;
    std::vector<Detail::MemberSchema> schema_;
    std::string memberPrefix_;                          // "RtkRenderEffect." for an effect of a device
    std::weak_ptr<RtkAudioCore::RAudioDevice> device_;  // the endpoint an effect belongs to (itself for a device)
    std::map<std::string, Json, std::less<>> values_;   // guarded by the system's lock
    std::map<std::string, Json, std::less<>> initial_;  // the profile's values, for RestoreSettings
    PropertyChangedEvent propertyChanged_;
};

namespace RtkAudioCore {

using Audio::AudioObject;
using Audio::PropertyChangedEvent;
using Audio::Text;
using DeviceList = std::vector<std::shared_ptr<RAudioDevice>>;

// eEqPresets: the built-in equalizer items; eEqPresetUserDefine shares the count's value.
enum class eEqPresets : std::int32_t {
    eEqPresetNone = 0,
    eEqPresetPop = 1,
    eEqPresetLive = 2,
    eEqPresetClub = 3,
    eEqPresetRock = 4,
    eEqPresetBass = 5,
    eEqPresetTreble = 6,
    eEqPresetVocal = 7,
    eEqPresetPowerful = 8,
    eEqPresetDance = 9,
    eEqPresetSoft = 10,
    eEqPresetParty = 11,
    eEqPresetClassical = 12,
    eEqPresetJazz = 13,
    eEqPresetCount = 14,
    eEqPresetUserDefine = 14,
};

enum class eMicPresetMode : std::int32_t {
    eMicPreset_DisableAll = 0,
    eMicPreset_VoiceRecording = 1,
    eMicPreset_VoiceRecognitionWide = 2,
    eMicPreset_VoiceRecognitionNarrow = 3,
    eMicPresetCnt = 3,
};

enum class eSpeakerKind : std::int32_t {
    eSpeakerFrontLeft = 0,
    eSpeakerFrontRight = 1,
    eSpeakerCenter = 2,
    eSpeakerSubwoofer = 3,
    eSpeakerRearLeft = 4,
    eSpeakerRearRight = 5,
    eSpeakerSideLeft = 6,
    eSpeakerSideRight = 7,
    eSpeakerNone = 8,
};

enum class eRoomScaleUnit : std::int32_t { eRoomScaleUnitFeet = 0, eRoomScaleUnitMeter = 1 };

// Base of an endpoint's effect objects; AD is the endpoint that owns it.
class RApoEffectBase : public AudioObject {
public:
    std::shared_ptr<RAudioDevice> AD() const;

protected:
    using AudioObject::AudioObject;
};

// One equalizer item: the 14 built-in ones, then the user's (a user item without a name is not saved yet).
struct EqItem {
    Text name;
    std::array<double, 10> gains{};
    bool builtIn = false;
};

// The render effect: the global equalizer of ten bands and its items. The current item is the one at
// position EqPreset of EqPresetItems. Built-in items can only be duplicated. Writing a band (or
// SetLowestEQ) makes an unsaved user item of the bands (reusing the one unsaved item when there is one);
// SaveCurrentEqItem names it, after which it can be renamed, duplicated and deleted; DupeCurrentEqItem
// copies the current item into the unsaved one; DeleteCurrentEqItem removes a saved user item and selects
// item 0. Writing EqPreset selects that item and loads its gains; another value is kept as it is.
class RRtkRenderApoEffect final : public RApoEffectBase {
public:
    using RApoEffectBase::RApoEffectBase;
    bool GlobalEQUIVisible() const { return ReadBool("GlobalEQUIVisible"); }
    // The members EqGain0 to EqGain9 by band number; another band throws std::out_of_range.
    float EqGain(std::int32_t band) const;
    void EqGain(std::int32_t band, float gain);
    std::int32_t EqMinValue() const { return ReadInt("EqMinValue"); }
    std::int32_t EqMaxValue() const { return ReadInt("EqMaxValue"); }
    std::int32_t EqPreset() const { return ReadInt("EqPreset"); }
    void EqPreset(std::int32_t preset) { Write("EqPreset", preset); }
    std::vector<Text> EqPresetItems() const { return ReadTextList("EqPresetItems"); }
    bool IsCurrentEqItemSavable() const { return ReadBool("IsCurrentEqItemSavable"); }
    bool IsCurrentEqItemDupable() const { return ReadBool("IsCurrentEqItemDupable"); }
    bool IsCurrentEqItemDeletable() const { return ReadBool("IsCurrentEqItemDeletable"); }
    // 0 when the unsaved item was named; 1 (nothing done) otherwise.
    std::int32_t SaveCurrentEqItem(const Text& name, bool flag);
    bool RenameCurrentEqItem(const Text& name);
    void DeleteCurrentEqItem();
    bool DupeCurrentEqItem();
    void SetLowestEQ();  // every band to EqMinValue

private:
    friend class Detail::AudioSystem;
    void OnWritten(Detail::Editor& e, std::string_view member) override;
    void BandsChanged(Detail::Editor& e);
    void Refresh(Detail::Editor& e);
    EqItem* Current(Detail::Editor& e);
    std::vector<EqItem> items_;  // guarded by the system's lock
};

// Microphone noise cancellation of a capture endpoint.
class RRtkCaptureBssApoEffect final : public RApoEffectBase {
public:
    using RApoEffectBase::RApoEffectBase;
    bool IsSupport() const { return ReadBool("IsSupport"); }
    bool IsSupportGen4() const { return ReadBool("IsSupportGen4"); }
    bool IsPowerOn() const { return ReadBool("IsPowerOn"); }
    void IsPowerOn(bool value) { Write("IsPowerOn", value); }
    bool MultiVoice() const { return ReadBool("MultiVoice"); }
    void MultiVoice(bool value) { Write("MultiVoice", value); }
    bool MultiVoiceVisible() const { return ReadBool("MultiVoiceVisible"); }
};

class RRtkCaptureApoEffect final : public RApoEffectBase {
public:
    using RApoEffectBase::RApoEffectBase;
    bool RtkNoiseSuppressionVisible() const { return ReadBool("RtkNoiseSuppressionVisible"); }
};

class RRtkCapturePresetApoEffect final : public RApoEffectBase {
public:
    using RApoEffectBase::RApoEffectBase;
    std::int32_t PresetMode() const { return ReadInt("PresetMode"); }
    void PresetMode(std::int32_t mode) { Write("PresetMode", mode); }
};

// Room correction of a speaker configuration: distances of speakers 0 to 7 but the subwoofer (3), trims
// of speakers 0 to 7, as texts.
class RRoomSetting final : public AudioObject {
public:
    using AudioObject::AudioObject;
    bool RoomCorrectionEnable() const { return ReadBool("RoomCorrectionEnable"); }
    void RoomCorrectionEnable(bool value) { Write("RoomCorrectionEnable", value); }
    bool IsScaleUnitMeter() const { return ReadBool("IsScaleUnitMeter"); }
    // SpkDistance<speaker>; speaker 3 and numbers outside 0 to 7 throw std::out_of_range.
    Text SpkDistance(std::int32_t speaker) const;
    void SpkDistance(std::int32_t speaker, const Text& distance);
    // SpkTrim<speaker>; numbers outside 0 to 7 throw std::out_of_range.
    Text SpkTrim(std::int32_t speaker) const;
    // Writes SpkTrim<speaker> as the trim's decimal text, for speakers 0 to 7; any other speaker: nothing.
    void AdjustSpeakerTrim(std::int32_t speaker, std::int32_t trim);
};

class RSpeakerConfigure final : public RApoEffectBase {
public:
    using RApoEffectBase::RApoEffectBase;
    std::shared_ptr<RRoomSetting> RoomSetting() const { return roomSetting_; }

    bool FullRangeSpeakerVisible() const { return ReadBool("FullRangeSpeakerVisible"); }
    bool FullRangeFrontSpeakerVisible() const { return ReadBool("FullRangeFrontSpeakerVisible"); }
    bool FullRangeFrontSpeakerEnable() const { return ReadBool("FullRangeFrontSpeakerEnable"); }
    void FullRangeFrontSpeakerEnable(bool v) { Write("FullRangeFrontSpeakerEnable", v); }
    bool FullRangeSurroundSpeakerVisible() const { return ReadBool("FullRangeSurroundSpeakerVisible"); }
    bool FullRangeSurroundSpeakerEnable() const { return ReadBool("FullRangeSurroundSpeakerEnable"); }
    void FullRangeSurroundSpeakerEnable(bool v) { Write("FullRangeSurroundSpeakerEnable", v); }
    bool OptionCenterSpeakerVisible() const { return ReadBool("OptionCenterSpeakerVisible"); }
    bool OptionCenterSpeakerEnable() const { return ReadBool("OptionCenterSpeakerEnable"); }
    void OptionCenterSpeakerEnable(bool v) { Write("OptionCenterSpeakerEnable", v); }
    bool OptionRearSpeakerVisible() const { return ReadBool("OptionRearSpeakerVisible"); }
    bool OptionRearSpeakerEnable() const { return ReadBool("OptionRearSpeakerEnable"); }
    void OptionRearSpeakerEnable(bool v) { Write("OptionRearSpeakerEnable", v); }
    bool OptionSideSpeakerVisible() const { return ReadBool("OptionSideSpeakerVisible"); }
    bool OptionSideSpeakerEnable() const { return ReadBool("OptionSideSpeakerEnable"); }
    void OptionSideSpeakerEnable(bool v) { Write("OptionSideSpeakerEnable", v); }
    bool OptionSubwooferSpeakerVisible() const { return ReadBool("OptionSubwooferSpeakerVisible"); }
    bool OptionSubwooferSpeakerEnable() const { return ReadBool("OptionSubwooferSpeakerEnable"); }
    void OptionSubwooferSpeakerEnable(bool v) { Write("OptionSubwooferSpeakerEnable", v); }
    bool RoomCorrectionVisible() const { return ReadBool("RoomCorrectionVisible"); }
    std::int32_t PlayingSpeaker() const { return ReadInt("PlayingSpeaker"); }

private:
    friend class Detail::AudioSystem;
    std::shared_ptr<RRoomSetting> roomSetting_;
};

// One channel layout an endpoint supports.
struct RSupportChannelConfigureItem {
    std::int32_t nChannels = 0;
};

// The information every endpoint carries.
class RAudioDeviceInformation : public AudioObject {
public:
    Text Name() const { return ReadText("Name"); }
    Text sEndpointId() const { return ReadText("sEndpointId"); }
    Text SwdMMDevApiId() const { return ReadText("SwdMMDevApiId"); }
    std::vector<RSupportChannelConfigureItem> SupportChannelConfigureItemList() const;
    std::int32_t SupportChannelConfigureItemSelectedIndex() const {
        return ReadInt("SupportChannelConfigureItemSelectedIndex");
    }
    void SupportChannelConfigureItemSelectedIndex(std::int32_t index) {
        Write("SupportChannelConfigureItemSelectedIndex", index);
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
    bool CombinedMultiStreamEnable() const { return ReadBool("CombinedMultiStreamEnable"); }
    void CombinedMultiStreamEnable(bool value) { Write("CombinedMultiStreamEnable", value); }
};

// The machine's traits as the driver's skin reports them.
class RSkin final : public AudioObject {
public:
    using AudioObject::AudioObject;
    bool IsQxConsumerDt() const { return ReadBool("IsQxConsumerDt"); }
    bool IsSupportBssGen4() const { return ReadBool("IsSupportBssGen4"); }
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
    std::shared_ptr<RSkin> Skin() const;

    // Windows' pages (recorded as calls of "Core"; nothing opens here).
    void LaunchVolumeMixerPage();
    void LaunchPropertyPage();
    // Every endpoint's speaker configuration and room setting back to the profile's values.
    void RestoreSettings();

    explicit RAudioCore(std::shared_ptr<Detail::AudioSystem> system) : system_(std::move(system)) {}

private:
    std::shared_ptr<Detail::AudioSystem> system_;
};

}  // namespace RtkAudioCore
}  // namespace Velmo::Platform::Audio
