#include "audio/AudioModule.h"

#include <stdexcept>
#include <tuple>

#include "framework/common/ReactModuleTools.h"

namespace QX::AudioControl {

using AppFramework::Common::ModuleBuilder;
using AppFramework::Common::ReactModuleTools;

namespace {

// Where a method does its work.
enum class Runs {
    Posted,            // posted to the UI dispatcher; settles there
    Inline,            // on the JavaScript thread, settled before the method returns
    StartedThenPosted  // started as a fire-and-forget operation that posts its work the same way
};

// Rejects the operations of the components that this build does not drive yet.
class NotBuiltError : public std::runtime_error {
public:
    NotBuiltError() : std::runtime_error("not built yet") {}
};

template <class Args, std::size_t... I>
Args ReadLoose(const React::MethodArgs& args, std::index_sequence<I...>) {
    return Args{args.GetLoose<std::tuple_element_t<I, Args>>(I)...};
}

// One row of the method table: the JavaScript name, the operation (its parameters give the argument types,
// read leniently), where it runs, and the class method's name that the rejection prefix carries when it
// differs from the JavaScript name.
template <class F>
void Method(ModuleBuilder<AudioModule>& m, std::string name, F fn, Runs runs, std::string_view prefixName = {}) {
    using Args = typename AppFramework::Common::Detail::MemberFn<F>::Args;
    std::string prefix =
        "AudioControl." + std::string(prefixName.empty() ? std::string_view(name) : prefixName) + " error";
    m.Raw().AddPromiseMethod(std::move(name), [module = m.ModulePtr(), fn, runs, prefix](
                                                  const React::MethodArgs& args, React::ReactPromise<JSValue> promise) {
        auto work = [module, fn, prefix, promise,
                     values = ReadLoose<Args>(args, std::make_index_sequence<std::tuple_size_v<Args>>{})]() {
            try {
                promise.Resolve(
                    React::ToJSValue(std::apply([&](const auto&... a) { return ((*module).*fn)(a...); }, values)));
            } catch (...) {
                ReactModuleTools::Reject(prefix, std::current_exception(), promise);
            }
        };
        if (runs == Runs::Inline) return work();
        try {
            module->UIDispatcher().Post(std::move(work));
        } catch (...) {
            ReactModuleTools::Reject(prefix, std::current_exception(), promise);
        }
    });
}

}  // namespace

AudioModule::AudioModule() = default;

void AudioModule::Register(ModuleBuilder<AudioModule>& m) {
    using M = AudioModule;
    const Runs P = Runs::Posted, I = Runs::Inline, S = Runs::StartedThenPosted;
    // clang-format off
    Method(m, "Init",                                        &M::Init,                                        P);
    Method(m, "GetRenderList",                               &M::GetRenderList,                               P);
    Method(m, "GetCaptureList",                              &M::GetCaptureList,                              P);
    Method(m, "GetNoiseCancellationList",                    &M::GetNoiseCancellationList,                    P);
    Method(m, "GetRenderDeviceVolume",                       &M::GetRenderDeviceVolume,                       P);
    Method(m, "SetRenderDeviceVolume",                       &M::SetRenderDeviceVolume,                       P);
    Method(m, "SetMultiVoice",                               &M::SetMultiVoice,                               P);
    Method(m, "SetPowerOn",                                  &M::SetPowerOn,                                  P);
    Method(m, "GetCaptureDeviceVolume",                      &M::GetCaptureDeviceVolume,                      P);
    Method(m, "SetCaptureDeviceVolume",                      &M::SetCaptureDeviceVolume,                      P);
    Method(m, "SetRenderDeviceMuteStatus",                   &M::SetRenderDeviceMuteStatus,                   P);
    Method(m, "SetCaptureDeviceMuteStatus",                  &M::SetCaptureDeviceMuteStatus,                  P);
    Method(m, "SetMasterVolumeRender",                       &M::SetMasterVolumeRender,                       P);
    Method(m, "GetMasterVolumeRender",                       &M::GetMasterVolumeRender,                       P);
    Method(m, "SetMasterVolumeCapture",                      &M::SetMasterVolumeCapture,                      P);
    Method(m, "GetMasterVolumeCapture",                      &M::GetMasterVolumeCapture,                      P);
    Method(m, "GetMasterMuteRenderStatus",                   &M::GetMasterMuteRenderStatus,                   P);
    Method(m, "GetMasterMuteCaptureStatus",                  &M::GetMasterMuteCaptureStatus,                  P);
    Method(m, "SetMasterMuteRenderStatus",                   &M::SetMasterMuteRenderStatus,                   P);
    Method(m, "GetVolumeMixerPage",                          &M::GetVolumeMixerPage,                          P);
    Method(m, "GetDriverVersion",                            &M::GetDriverVersion,                            P);
    Method(m, "GetAudioPropertyPage",                        &M::GetAudioPropertyPage,                        P);
    Method(m, "SetMasterMuteCaptureStatus",                  &M::SetMasterMuteCaptureStatus,                  P);
    Method(m, "GetDefaultDeviceRender",                      &M::GetDefaultDeviceRender,                      P);
    Method(m, "SetDefaultDeviceRender",                      &M::SetDefaultDeviceRender,                      P);
    Method(m, "GetDefaultDeviceCapture",                     &M::GetDefaultDeviceCapture,                     P);
    Method(m, "SetDefaultDeviceCapture",                     &M::SetDefaultDeviceCapture,                     P);
    Method(m, "ShowEq",                                      &M::ShowEq,                                      P);
    Method(m, "SetEQ",                                       &M::SetEQ,                                       P);
    Method(m, "SetEQPreset",                                 &M::SetEQPreset,                                 P);
    Method(m, "SetAudioPreset",                              &M::SetAudioPreset,                              P);
    Method(m, "CloseDTSConnection",                          &M::CloseDTSConnection,                          P);
    Method(m, "GetDTSOperationMode",                         &M::GetDTSOperationMode,                         P, "GetDTSEQ");
    Method(m, "GetDTSEQ",                                    &M::GetDTSEQ,                                    P);
    Method(m, "SetDTSOperatingMode",                         &M::SetDTSOperatingMode,                         P);
    Method(m, "GetDTSBass",                                  &M::GetDTSBass,                                  P);
    Method(m, "GetDTSTreble",                                &M::GetDTSTreble,                                P);
    Method(m, "GetDTSDialog",                                &M::GetDTSDialog,                                P);
    Method(m, "SetDTSBass",                                  &M::SetDTSBass,                                  P);
    Method(m, "SetDTSTreble",                                &M::SetDTSTreble,                                P);
    Method(m, "SetDTSDialog",                                &M::SetDTSDialog,                                P);
    Method(m, "ToggleGEQ",                                   &M::ToggleGEQ,                                   P);
    Method(m, "GetGEQStatus",                                &M::GetGEQStatus,                                P);
    Method(m, "GetDTSStereoStatus",                          &M::GetDTSStereoStatus,                          P);
    Method(m, "SetDTSStereoStatus",                          &M::SetDTSStereoStatus,                          P);
    Method(m, "GetDeviceList",                               &M::GetDeviceList,                               P);
    Method(m, "InitSR",                                      &M::InitSR,                                      P);
    Method(m, "DisableSR",                                   &M::DisableSR,                                   I);
    Method(m, "GetSRStatus",                                 &M::GetSRStatus,                                 P);
    Method(m, "SetSRBass",                                   &M::SetSRBass,                                   P);
    Method(m, "SetSRTreble",                                 &M::SetSRTreble,                                 P);
    Method(m, "SetSRClarity",                                &M::SetSRClarity,                                P);
    Method(m, "SetSRPowerStatus",                            &M::SetSRPowerStatus,                            P);
    Method(m, "SetContentType",                              &M::SetContentType,                              P);
    Method(m, "GetImmersiveAudioEnabled",                    &M::GetImmersiveAudioEnabled,                    P);
    Method(m, "GetImmersiveAudioStatus",                     &M::GetImmersiveAudioStatus,                     P);
    Method(m, "ToggleImmersiveAudio",                        &M::ToggleImmersiveAudio,                        P);
    Method(m, "ToggleAudioPreset",                           &M::ToggleAudioPreset,                           P);
    Method(m, "GetCurrentAudioPreset",                       &M::GetCurrentAudioPreset,                       P);
    Method(m, "GetEQPresets",                                &M::GetEQPresets,                                P);
    Method(m, "GetSelectedPreset",                           &M::GetSelectedPreset,                           P);
    Method(m, "GetRenderPresetList",                         &M::GetRenderPresetList,                         P);
    Method(m, "addNewPreset",                                &M::AddNewPreset,                                P, "AddNewPreset");
    Method(m, "GetEQ",                                       &M::GetEQ,                                       P);
    Method(m, "GetEQMinMax",                                 &M::GetEQMinMax,                                 P);
    Method(m, "GetPresetStatus",                             &M::GetPresetStatus,                             P);
    Method(m, "DeleteEQPreset",                              &M::DeleteEQPreset,                              P);
    Method(m, "EditCurrentPreset",                           &M::EditCurrentPreset,                           P);
    Method(m, "SaveEQPreset",                                &M::SaveEQPreset,                                P);
    Method(m, "DupeEQPreset",                                &M::DupeEQPreset,                                P);
    Method(m, "SetSpeakerTrim",                              &M::SetSpeakerTrim,                              I);
    Method(m, "IsChannelConfigureEnabled",                   &M::IsChannelConfigureEnabled,                   P);
    Method(m, "IsSpeakerConfigureSupported",                 &M::IsSpeakerConfigureSupported,                 P);
    Method(m, "RestoreDefaultSpeakerConfigurationDTS",       &M::RestoreDefaultSpeakerConfigurationDTS,       I);
    Method(m, "RestoreDefaultSpeakerConfigurationSE",        &M::RestoreDefaultSpeakerConfigurationSE,        I);
    Method(m, "RestoreDefaultSpeakerConfiguration",          &M::RestoreDefaultSpeakerConfiguration,          P);
    Method(m, "SpeakerConfigurationDeviceList",              &M::SpeakerConfigurationDeviceList,              P);
    Method(m, "SetSpeakerEnable",                            &M::SetSpeakerEnable,                            P);
    Method(m, "SetSupportChannelConfigureItemSelectedIndex", &M::SetSupportChannelConfigureItemSelectedIndex, P);
    Method(m, "SetSpeakerDistance",                          &M::SetSpeakerDistance,                          P);
    Method(m, "GetMultiStreamEnabled",                       &M::GetMultiStreamEnabled,                       P);
    Method(m, "SetMultiStreamEnabled",                       &M::SetMultiStreamEnabled,                       P);
    Method(m, "GlobalRenderAinrEnable",                      &M::GlobalRenderAinrEnable,                      S);
    Method(m, "SetGlobalRenderAinrEnable",                   &M::SetGlobalRenderAinrEnable,                   S);
    Method(m, "SupportSpeakerSwap",                          &M::SupportSpeakerSwap,                          S);
    Method(m, "GetEnableSpeakerSwap",                        &M::GetEnableSpeakerSwap,                        S);
    Method(m, "EnableSpeakerSwap",                           &M::EnableSpeakerSwap,                           S);
    Method(m, "IsSupportBssGen4",                            &M::IsSupportBssGen4,                            S);
    m.Event("Device_List_Changed",                  &M::Device_List_Changed);
    m.Event("Render_Master_Volume_Changed",         &M::Render_Master_Volume_Changed);
    m.Event("Capture_Master_Volume_Changed",        &M::Capture_Master_Volume_Changed);
    m.Event("Render_Master_Mute_Changed",           &M::Render_Master_Mute_Changed);
    m.Event("Capture_Master_Mute_Changed",          &M::Capture_Master_Mute_Changed);
    m.Event("Capture_SpeakerSwap_Enabled_Changed",  &M::Capture_SpeakerSwap_Enabled_Changed);
    m.Event("Global_Speaker_Noise_Removal_Changed", &M::Global_Speaker_Noise_Removal_Changed);
    m.Event("Render_Device_Volume_Changed",         &M::Render_Device_Volume_Changed);
    m.Event("Render_Default_Device_Changed",        &M::Render_Default_Device_Changed);
    m.Event("Speaker_ConfigList_Changed",           &M::Speaker_ConfigList_Changed);
    m.Event("Capture_Device_Volume_Changed",        &M::Capture_Device_Volume_Changed);
    m.Event("Capture_Default_Device_Changed",       &M::Capture_Default_Device_Changed);
    m.Event("Capture_Equalizer_Changed",            &M::Capture_Equalizer_Changed);
    m.Event("Capture_Advanced_Equalizer_Changed",   &M::Capture_Advanced_Equalizer_Changed);
    m.Event("Microphone_Noise_Cancellation",        &M::Microphone_Noise_Cancellation);
    m.Event("Speaker_Config_Enable_Changed",        &M::Speaker_Config_Enable_Changed);
    m.Event("Speaker_Config_Distance_Changed",      &M::Speaker_Config_Distance_Changed);
    m.Event("Speaker_Config_Trim_Changed",          &M::Speaker_Config_Trim_Changed);
    // clang-format on
    m.Initializer(&AudioModule::Initialize);
}

void AudioModule::Initialize(const React::ReactContext& ctx) {
    std::lock_guard lock(mutex_);
    context = ctx;
}

::Velmo::Platform::Dispatcher& AudioModule::UIDispatcher() const {
    React::ReactContext ctx;
    {
        std::lock_guard lock(mutex_);
        ctx = context;
    }
    return ctx.UIDispatcher();
}

void AudioModule::Emit(std::vector<Event> events) {
    for (auto& [slot, payload] : events) (*slot)(payload);
}

// Operations of the components that this build does not drive yet.
JSValue AudioModule::GetRenderDeviceVolume(Text) { throw NotBuiltError(); }
JSValue AudioModule::SetRenderDeviceVolume(Text, float) { throw NotBuiltError(); }
JSValue AudioModule::GetCaptureDeviceVolume() { throw NotBuiltError(); }
JSValue AudioModule::SetCaptureDeviceVolume(Text, float) { throw NotBuiltError(); }
JSValue AudioModule::SetRenderDeviceMuteStatus(Text, bool) { throw NotBuiltError(); }
JSValue AudioModule::SetCaptureDeviceMuteStatus(Text, bool) { throw NotBuiltError(); }
JSValue AudioModule::SetMasterVolumeRender(float) { throw NotBuiltError(); }
JSValue AudioModule::GetMasterVolumeRender() { throw NotBuiltError(); }
JSValue AudioModule::SetMasterVolumeCapture(float) { throw NotBuiltError(); }
JSValue AudioModule::GetMasterVolumeCapture() { throw NotBuiltError(); }
JSValue AudioModule::GetMasterMuteRenderStatus() { throw NotBuiltError(); }
JSValue AudioModule::GetMasterMuteCaptureStatus() { throw NotBuiltError(); }
JSValue AudioModule::SetMasterMuteRenderStatus(bool) { throw NotBuiltError(); }
JSValue AudioModule::SetMasterMuteCaptureStatus(bool) { throw NotBuiltError(); }
JSValue AudioModule::GetVolumeMixerPage() { throw NotBuiltError(); }
JSValue AudioModule::GetDriverVersion() { throw NotBuiltError(); }
JSValue AudioModule::GetAudioPropertyPage() { throw NotBuiltError(); }
JSValue AudioModule::GetDefaultDeviceRender() { throw NotBuiltError(); }
JSValue AudioModule::SetDefaultDeviceRender(std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::GetDefaultDeviceCapture() { throw NotBuiltError(); }
JSValue AudioModule::SetDefaultDeviceCapture(std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::GetNoiseCancellationList() { throw NotBuiltError(); }
JSValue AudioModule::SetMultiVoice(Text, bool) { throw NotBuiltError(); }
JSValue AudioModule::SetPowerOn(Text, bool) { throw NotBuiltError(); }
JSValue AudioModule::SetAudioPreset(Text, std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::IsSupportBssGen4() { throw NotBuiltError(); }
JSValue AudioModule::ShowEq(Text) { throw NotBuiltError(); }
JSValue AudioModule::SetEQ(Text, std::int32_t, std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::SetEQPreset(Text, std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::GetEQPresets(Text) { throw NotBuiltError(); }
JSValue AudioModule::GetSelectedPreset(Text) { throw NotBuiltError(); }
JSValue AudioModule::GetRenderPresetList(Text) { throw NotBuiltError(); }
JSValue AudioModule::AddNewPreset(Text) { throw NotBuiltError(); }
JSValue AudioModule::GetEQ(Text) { throw NotBuiltError(); }
JSValue AudioModule::GetEQMinMax(Text) { throw NotBuiltError(); }
JSValue AudioModule::GetPresetStatus(Text) { throw NotBuiltError(); }
JSValue AudioModule::DeleteEQPreset(Text) { throw NotBuiltError(); }
JSValue AudioModule::EditCurrentPreset(Text, Text) { throw NotBuiltError(); }
JSValue AudioModule::SaveEQPreset(Text, Text) { throw NotBuiltError(); }
JSValue AudioModule::DupeEQPreset(Text) { throw NotBuiltError(); }
JSValue AudioModule::InitSR() { throw NotBuiltError(); }
JSValue AudioModule::DisableSR() { throw NotBuiltError(); }
JSValue AudioModule::GetSRStatus() { throw NotBuiltError(); }
JSValue AudioModule::SetSRBass(std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::SetSRTreble(std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::SetSRClarity(std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::SetSRPowerStatus(bool) { throw NotBuiltError(); }
JSValue AudioModule::SetContentType(std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::GetImmersiveAudioEnabled() { throw NotBuiltError(); }
JSValue AudioModule::GetImmersiveAudioStatus() { throw NotBuiltError(); }
JSValue AudioModule::ToggleImmersiveAudio(bool) { throw NotBuiltError(); }
JSValue AudioModule::ToggleAudioPreset(bool) { throw NotBuiltError(); }
JSValue AudioModule::GetCurrentAudioPreset() { throw NotBuiltError(); }
JSValue AudioModule::RestoreDefaultSpeakerConfigurationSE() { throw NotBuiltError(); }
JSValue AudioModule::SetSpeakerTrim(Text, std::int32_t, std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::IsChannelConfigureEnabled() { throw NotBuiltError(); }
JSValue AudioModule::IsSpeakerConfigureSupported() { throw NotBuiltError(); }
JSValue AudioModule::RestoreDefaultSpeakerConfiguration() { throw NotBuiltError(); }
JSValue AudioModule::SpeakerConfigurationDeviceList() { throw NotBuiltError(); }
JSValue AudioModule::SetSpeakerEnable(Text, Text, bool) { throw NotBuiltError(); }
JSValue AudioModule::SetSupportChannelConfigureItemSelectedIndex(Text, std::int32_t) { throw NotBuiltError(); }
JSValue AudioModule::SetSpeakerDistance(Text, Text, Text) { throw NotBuiltError(); }
JSValue AudioModule::GetMultiStreamEnabled() { throw NotBuiltError(); }
JSValue AudioModule::SetMultiStreamEnabled(bool) { throw NotBuiltError(); }
JSValue AudioModule::GlobalRenderAinrEnable() { throw NotBuiltError(); }
JSValue AudioModule::SetGlobalRenderAinrEnable(bool) { throw NotBuiltError(); }
JSValue AudioModule::SupportSpeakerSwap() { throw NotBuiltError(); }
JSValue AudioModule::GetEnableSpeakerSwap() { throw NotBuiltError(); }
JSValue AudioModule::EnableSpeakerSwap(bool) { throw NotBuiltError(); }

// Hooks of the speaker-configuration, equalizer and microphone pages: subscribed where their pages need
// them; they raise nothing until those pages are driven.
void AudioModule::SpeakerConfigEnablehandler(const std::string&, const DevicePtr&) {}
void AudioModule::SpeakerConfigDistanceHandler(const std::string&, const DevicePtr&) {}
void AudioModule::SpeakerConfigTrimHandler(const std::string&, const DevicePtr&) {}
void AudioModule::AdvancedEqualizerChangeHandler(const std::string&, const DevicePtr&) {}
void AudioModule::MicrophoneNoiseCancellationChangeHandler(const std::string&, const DevicePtr&) {}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return AppFramework::Common::ProviderOf<AudioModule>("QX.AudioControl.ReactPackageProvider");
}

}  // namespace QX::AudioControl
