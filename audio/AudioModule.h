#pragma once
// The audio control module "AudioControlModule": the machine's audio endpoints with their volumes, mutes
// and default roles, speaker configuration, equalizer and presets, microphone noise cancellation, the
// sound-effects engine, DTS processing, the global switches, and the change events, over the vendor's
// audio components.
//
// Every method is a promise method. Most post their work to the UI dispatcher and settle there; four do
// their work on the JavaScript thread (Register lists which). The components' change notifications arrive
// on the components' own threads, where the handlers below turn them into events.
//
// Threads: every field of the module is guarded by mutex_. Handlers take it for their reads and writes and
// emit their events after releasing it; nothing holds it while posting or waiting. The components' objects
// are thread-safe themselves.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/ModuleSupport.h"
#include "framework/common/ModuleBuilder.h"
#include "platform/audio/DTSApo4xWinRTComponent.h"
#include "platform/audio/RtkAudioCore.h"
#include "platform/audio/SECOMNUW.h"
#include "platform/react/ReactContext.h"
#include "platform/winrt/TypedEvent.h"

namespace QX::AudioControl {

namespace React = ::Velmo::Platform::React;
namespace Rtk = ::Velmo::Platform::Audio::RtkAudioCore;
namespace DTS = ::Velmo::Platform::Audio::DTSApo4xWinRTComponent;
using React::JSValue;
using Text = std::optional<std::string>;  // a text argument or value; null when absent
using DevicePtr = std::shared_ptr<Rtk::RAudioDevice>;

namespace SECOMNUW = ::Velmo::Platform::Audio::SECOMNUW;
using ViewModelPtr = std::shared_ptr<SECOMNUW::ViewModel>;

class AudioModule : public std::enable_shared_from_this<AudioModule> {
public:
    static constexpr std::string_view ModuleName = "AudioControlModule";
    using EventSlot = AppFramework::Common::EventSlot<JSValue>;

    AudioModule();
    static void Register(AppFramework::Common::ModuleBuilder<AudioModule>& m);
    void Initialize(const React::ReactContext& context);

    // Endpoints and their lists.
    bool Init();
    JSValue GetRenderList();
    JSValue GetCaptureList();
    JSValue GetDeviceList();

    // Volumes, mutes and default devices.
    JSValue GetRenderDeviceVolume(Text deviceId);
    void SetRenderDeviceVolume(Text deviceId, float volume, React::ReactPromise<bool> promise);
    JSValue GetCaptureDeviceVolume();
    void SetCaptureDeviceVolume(Text deviceId, float volume, React::ReactPromise<bool> promise);
    JSValue SetRenderDeviceMuteStatus(Text deviceId, bool value);
    JSValue SetCaptureDeviceMuteStatus(Text deviceId, bool value);
    JSValue SetMasterVolumeRender(float val);
    JSValue GetMasterVolumeRender();
    JSValue SetMasterVolumeCapture(float val);
    JSValue GetMasterVolumeCapture();
    JSValue GetMasterMuteRenderStatus();
    JSValue GetMasterMuteCaptureStatus();
    JSValue SetMasterMuteRenderStatus(bool value);
    JSValue SetMasterMuteCaptureStatus(bool value);
    JSValue GetVolumeMixerPage();
    JSValue GetDriverVersion();
    JSValue GetAudioPropertyPage();
    JSValue GetDefaultDeviceRender();
    JSValue SetDefaultDeviceRender(std::int32_t index);
    JSValue GetDefaultDeviceCapture();
    JSValue SetDefaultDeviceCapture(std::int32_t index);

    // Microphone noise cancellation.
    JSValue GetNoiseCancellationList();
    JSValue SetMultiVoice(Text deviceId, bool value);
    JSValue SetPowerOn(Text deviceId, bool value);
    JSValue SetAudioPreset(Text deviceId, std::int32_t preset);
    JSValue IsSupportBssGen4();

    // Equalizer and presets.
    JSValue ShowEq(Text deviceId);
    JSValue SetEQ(Text deviceId, std::int32_t level, std::int32_t value);
    JSValue SetEQPreset(Text deviceId, std::int32_t preset);
    JSValue GetEQPresets(Text deviceId);
    JSValue GetSelectedPreset(Text deviceId);
    JSValue GetRenderPresetList(Text deviceId);
    JSValue AddNewPreset(Text deviceId);
    JSValue GetEQ(Text deviceId);
    JSValue GetEQMinMax(Text deviceId);
    JSValue GetPresetStatus(Text deviceId);
    JSValue DeleteEQPreset(Text deviceId);
    JSValue EditCurrentPreset(Text deviceId, Text newPreset);
    JSValue SaveEQPreset(Text deviceId, Text preset);
    JSValue DupeEQPreset(Text deviceId);

    // DTS processing.
    bool CloseDTSConnection();
    std::int32_t GetDTSOperationMode(Text deviceId);
    std::int32_t GetDTSEQ(std::int32_t level);
    bool SetDTSOperatingMode(std::int32_t mode);
    std::int32_t GetDTSBass();
    std::int32_t GetDTSTreble();
    std::int32_t GetDTSDialog();
    bool SetDTSBass(std::int32_t level);
    bool SetDTSTreble(std::int32_t level);
    bool SetDTSDialog(std::int32_t level);
    bool ToggleGEQ();
    std::int32_t GetGEQStatus();
    std::int32_t GetDTSStereoStatus();
    bool SetDTSStereoStatus(std::int32_t preferences);
    bool RestoreDefaultSpeakerConfigurationDTS();
    // Whether the endpoint supports DTS processing; never fails (isDefaultDevice is not used).
    bool DtsEnabled(const Text& deviceId, bool isDefaultDevice);

    // Sound-effects engine.
    JSValue InitSR();
    JSValue DisableSR();
    JSValue GetSRStatus();
    JSValue SetSRBass(std::int32_t level);
    JSValue SetSRTreble(std::int32_t level);
    JSValue SetSRClarity(std::int32_t level);
    JSValue SetSRPowerStatus(bool status);
    JSValue SetContentType(std::int32_t status);
    JSValue GetImmersiveAudioEnabled();
    JSValue GetImmersiveAudioStatus();
    JSValue ToggleImmersiveAudio(bool status);
    JSValue ToggleAudioPreset(bool status);
    JSValue GetCurrentAudioPreset();
    JSValue RestoreDefaultSpeakerConfigurationSE();

    // Speaker configuration.
    JSValue SetSpeakerTrim(Text deviceId, std::int32_t index, std::int32_t value);
    JSValue IsChannelConfigureEnabled();
    JSValue IsSpeakerConfigureSupported();
    JSValue RestoreDefaultSpeakerConfiguration();
    JSValue SpeakerConfigurationDeviceList();
    JSValue SetSpeakerEnable(Text deviceId, Text propertyName, bool value);
    JSValue SetSupportChannelConfigureItemSelectedIndex(Text deviceId, std::int32_t value);
    JSValue SetSpeakerDistance(Text deviceId, Text propertyName, Text value);

    // Global render switches.
    JSValue GetMultiStreamEnabled();
    JSValue SetMultiStreamEnabled(bool value);
    JSValue GlobalRenderAinrEnable();
    JSValue SetGlobalRenderAinrEnable(bool value);
    JSValue SupportSpeakerSwap();
    JSValue GetEnableSpeakerSwap();
    JSValue EnableSpeakerSwap(bool value);

    // The events, each with one payload.
    EventSlot Device_List_Changed;
    EventSlot Render_Master_Volume_Changed;
    EventSlot Capture_Master_Volume_Changed;
    EventSlot Render_Master_Mute_Changed;
    EventSlot Capture_Master_Mute_Changed;
    EventSlot Capture_SpeakerSwap_Enabled_Changed;
    EventSlot Global_Speaker_Noise_Removal_Changed;
    EventSlot Render_Device_Volume_Changed;
    EventSlot Render_Default_Device_Changed;
    EventSlot Speaker_ConfigList_Changed;
    EventSlot Capture_Device_Volume_Changed;
    EventSlot Capture_Default_Device_Changed;
    EventSlot Capture_Equalizer_Changed;
    EventSlot Capture_Advanced_Equalizer_Changed;
    EventSlot Microphone_Noise_Cancellation;
    EventSlot Speaker_Config_Enable_Changed;
    EventSlot Speaker_Config_Distance_Changed;
    EventSlot Speaker_Config_Trim_Changed;

    // Change handlers, called on the components' threads.
    void DeviceListChangeHandler();
    void MasterTopLevelChangeHandlers(const std::string& propertyName);
    void RenderDeviceChangeHandler(const std::string& propertyName, const DevicePtr& device);
    void CaptureListChangeHandler(const std::string& propertyName, const DevicePtr& device);
    void SpeakerConfigEnablehandler(const std::string& propertyName, const DevicePtr& item);
    void SpeakerConfigDistanceHandler(const std::string& propertyName, const DevicePtr& item);
    void SpeakerConfigTrimHandler(const std::string& propertyName, const DevicePtr& item);
    void AdvancedEqualizerChangeHandler(const std::string& propertyName, const DevicePtr& device);
    void MicrophoneNoiseCancellationChangeHandler(const std::string& propertyName, const DevicePtr& device);
    // The engine's: a band of EQViewModels, a view-model member, a user parameter of EFX.
    void EngineEqualizerChangeHandler(const std::string& propertyName, const ViewModelPtr& viewModel);
    void EqualizerChangeHandler(const std::string& propertyName, const ViewModelPtr& viewModel);
    void EqualizerValueChangeHandler(const std::string& propertyName, const ViewModelPtr& viewModel);

    // The speaker record of a render device for one channel layout.
    static JSValue getJsonItem(const DevicePtr& item, std::int32_t numChannels);

    // The process's DTS client, activated on first use; null when the component could not be activated.
    static std::shared_ptr<DTS::DtsRpcInterface> DTSClient();
    static void ResetDtsClientForTesting();  // the next use activates a new client

    // The UI dispatcher of the module's context (throws before the initializer ran).
    ::Velmo::Platform::Dispatcher& UIDispatcher() const;

private:
    enum class Handler {
        Render,
        Capture,
        Master,
        SpeakerEnable,
        SpeakerDistance,
        SpeakerTrim,
        AdvancedEq,
        Microphone,
        EngineBand,
        EngineViewModel,
        EngineValue
    };
    struct Subscription {
        std::weak_ptr<Rtk::AudioObject> object;
        ::Velmo::Platform::WinRT::EventToken token;
    };
    using Event = std::pair<const EventSlot*, JSValue>;

    void SubscribeLocked(const std::shared_ptr<Rtk::AudioObject>& object, Handler kind,
                         std::function<void(const std::string&)> handler);
    void AddLocked(std::map<std::string, DevicePtr>& map, const DevicePtr& device);
    DevicePtr RenderDevice(const Text& deviceId) const;
    DevicePtr CaptureDevice(const Text& deviceId) const;
    void SubscribeSpeakerLocked(const DevicePtr& device);
    void SubscribeMicrophoneLocked(const DevicePtr& device);
    void SubscribeEqualizerLocked(const DevicePtr& device);
    // The default capture device of the core's capture list (null when none).
    static DevicePtr DefaultCaptureDevice();
    // The engine's view models; they fail before "InitSR" has made them.
    ViewModelPtr RequireEFX() const;
    ViewModelPtr RequireSFX() const;
    bool EngineEqualizerOn() const;
    // A speaker handler: posts to the UI dispatcher the work that, for a property among `names`, emits
    // `event` with the values `add` reads and "id"; a failure to post goes to the diagnostic console.
    void PostSpeakerEvent(const char* handler, const std::string& propertyName, const DevicePtr& item,
                          std::span<const std::string_view> names, void (*add)(JSValue&, const DevicePtr&),
                          EventSlot AudioModule::*event);
    // Subscribes `handler` of the module, called with the property name and `target`, to the object's
    // notifications (one subscription per object and kind); a failure is written to the console.
    template <class T>
    void SubscribeLocked(const std::shared_ptr<Rtk::AudioObject>& object, Handler kind, const char* name,
                         void (AudioModule::*handler)(const std::string&, const std::shared_ptr<T>&),
                         const std::shared_ptr<T>& target);
    // Steps 2 to 4 of the device handlers: records a device's first values and reports volume and mute.
    bool VolumeEventLocked(const std::string& propertyName, const Rtk::RAudioDevice& device, const EventSlot& event,
                           std::vector<Event>& events);
    static void Emit(std::vector<Event> events);
    std::shared_ptr<DTS::DtsRpcInterface> RequireDtsClient();

    mutable std::mutex mutex_;
    React::ReactContext context;
    Text lastConnectedDtsDevice;
    std::shared_ptr<SECOMNUW::ViewModel> EFX;
    std::shared_ptr<SECOMNUW::ViewModel> SFX;
    std::map<std::string, DevicePtr> deviceList;
    std::map<std::string, DevicePtr> captureList;
    std::map<std::string, std::shared_ptr<SECOMNUW::EndpointInfo>> efxDevices;
    std::shared_ptr<SECOMNUW::EndpointInfo> efxEndpointInfo;
    std::string currentDevice;
    DevicePtr currentCaptureDevice;
    std::int32_t lastMasterVolume = 0;
    std::int32_t lastMasterCaptureVolume = 0;
    bool lastMasterMute = false;
    bool lastMasterCaptureMute = false;
    JSValue devicesVolume = JSValue::object();
    JSValue devicesMute = JSValue::object();
    JSValue RealTekDeviceList = JSValue::array();
    std::map<std::pair<const void*, Handler>, Subscription> subscriptions_;
};

template <class T>
void AudioModule::SubscribeLocked(const std::shared_ptr<Rtk::AudioObject>& object, Handler kind, const char* name,
                                  void (AudioModule::*handler)(const std::string&, const std::shared_ptr<T>&),
                                  const std::shared_ptr<T>& target) {
    // The subscription keeps neither the module nor the target alive.
    SubscribeLocked(object, kind,
                    [weak = weak_from_this(), name, handler, weakTarget = std::weak_ptr(target)](const std::string& p) {
                        auto self = weak.lock();
                        auto t = weakTarget.lock();
                        if (self && t)
                            Detail::Guarded(std::string("AudioControl.") + name, [&] { ((*self).*handler)(p, t); });
                    });
}

// The package provider of "AudioControlModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AudioControl
