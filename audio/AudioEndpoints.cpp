// "Init", the endpoint lists and the handlers that turn the audio core's change notifications into events.
#include <fmt/format.h>

#include <stdexcept>

#include "audio/AudioModule.h"
#include "audio/CheckedTruncation.h"
#include "platform/core/DiagnosticConsole.h"
#include "platform/core/Text.h"

namespace QX::AudioControl {

namespace {

std::string OrEmpty(const Text& t) { return t.value_or(std::string()); }

// A handler's failure goes to the diagnostic console, never back to the core.
template <class Fn>
void Guarded(std::string_view handler, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ::Velmo::Platform::DiagnosticConsole::WriteLine(fmt::format("AudioControl.{} error: {}", handler, e.what()));
    } catch (...) {
        ::Velmo::Platform::DiagnosticConsole::WriteLine(fmt::format("AudioControl.{} error", handler));
    }
}

JSValue VolumePayload(const Rtk::RAudioDevice& device, float volume, bool mute) {
    return JSValue{{"volume", static_cast<double>(volume)}, {"mute", mute}, {"id", OrEmpty(device.SwdMMDevApiId())}};
}

}  // namespace

void AudioModule::SubscribeLocked(const std::shared_ptr<Rtk::AudioObject>& object, Handler kind,
                                  std::function<void(const std::string&)> handler) {
    // One subscription per (object, handler): a new one replaces the module's earlier one.
    auto key = std::make_pair(static_cast<const void*>(object.get()), kind);
    if (auto it = subscriptions_.find(key); it != subscriptions_.end())
        if (auto old = it->second.object.lock(); old == object) old->PropertyChanged().Remove(it->second.token);
    subscriptions_[key] = Subscription{object, object->PropertyChanged().Add(std::move(handler))};
}

void AudioModule::SubscribeDeviceLocked(const std::shared_ptr<Rtk::AudioObject>& object, Handler kind, const char* name,
                                        DeviceHandler handler, const DevicePtr& device) {
    SubscribeLocked(object, kind,
                    [weak = weak_from_this(), name, handler, weakDevice = std::weak_ptr(device)](const std::string& p) {
                        auto self = weak.lock();
                        auto d = weakDevice.lock();
                        if (self && d) Guarded(name, [&] { ((*self).*handler)(p, d); });
                    });
}

void AudioModule::AddLocked(std::map<std::string, DevicePtr>& map, const DevicePtr& device) {
    auto id = device->sEndpointId();
    if (!id) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("key"));
    if (!map.emplace(*id, device).second)
        throw std::invalid_argument("An item with the same key has already been added. Key: " + *id);
}

bool AudioModule::Init() {
    Rtk::RAudioCore::Init();
    if (!Rtk::RAudioCore::ConnectToRpc()) return false;
    auto platform = Rtk::RAudioCore::Current()->MMPlatform();
    // Each "Init" adds one more device-list subscription.
    platform->EventWarpper().TriggerEventFunc.Add([weak = weak_from_this()] {
        if (auto self = weak.lock()) Guarded("DeviceListChangeHandler", [&] { self->DeviceListChangeHandler(); });
    });
    std::lock_guard lock(mutex_);
    SubscribeLocked(platform, Handler::Master, [weak = weak_from_this()](const std::string& p) {
        if (auto self = weak.lock())
            Guarded("MasterTopLevelChangeHandlers", [&] { self->MasterTopLevelChangeHandlers(p); });
    });
    captureList.clear();
    deviceList.clear();
    for (const auto& device : platform->RenderDeviceList()) {
        SubscribeDeviceLocked(device, Handler::Render, "RenderDeviceChangeHandler",
                              &AudioModule::RenderDeviceChangeHandler, device);
        auto configure = device->SpeakerConfigure()->AD()->SpeakerConfigure();
        SubscribeDeviceLocked(configure, Handler::SpeakerEnable, "SpeakerConfigEnablehandler",
                              &AudioModule::SpeakerConfigEnablehandler, device);
        SubscribeDeviceLocked(configure->RoomSetting(), Handler::SpeakerDistance, "SpeakerConfigDistanceHandler",
                              &AudioModule::SpeakerConfigDistanceHandler, device);
        SubscribeDeviceLocked(configure->RoomSetting(), Handler::SpeakerTrim, "SpeakerConfigTrimHandler",
                              &AudioModule::SpeakerConfigTrimHandler, device);
        SubscribeDeviceLocked(device->RtkRenderEffect(), Handler::AdvancedEq, "AdvancedEqualizerChangeHandler",
                              &AudioModule::AdvancedEqualizerChangeHandler, device);
        AddLocked(deviceList, device);
    }
    for (const auto& device : platform->CaptureDeviceList()) {
        SubscribeDeviceLocked(device, Handler::Capture, "CaptureListChangeHandler",
                              &AudioModule::CaptureListChangeHandler, device);
        SubscribeDeviceLocked(device->RtkCaptureBssEffect(), Handler::Microphone,
                              "MicrophoneNoiseCancellationChangeHandler",
                              &AudioModule::MicrophoneNoiseCancellationChangeHandler, device);
        AddLocked(captureList, device);
    }
    return true;
}

namespace {
// The keys every list entry starts with.
JSValue EntryOf(const Rtk::RAudioDevice& device) {
    return JSValue{{"name", OrEmpty(device.Name())},
                   {"swdMMDevApiId", OrEmpty(device.SwdMMDevApiId())},
                   {"volume", static_cast<double>(device.Volume())},
                   {"sEndpointId", OrEmpty(device.sEndpointId())},
                   {"isPlugged", device.IsPlugged()},
                   {"mute", device.Mute()}};
}
}  // namespace

JSValue AudioModule::GetRenderList() {
    JSValue entries = JSValue::array();
    for (const auto& device : Rtk::RAudioCore::Current()->MMPlatform()->SortedRenderDeviceList()) {
        // Binding the engine's view models to the default device needs both of them (made by "InitSR").
        JSValue entry = EntryOf(*device);
        entry["isIntSpk"] = device->IsIntSpk();
        bool isDefault = device->IsDefaultDevice();
        entry["isDefaultDevice"] = isDefault;
        entry["isDefaultCommunicationDevice"] = device->IsDefaultCommunicationDevice();
        entry["dtsSupported"] = DtsEnabled(device->sEndpointId(), isDefault);
        entry["canShowEQ"] = device->RtkRenderEffect()->GlobalEQUIVisible();
        entries.push_back(std::move(entry));
    }
    return JSValue{{"RenderDeviceList", std::move(entries)}};
}

JSValue AudioModule::GetCaptureList() {
    JSValue entries = JSValue::array();
    for (const auto& device : Rtk::RAudioCore::Current()->MMPlatform()->SortedCaptureDeviceList()) {
        JSValue entry = EntryOf(*device);
        entry["isDefaultDevice"] = device->IsDefaultDevice();
        entry["isDefaultCommunicationDevice"] = device->IsDefaultCommunicationDevice();
        entries.push_back(std::move(entry));
    }
    return JSValue{{"CaptureDeviceList", std::move(entries)}};
}

JSValue AudioModule::GetDeviceList() {
    std::lock_guard lock(mutex_);
    return RealTekDeviceList;
}

void AudioModule::DeviceListChangeHandler() {
    Emit({{&Device_List_Changed, true}});
    auto platform = Rtk::RAudioCore::Current()->MMPlatform();
    std::lock_guard lock(mutex_);
    captureList.clear();
    deviceList.clear();
    for (const auto& device : platform->CaptureDeviceList()) {
        SubscribeDeviceLocked(device, Handler::Capture, "CaptureListChangeHandler",
                              &AudioModule::CaptureListChangeHandler, device);
        AddLocked(captureList, device);
    }
    for (const auto& device : platform->RenderDeviceList()) {
        SubscribeDeviceLocked(device, Handler::Render, "RenderDeviceChangeHandler",
                              &AudioModule::RenderDeviceChangeHandler, device);
        SubscribeDeviceLocked(device->RtkRenderEffect(), Handler::AdvancedEq, "AdvancedEqualizerChangeHandler",
                              &AudioModule::AdvancedEqualizerChangeHandler, device);
        AddLocked(deviceList, device);
    }
}

void AudioModule::MasterTopLevelChangeHandlers(const std::string& propertyName) {
    auto platform = Rtk::RAudioCore::Current()->MMPlatform();
    std::vector<Event> events;
    auto volume = [&](float value, std::int32_t& last, const EventSlot& event) {
        std::int32_t v = TruncateToInt32(value);
        if (v == last) return;
        last = v;
        events.emplace_back(&event, v);
    };
    auto mute = [&](bool value, bool& last, const EventSlot& event) {
        if (value == last) return;
        last = value;
        events.emplace_back(&event, value);
    };
    {
        std::lock_guard lock(mutex_);
        if (propertyName == "MasterVolume") {
            volume(platform->MasterVolume(), lastMasterVolume, Render_Master_Volume_Changed);
        } else if (propertyName == "MasterVolumeRecording") {
            volume(platform->MasterVolumeRecording(), lastMasterCaptureVolume, Capture_Master_Volume_Changed);
        } else if (propertyName == "MasterMute") {
            mute(platform->MasterMute(), lastMasterMute, Render_Master_Mute_Changed);
        } else if (propertyName == "MasterMuteRecording") {
            mute(platform->MasterMuteRecording(), lastMasterCaptureMute, Capture_Master_Mute_Changed);
        } else if (propertyName == "EnableSpeakerSwap") {
            events.emplace_back(&Capture_SpeakerSwap_Enabled_Changed, platform->EnableSpeakerSwap());
        } else if (propertyName == "GlobalRenderAinrEnable") {
            events.emplace_back(&Global_Speaker_Noise_Removal_Changed, platform->GlobalRenderAinrEnable());
        }
    }
    Emit(std::move(events));
}

bool AudioModule::VolumeEventLocked(const std::string& propertyName, const Rtk::RAudioDevice& device,
                                    const EventSlot& event, std::vector<Event>& events) {
    std::string key = OrEmpty(device.SwdMMDevApiId());
    float volume = device.Volume();
    bool mute = device.Mute();
    std::int32_t truncated = TruncateToInt32(volume);
    // A device's first notification, whatever it names, only records its values.
    if (!devicesVolume.contains(key) || !devicesMute.contains(key)) {
        devicesVolume[key] = truncated;
        devicesMute[key] = mute;
    }
    bool volumeChanged = devicesVolume[key] != truncated && propertyName == "Volume";
    bool muteChanged = devicesMute[key] != mute && propertyName == "Mute";
    if (!volumeChanged && !muteChanged) return false;
    devicesVolume[key] = truncated;
    devicesMute[key] = mute;
    events.emplace_back(&event, VolumePayload(device, volume, mute));
    return true;
}

void AudioModule::RenderDeviceChangeHandler(const std::string& propertyName, const DevicePtr& device) {
    std::vector<Event> events;
    {
        std::lock_guard lock(mutex_);
        // The engine's endpoint follows the default device once "InitSR" has made the engine's view models.
        if (VolumeEventLocked(propertyName, *device, Render_Device_Volume_Changed, events)) {
            JSValue same = events.back().second;
            events.emplace_back(&Capture_Equalizer_Changed, std::move(same));
        } else if (bool isDefault = propertyName == "IsDefaultDevice" && device->IsDefaultDevice()) {
            JSValue payload{{"id", OrEmpty(device->SwdMMDevApiId())},
                            {"isDefaultDevice", isDefault},
                            {"canShowEQ", device->RtkRenderEffect()->GlobalEQUIVisible()}};
            currentDevice = OrEmpty(device->sEndpointId());
            events.emplace_back(&Render_Default_Device_Changed, payload);
            events.emplace_back(&Speaker_ConfigList_Changed, "");
            events.emplace_back(&Capture_Equalizer_Changed, std::move(payload));
        }
    }
    Emit(std::move(events));
}

void AudioModule::CaptureListChangeHandler(const std::string& propertyName, const DevicePtr& device) {
    std::vector<Event> events;
    {
        std::lock_guard lock(mutex_);
        if (!VolumeEventLocked(propertyName, *device, Capture_Device_Volume_Changed, events) &&
            propertyName == "IsDefaultDevice")
            events.emplace_back(
                &Capture_Default_Device_Changed,
                JSValue{{"id", OrEmpty(device->SwdMMDevApiId())}, {"isDefaultDevice", device->IsDefaultDevice()}});
    }
    Emit(std::move(events));
}

}  // namespace QX::AudioControl
