/*
 * Connects AudioModule to JavaScript and holds the small pieces its operations share. Register
 * fills the builder with one row per promise method and one per event, fixing for each method the
 * thread it runs on and the prefix of its rejection text. It also names Initialize as the
 * initializer, which stores the React context that UIDispatcher later reads, so Initialize has to
 * run before anything asks for the dispatcher. The context is shared between threads and guarded
 * by mutex_. Emit fires a prepared batch of events, and the package provider is what a host loads
 * to reach the module.
 */
#include "audio/AudioModule.h"

#include <stdexcept>
#include <tuple>

#include "framework/common/ReactModuleTools.h"

namespace QX::AudioControl {

using AppFramework::Common::ModuleBuilder;
using AppFramework::Common::ReactModuleTools;

AudioModule::AudioModule() = default;

void AudioModule::Register(ModuleBuilder<AudioModule>& m) {
    using M = AudioModule;
    using AppFramework::Common::RunsOn;
    // Most methods are posted to the UI dispatcher and settle there; every argument is read leniently.
    m.SetDefaults({.runsOn = RunsOn::UIThread, .arguments = AppFramework::Common::ArgumentReading::Lenient});
    // One row: the JavaScript name, the operation, where it runs when not posted, and the class method's
    // name that the rejection prefix carries where it differs from the JavaScript name.
    auto Method = [&m](std::string name, auto fn, RunsOn runs = RunsOn::Default, std::string_view prefixName = {}) {
        // Built in its own statement because name is moved into the call below, and the view taken
        // here would otherwise refer to a moved-from string. With no prefixName, "Init" gives
        // "AudioControl.Init error"; a failure then appends a colon and the exception text.
        std::string prefix =
            "AudioControl." + std::string(prefixName.empty() ? std::string_view(name) : prefixName) + " error";
        // The builder receives its own copy of the name and prefix, so nothing it keeps refers to
        // this lambda's locals.
        m.Promise(std::move(name), fn, std::move(prefix), {.runsOn = runs});
    };
    const RunsOn P = RunsOn::Default;
    const RunsOn I = RunsOn::JavaScriptThread;  // done on the JavaScript thread, settled before returning
    // Ends up on the same thread as P today. The separate letter keeps the rows that were
    // fire-and-forget recognisable.
    const RunsOn S = RunsOn::UIThread;          // started as a fire-and-forget operation that posts its work: as posted
    // clang-format off
    Method("Init",                                        &M::Init,                                        P);
    // The lists come back wrapped in an object, under RenderDeviceList here and CaptureDeviceList
    // in the next row, not as bare arrays.
    Method("GetRenderList",                               &M::GetRenderList,                               P);
    Method("GetCaptureList",                              &M::GetCaptureList,                              P);
    Method("GetNoiseCancellationList",                    &M::GetNoiseCancellationList,                    P);
    Method("GetRenderDeviceVolume",                       &M::GetRenderDeviceVolume,                       P);
    Method("SetRenderDeviceVolume",                       &M::SetRenderDeviceVolume,                       P);
    Method("SetMultiVoice",                               &M::SetMultiVoice,                               P);
    Method("SetPowerOn",                                  &M::SetPowerOn,                                  P);
    Method("GetCaptureDeviceVolume",                      &M::GetCaptureDeviceVolume,                      P);
    Method("SetCaptureDeviceVolume",                      &M::SetCaptureDeviceVolume,                      P);
    Method("SetRenderDeviceMuteStatus",                   &M::SetRenderDeviceMuteStatus,                   P);
    Method("SetCaptureDeviceMuteStatus",                  &M::SetCaptureDeviceMuteStatus,                  P);
    Method("SetMasterVolumeRender",                       &M::SetMasterVolumeRender,                       P);
    Method("GetMasterVolumeRender",                       &M::GetMasterVolumeRender,                       P);
    Method("SetMasterVolumeCapture",                      &M::SetMasterVolumeCapture,                      P);
    Method("GetMasterVolumeCapture",                      &M::GetMasterVolumeCapture,                      P);
    Method("GetMasterMuteRenderStatus",                   &M::GetMasterMuteRenderStatus,                   P);
    Method("GetMasterMuteCaptureStatus",                  &M::GetMasterMuteCaptureStatus,                  P);
    Method("SetMasterMuteRenderStatus",                   &M::SetMasterMuteRenderStatus,                   P);
    Method("GetVolumeMixerPage",                          &M::GetVolumeMixerPage,                          P);
    Method("GetDriverVersion",                            &M::GetDriverVersion,                            P);
    Method("GetAudioPropertyPage",                        &M::GetAudioPropertyPage,                        P);
    Method("SetMasterMuteCaptureStatus",                  &M::SetMasterMuteCaptureStatus,                  P);
    Method("GetDefaultDeviceRender",                      &M::GetDefaultDeviceRender,                      P);
    Method("SetDefaultDeviceRender",                      &M::SetDefaultDeviceRender,                      P);
    Method("GetDefaultDeviceCapture",                     &M::GetDefaultDeviceCapture,                     P);
    Method("SetDefaultDeviceCapture",                     &M::SetDefaultDeviceCapture,                     P);
    Method("ShowEq",                                      &M::ShowEq,                                      P);
    Method("SetEQ",                                       &M::SetEQ,                                       P);
    Method("SetEQPreset",                                 &M::SetEQPreset,                                 P);
    Method("SetAudioPreset",                              &M::SetAudioPreset,                              P);
    Method("CloseDTSConnection",                          &M::CloseDTSConnection,                          P);
    // Rejects with the prefix "AudioControl.GetDTSEQ error", the same one as the next row, so the
    // two methods cannot be told apart by their rejection text. The endpoint tests compare this
    // text exactly; dropping the prefix name would change what callers see.
    Method("GetDTSOperationMode",                         &M::GetDTSOperationMode,                         P, "GetDTSEQ");
    Method("GetDTSEQ",                                    &M::GetDTSEQ,                                    P);
    Method("SetDTSOperatingMode",                         &M::SetDTSOperatingMode,                         P);
    Method("GetDTSBass",                                  &M::GetDTSBass,                                  P);
    Method("GetDTSTreble",                                &M::GetDTSTreble,                                P);
    Method("GetDTSDialog",                                &M::GetDTSDialog,                                P);
    Method("SetDTSBass",                                  &M::SetDTSBass,                                  P);
    Method("SetDTSTreble",                                &M::SetDTSTreble,                                P);
    Method("SetDTSDialog",                                &M::SetDTSDialog,                                P);
    Method("ToggleGEQ",                                   &M::ToggleGEQ,                                   P);
    Method("GetGEQStatus",                                &M::GetGEQStatus,                                P);
    Method("GetDTSStereoStatus",                          &M::GetDTSStereoStatus,                          P);
    Method("SetDTSStereoStatus",                          &M::SetDTSStereoStatus,                          P);
    Method("GetDeviceList",                               &M::GetDeviceList,                               P);
    Method("InitSR",                                      &M::InitSR,                                      P);
    // Runs at once on the JavaScript thread while InitSR above is posted. A DisableSR called
    // straight after an InitSR that has not been awaited can therefore overtake it; callers that
    // need the order must await InitSR first.
    Method("DisableSR",                                   &M::DisableSR,                                   I);
    Method("GetSRStatus",                                 &M::GetSRStatus,                                 P);
    Method("SetSRBass",                                   &M::SetSRBass,                                   P);
    Method("SetSRTreble",                                 &M::SetSRTreble,                                 P);
    Method("SetSRClarity",                                &M::SetSRClarity,                                P);
    Method("SetSRPowerStatus",                            &M::SetSRPowerStatus,                            P);
    Method("SetContentType",                              &M::SetContentType,                              P);
    Method("GetImmersiveAudioEnabled",                    &M::GetImmersiveAudioEnabled,                    P);
    Method("GetImmersiveAudioStatus",                     &M::GetImmersiveAudioStatus,                     P);
    Method("ToggleImmersiveAudio",                        &M::ToggleImmersiveAudio,                        P);
    Method("ToggleAudioPreset",                           &M::ToggleAudioPreset,                           P);
    Method("GetCurrentAudioPreset",                       &M::GetCurrentAudioPreset,                       P);
    Method("GetEQPresets",                                &M::GetEQPresets,                                P);
    Method("GetSelectedPreset",                           &M::GetSelectedPreset,                           P);
    Method("GetRenderPresetList",                         &M::GetRenderPresetList,                         P);
    // The JavaScript name starts with a lower-case letter, unlike its neighbours, and the lookup
    // uses it as written. The prefix name restores the capital, so failures read
    // "AudioControl.AddNewPreset error".
    Method("addNewPreset",                                &M::AddNewPreset,                                P, "AddNewPreset");
    Method("GetEQ",                                       &M::GetEQ,                                       P);
    Method("GetEQMinMax",                                 &M::GetEQMinMax,                                 P);
    Method("GetPresetStatus",                             &M::GetPresetStatus,                             P);
    Method("DeleteEQPreset",                              &M::DeleteEQPreset,                              P);
    Method("EditCurrentPreset",                           &M::EditCurrentPreset,                           P);
    Method("SaveEQPreset",                                &M::SaveEQPreset,                                P);
    Method("DupeEQPreset",                                &M::DupeEQPreset,                                P);
    // Settles before returning, unlike SetSpeakerEnable and SetSpeakerDistance below, which are
    // posted. Mixed calls are therefore not bound to take effect in the order they were made
    // unless each is awaited.
    Method("SetSpeakerTrim",                              &M::SetSpeakerTrim,                              I);
    Method("IsChannelConfigureEnabled",                   &M::IsChannelConfigureEnabled,                   P);
    Method("IsSpeakerConfigureSupported",                 &M::IsSpeakerConfigureSupported,                 P);
    // This restore and the SE one run on the JavaScript thread, while
    // RestoreDefaultSpeakerConfiguration is posted to the UI thread, so the three are not
    // interchangeable in timing.
    Method("RestoreDefaultSpeakerConfigurationDTS",       &M::RestoreDefaultSpeakerConfigurationDTS,       I);
    Method("RestoreDefaultSpeakerConfigurationSE",        &M::RestoreDefaultSpeakerConfigurationSE,        I);
    Method("RestoreDefaultSpeakerConfiguration",          &M::RestoreDefaultSpeakerConfiguration,          P);
    Method("SpeakerConfigurationDeviceList",              &M::SpeakerConfigurationDeviceList,              P);
    Method("SetSpeakerEnable",                            &M::SetSpeakerEnable,                            P);
    Method("SetSupportChannelConfigureItemSelectedIndex", &M::SetSupportChannelConfigureItemSelectedIndex, P);
    Method("SetSpeakerDistance",                          &M::SetSpeakerDistance,                          P);
    Method("GetMultiStreamEnabled",                       &M::GetMultiStreamEnabled,                       P);
    Method("SetMultiStreamEnabled",                       &M::SetMultiStreamEnabled,                       P);
    // From here to IsSupportBssGen4 the rows use S. They settle on the UI thread like the P rows,
    // and would stay there if the default were changed.
    Method("GlobalRenderAinrEnable",                      &M::GlobalRenderAinrEnable,                      S);
    Method("SetGlobalRenderAinrEnable",                   &M::SetGlobalRenderAinrEnable,                   S);
    Method("SupportSpeakerSwap",                          &M::SupportSpeakerSwap,                          S);
    Method("GetEnableSpeakerSwap",                        &M::GetEnableSpeakerSwap,                        S);
    Method("EnableSpeakerSwap",                           &M::EnableSpeakerSwap,                           S);
    Method("IsSupportBssGen4",                            &M::IsSupportBssGen4,                            S);
    // Each row ties the name JavaScript listens for to an event member of the module. This one is
    // raised with true when a device is added or removed, and once per Init call, so listeners
    // must cope with repeats.
    m.Event("Device_List_Changed",                  &M::Device_List_Changed);
    // Carries the truncated whole number and is raised when that number changes, so a move from
    // 40.9 to 40.2 is silent.
    m.Event("Render_Master_Volume_Changed",         &M::Render_Master_Volume_Changed);
    m.Event("Capture_Master_Volume_Changed",        &M::Capture_Master_Volume_Changed);
    m.Event("Render_Master_Mute_Changed",           &M::Render_Master_Mute_Changed);
    m.Event("Capture_Master_Mute_Changed",          &M::Capture_Master_Mute_Changed);
    // Raised on each notification of the switch without comparing with an earlier value, as is the
    // noise removal event below. A listener may receive the same value twice.
    m.Event("Capture_SpeakerSwap_Enabled_Changed",  &M::Capture_SpeakerSwap_Enabled_Changed);
    m.Event("Global_Speaker_Noise_Removal_Changed", &M::Global_Speaker_Noise_Removal_Changed);
    // The payload holds volume, mute and id. The volume keeps its fraction although the comparison
    // uses the truncated value, and the id is the SwdMMDevApiId, so listeners cannot match it
    // against sEndpointId.
    m.Event("Render_Device_Volume_Changed",         &M::Render_Device_Volume_Changed);
    // Announced for the device that gains the role; the render device that loses it raises
    // nothing. Its payload also carries canShowEQ, which the capture counterpart lacks.
    m.Event("Render_Default_Device_Changed",        &M::Render_Default_Device_Changed);
    m.Event("Speaker_ConfigList_Changed",           &M::Speaker_ConfigList_Changed);
    m.Event("Capture_Device_Volume_Changed",        &M::Capture_Device_Volume_Changed);
    // Raised for both sides of a switch, first with isDefaultDevice false for the old device and
    // then with true for the new one. Listeners have to read the flag and not take the id alone as
    // the new default.
    m.Event("Capture_Default_Device_Changed",       &M::Capture_Default_Device_Changed);
    // Despite its name it follows render devices: it comes right after a render volume, mute or
    // default device event and repeats that event's payload.
    m.Event("Capture_Equalizer_Changed",            &M::Capture_Equalizer_Changed);
    m.Event("Capture_Advanced_Equalizer_Changed",   &M::Capture_Advanced_Equalizer_Changed);
    m.Event("Microphone_Noise_Cancellation",        &M::Microphone_Noise_Cancellation);
    m.Event("Speaker_Config_Enable_Changed",        &M::Speaker_Config_Enable_Changed);
    m.Event("Speaker_Config_Distance_Changed",      &M::Speaker_Config_Distance_Changed);
    m.Event("Speaker_Config_Trim_Changed",          &M::Speaker_Config_Trim_Changed);
    // clang-format on
    m.Initializer(&AudioModule::Initialize);
}

// Called through the builder's initializer. The lock is needed because UIDispatcher may read
// context from another thread while it is being assigned.
void AudioModule::Initialize(const React::ReactContext& ctx) {
    std::lock_guard lock(mutex_);
    context = ctx;
}

::Velmo::Platform::Dispatcher& AudioModule::UIDispatcher() const {
    // A local copy lets the lock cover just the read. The inner block releases mutex_ before the
    // dispatcher is fetched, so code reached by that call can take the mutex without deadlocking.
    React::ReactContext ctx;
    {
        std::lock_guard lock(mutex_);
        ctx = context;
    }
    // The reference outlives ctx, which is destroyed on return, so the dispatcher has to be owned
    // by something other than this copy.
    return ctx.UIDispatcher();
}

// Fires the events in vector order, which listeners can observe, so callers must fill the batch in
// the order they want announced. An empty batch does nothing. It takes no lock itself; a caller
// should release mutex_ first, since a handler may call back into the module.
void AudioModule::Emit(std::vector<Event> events) {
    // Each slot is a pointer and is dereferenced unchecked, so it must be non-null and its event
    // must still exist. An exception from one handler leaves the loop, and the events after it are
    // not raised.
    for (auto& [slot, payload] : events) (*slot)(payload);
}

// Gives a host the provider through which Register is reached. The sample profile test passes it
// to a host harness and then calls the module as "AudioControlModule", which is a different name
// from the provider string here.
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return AppFramework::Common::ProviderOf<AudioModule>("QX.AudioControl.ReactPackageProvider");
}

}  // namespace QX::AudioControl
