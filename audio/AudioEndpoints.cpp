// "Init", the endpoint lists and the handlers that turn the audio core's change notifications into events.
#include <stdexcept>

#include "audio/AudioModule.h"
#include "audio/CheckedTruncation.h"
#include "audio/ModuleSupport.h"
#include "platform/core/Text.h"

namespace QX::AudioControl {

using Detail::OrEmpty;

namespace {

// A handler's failure goes to the diagnostic console, never back to the core.
template <class Fn>
void Guarded(std::string_view handler, Fn&& fn) {
    Detail::Guarded("AudioControl." + std::string(handler), std::forward<Fn>(fn));
}

// Carries the volume with its fraction, although VolumeEventLocked compares whole numbers to
// decide whether to send it.
JSValue VolumePayload(const Rtk::RAudioDevice& device, float volume, bool mute) {
    return JSValue{{"volume", static_cast<double>(volume)}, {"mute", mute}, {"id", OrEmpty(device.SwdMMDevApiId())}};
}

}  // namespace

// The caller holds mutex_, which guards subscriptions_. The handler kind is part of the key, so
// one object can carry several handlers.
void AudioModule::SubscribeLocked(const std::shared_ptr<Rtk::AudioObject>& object, Handler kind,
                                  std::function<void(const std::string&)> handler) {
    // One subscription per (object, handler): a new one replaces the module's earlier one.
    auto key = std::make_pair(static_cast<const void*>(object.get()), kind);
    // The key is a bare address, which a new object may reuse after the old one has died. The
    // token is removed only if the weak pointer still leads to this same object; otherwise it
    // belongs to one that is gone.
    if (auto it = subscriptions_.find(key); it != subscriptions_.end())
        if (auto old = it->second.object.lock(); old == object) old->PropertyChanged().Remove(it->second.token);
    subscriptions_[key] = Subscription{object, object->PropertyChanged().Add(std::move(handler))};
}

namespace {
// The device under an endpoint id of a map, or the failures the a map gives.
DevicePtr Lookup(const std::map<std::string, DevicePtr>& map, const Text& deviceId) {
    // A null id and an unknown id fail with different exceptions; the map is never changed by a
    // lookup.
    if (!deviceId) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("key"));
    auto it = map.find(*deviceId);
    if (it == map.end())
        throw std::out_of_range("The given key '" + *deviceId + "' was not present in the dictionary.");
    return it->second;
}
}  // namespace

DevicePtr AudioModule::RenderDevice(const Text& deviceId) const {
    std::lock_guard lock(mutex_);
    return Lookup(deviceList, deviceId);
}

DevicePtr AudioModule::CaptureDevice(const Text& deviceId) const {
    std::lock_guard lock(mutex_);
    return Lookup(captureList, deviceId);
}

// Throws for a device without an id and for a repeated id; the entry already in the map stays. The
// caller holds mutex_.
void AudioModule::AddLocked(std::map<std::string, DevicePtr>& map, const DevicePtr& device) {
    auto id = device->sEndpointId();
    if (!id) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("key"));
    if (!map.emplace(*id, device).second)
        throw std::invalid_argument("An item with the same key has already been added. Key: " + *id);
}

// Connects to the audio core, subscribes to its notifications and rebuilds both device maps.
// Without a connection it returns false and leaves the maps as they were. It may be called again:
// SubscribeLocked replaces the earlier handlers.
bool AudioModule::Init() {
    Rtk::RAudioCore::Init();
    if (!Rtk::RAudioCore::ConnectToRpc()) return false;
    auto platform = Rtk::RAudioCore::Current()->MMPlatform();
    // Each "Init" adds one more device-list subscription.
    platform->EventWarpper().TriggerEventFunc.Add([weak = weak_from_this()] {
        // The core holds only a weak reference, so a subscription does not keep the module alive,
        // and a notification after its end does nothing.
        if (auto self = weak.lock()) Guarded("DeviceListChangeHandler", [&] { self->DeviceListChangeHandler(); });
    });
    // From here on a device-list change on another thread must wait before it can rebuild the same
    // maps.
    std::lock_guard lock(mutex_);
    SubscribeLocked(platform, Handler::Master, [weak = weak_from_this()](const std::string& p) {
        if (auto self = weak.lock())
            Guarded("MasterTopLevelChangeHandlers", [&] { self->MasterTopLevelChangeHandlers(p); });
    });
    // AddLocked rejects ids it already has, so without clearing, a second call would throw at the
    // first known device.
    captureList.clear();
    deviceList.clear();
    for (const auto& device : platform->RenderDeviceList()) {
        SubscribeLocked(device, Handler::Render, "RenderDeviceChangeHandler", &AudioModule::RenderDeviceChangeHandler,
                        device);
        SubscribeSpeakerLocked(device);
        SubscribeEqualizerLocked(device);
        AddLocked(deviceList, device);
    }
    for (const auto& device : platform->CaptureDeviceList()) {
        SubscribeLocked(device, Handler::Capture, "CaptureListChangeHandler", &AudioModule::CaptureListChangeHandler,
                        device);
        SubscribeMicrophoneLocked(device);
        AddLocked(captureList, device);
    }
    // Null when no capture device is the default.
    currentCaptureDevice = DefaultCaptureDevice();
    return true;
}

// The notifications come from nested objects and name only a property, so the device is bound into
// each handler.
void AudioModule::SubscribeSpeakerLocked(const DevicePtr& device) {
    auto configure = device->SpeakerConfigure()->AD()->SpeakerConfigure();
    SubscribeLocked(configure, Handler::SpeakerEnable, "SpeakerConfigEnablehandler",
                    &AudioModule::SpeakerConfigEnablehandler, device);
    // The room setting's handling: distances, then trims, for every notification.
    SubscribeLocked(configure->RoomSetting(), Handler::SpeakerDistance, "SpeakerConfigDistanceHandler",
                    &AudioModule::SpeakerConfigDistanceHandler, device);
    // Trims and distances listen to the same room setting object. Their different handler kinds
    // keep the two subscriptions apart; with one kind the second would replace the first.
    SubscribeLocked(configure->RoomSetting(), Handler::SpeakerTrim, "SpeakerConfigTrimHandler",
                    &AudioModule::SpeakerConfigTrimHandler, device);
}

void AudioModule::SubscribeMicrophoneLocked(const DevicePtr& device) {
    SubscribeLocked(device->RtkCaptureBssEffect(), Handler::Microphone, "MicrophoneNoiseCancellationChangeHandler",
                    &AudioModule::MicrophoneNoiseCancellationChangeHandler, device);
}

void AudioModule::SubscribeEqualizerLocked(const DevicePtr& device) {
    SubscribeLocked(device->RtkRenderEffect(), Handler::AdvancedEq, "AdvancedEqualizerChangeHandler",
                    &AudioModule::AdvancedEqualizerChangeHandler, device);
}

// Asks the core directly, not captureList, and takes the first device marked as default.
DevicePtr AudioModule::DefaultCaptureDevice() {
    for (const auto& device : Rtk::RAudioCore::Current()->MMPlatform()->CaptureDeviceList())
        if (device->IsDefaultDevice()) return device;
    return nullptr;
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

// Builds the list from the core's sorted devices, not from deviceList. It is more than a query: on
// meeting the default device it also binds the engine's view models to the stored endpoint.
JSValue AudioModule::GetRenderList() {
    JSValue entries = JSValue::array();
    for (const auto& device : Rtk::RAudioCore::Current()->MMPlatform()->SortedRenderDeviceList()) {
        bool isDefault = device->IsDefaultDevice();
        if (isDefault) {
            // The engine's view models (made by "InitSR") follow the default device.
            std::lock_guard lock(mutex_);
            // Both view models must exist, so before "InitSR" this step is skipped. The lock
            // covers only this block and is released before the entry is built.
            if (EFX && SFX) {
                currentDevice = OrEmpty(device->sEndpointId());
                EFX->EndpointInfo(efxEndpointInfo);
                SFX->EndpointInfo(efxEndpointInfo);
            }
        }
        JSValue entry = EntryOf(*device);
        entry["isIntSpk"] = device->IsIntSpk();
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
    // The lock is held while the stored list is copied for the caller.
    std::lock_guard lock(mutex_);
    return RealTekDeviceList;
}

void AudioModule::DeviceListChangeHandler() {
    // Sent before the lock is taken and before the maps are rebuilt, so a failure further down
    // does not hold the event back.
    Emit({{&Device_List_Changed, true}});
    auto platform = Rtk::RAudioCore::Current()->MMPlatform();
    std::lock_guard lock(mutex_);
    captureList.clear();
    deviceList.clear();
    // Stays null unless one of the devices below is the default.
    currentCaptureDevice = nullptr;
    for (const auto& device : platform->CaptureDeviceList()) {
        SubscribeLocked(device, Handler::Capture, "CaptureListChangeHandler", &AudioModule::CaptureListChangeHandler,
                        device);
        AddLocked(captureList, device);
        if (device->IsDefaultDevice()) currentCaptureDevice = device;
    }
    for (const auto& device : platform->RenderDeviceList()) {
        SubscribeLocked(device, Handler::Render, "RenderDeviceChangeHandler", &AudioModule::RenderDeviceChangeHandler,
                        device);
        SubscribeEqualizerLocked(device);
        AddLocked(deviceList, device);
    }
}

// Compares the named property with the value last reported and collects the events under the lock;
// they are sent after it is released.
void AudioModule::MasterTopLevelChangeHandlers(const std::string& propertyName) {
    auto platform = Rtk::RAudioCore::Current()->MMPlatform();
    std::vector<Event> events;
    auto volume = [&](float value, std::int32_t& last, const EventSlot& event) {
        // Only whole steps count: with 41 last reported, 41.9 is dropped and 42.0 is sent as 42.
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
            // No last value is kept for this property or the next, so each notification gives an
            // event.
            events.emplace_back(&Capture_SpeakerSwap_Enabled_Changed, platform->EnableSpeakerSwap());
        } else if (propertyName == "GlobalRenderAinrEnable") {
            events.emplace_back(&Global_Speaker_Noise_Removal_Changed, platform->GlobalRenderAinrEnable());
        }
    }
    Emit(std::move(events));
}

// Adds an event and returns true only if the named property really changed; callers use the result
// to decide whether to look further. The caller holds mutex_.
bool AudioModule::VolumeEventLocked(const std::string& propertyName, const Rtk::RAudioDevice& device,
                                    const EventSlot& event, std::vector<Event>& events) {
    std::string key = OrEmpty(device.SwdMMDevApiId());
    float volume = device.Volume();
    bool mute = device.Mute();
    std::int32_t truncated = TruncateToInt32(volume);
    // A device's first notification, whatever it names, only records its values.
    if (!devicesVolume.contains(key) || !devicesMute.contains(key)) {
        // The values just recorded equal the current ones, so the comparisons below find no change
        // and the first call returns false.
        devicesVolume[key] = truncated;
        devicesMute[key] = mute;
    }
    // The value must differ and the notification must name it. With 40 recorded, "Volume" at 40.9
    // gives nothing, and at 41.0 an event.
    bool volumeChanged = devicesVolume[key] != truncated && propertyName == "Volume";
    bool muteChanged = devicesMute[key] != mute && propertyName == "Mute";
    if (!volumeChanged && !muteChanged) return false;
    // Both values are recorded, since the payload carries both. If a mute change is already
    // visible when "Volume" arrives, the later "Mute" notification sends nothing more.
    devicesVolume[key] = truncated;
    devicesMute[key] = mute;
    events.emplace_back(&event, VolumePayload(device, volume, mute));
    return true;
}

void AudioModule::RenderDeviceChangeHandler(const std::string& propertyName, const DevicePtr& device) {
    std::vector<Event> events;
    {
        std::lock_guard lock(mutex_);
        // The engine's view models follow the default device once "InitSR" has made them.
        if (EFX && device->IsDefaultDevice()) {
            // Has a guard of its own, so a failure in the engine is logged and the events below
            // are still sent.
            Detail::Guarded("AudioControl.RenderDeviceChangeHandler engine binding", [&] {
                for (const auto& info : EFX->EndpointInfos()) efxDevices.insert_or_assign(info->ID(), info);
                currentDevice = OrEmpty(device->sEndpointId());
                auto it = efxDevices.find(currentDevice);
                // An endpoint the engine does not know gives null, which is then passed on to the
                // view models.
                efxEndpointInfo = it == efxDevices.end() ? nullptr : it->second;
                // Sets the endpoint only when it differs, so repeated notifications do not bind it
                // again.
                if (SFX && EFX->EndpointInfo() != efxEndpointInfo) {
                    EFX->EndpointInfo(efxEndpointInfo);
                    SFX->EndpointInfo(efxEndpointInfo);
                }
            });
        }
        if (VolumeEventLocked(propertyName, *device, Render_Device_Volume_Changed, events)) {
            // Copied out first, because adding an entry can move the vector's elements.
            JSValue same = events.back().second;
            events.emplace_back(&Capture_Equalizer_Changed, std::move(same));
        } else if (bool isDefault = propertyName == "IsDefaultDevice" && device->IsDefaultDevice()) {
            // Reached only by a device that has become the default; one that has lost the role
            // sends nothing here.
            JSValue payload{{"id", OrEmpty(device->SwdMMDevApiId())},
                            {"isDefaultDevice", isDefault},
                            {"canShowEQ", device->RtkRenderEffect()->GlobalEQUIVisible()}};
            currentDevice = OrEmpty(device->sEndpointId());
            events.emplace_back(&Render_Default_Device_Changed, payload);
            events.emplace_back(&Speaker_ConfigList_Changed, "");
            // The payload is moved only here, at its last use; the first event took a copy.
            events.emplace_back(&Capture_Equalizer_Changed, std::move(payload));
        }
    }
    Emit(std::move(events));
}

void AudioModule::CaptureListChangeHandler(const std::string& propertyName, const DevicePtr& device) {
    std::vector<Event> events;
    {
        std::lock_guard lock(mutex_);
        // The volume check comes first for every property, since a device's first notification
        // must record its values even when it names something else.
        if (!VolumeEventLocked(propertyName, *device, Capture_Device_Volume_Changed, events) &&
            propertyName == "IsDefaultDevice") {
            bool isDefault = device->IsDefaultDevice();
            // A device that loses the role still sends its event, with false, but the current
            // device stays until another one reports itself as default.
            if (isDefault) currentCaptureDevice = device;
            events.emplace_back(&Capture_Default_Device_Changed,
                                JSValue{{"id", OrEmpty(device->SwdMMDevApiId())}, {"isDefaultDevice", isDefault}});
        }
    }
    Emit(std::move(events));
}

}  // namespace QX::AudioControl
