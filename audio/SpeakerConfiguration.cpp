// Speaker configuration of the default render endpoint: channel layouts, speaker switches, room correction
// with its distances and trims, and the three change events.
#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>

#include "audio/AudioModule.h"
#include "audio/ModuleSupport.h"

namespace QX::AudioControl {

using Detail::OrEmpty;

namespace {

using Configure = Rtk::RSpeakerConfigure;

// Other channel counts, such as 3, give nullopt, and getJsonItem then leaves the name out of the
// record instead of sending an empty one.
std::optional<std::string_view> LayoutName(std::int32_t channels) {
    switch (channels) {
        case 1:
            return "Mono";
        case 2:
            return "Stereo";
        case 4:
            return "Quadraphonic";
        case 6:
            return "5.1 Speaker";
        case 8:
            return "7.1 Speaker";
        default:
            return std::nullopt;
    }
}

// The speakers that have a distance (all but the subwoofer, 3).
constexpr std::array<std::int32_t, 7> kDistanceSpeakers = {0, 1, 2, 4, 5, 6, 7};

// The switches of a configuration, in the order of the records and the enable event.
struct SwitchKey {
    const char* key;
    // Points to the const getter. Where a switch also has a setter of the same name, this type is
    // what selects the right overload.
    bool (Configure::*read)() const;
};
// AddSwitches walks this table for both the records and the enable event, so a new row adds its
// key to both, and the row order is the key order.
constexpr SwitchKey kSwitches[] = {
    {"fullRangeSpeakerVisible", &Configure::FullRangeSpeakerVisible},
    {"fullRangeFrontSpeakerVisible", &Configure::FullRangeFrontSpeakerVisible},
    {"fullRangeFrontSpeakerEnable", &Configure::FullRangeFrontSpeakerEnable},
    {"fullRangeSurroundSpeakerVisible", &Configure::FullRangeSurroundSpeakerVisible},
    {"fullRangeSurroundSpeakerEnable", &Configure::FullRangeSurroundSpeakerEnable},
    {"optionCenterSpeakerEnable", &Configure::OptionCenterSpeakerEnable},
    {"optionCenterSpeakerVisible", &Configure::OptionCenterSpeakerVisible},
    {"optionRearSpeakerEnable", &Configure::OptionRearSpeakerEnable},
    {"optionRearSpeakerVisible", &Configure::OptionRearSpeakerVisible},
    {"optionSideSpeakerEnable", &Configure::OptionSideSpeakerEnable},
    {"optionSideSpeakerVisible", &Configure::OptionSideSpeakerVisible},
    {"optionSubwooferSpeakerEnable", &Configure::OptionSubwooferSpeakerEnable},
    {"optionSubwooferSpeakerVisible", &Configure::OptionSubwooferSpeakerVisible},
};

// The property names that raise each event.
constexpr std::string_view kEnableNames[] = {
    "FullRangeSpeakerVisible",         "FullRangeFrontSpeakerVisible",   "FullRangeFrontSpeakerEnable",
    "FullRangeSurroundSpeakerVisible", "FullRangeSurroundSpeakerEnable", "OptionCenterSpeakerVisible",
    "OptionCenterSpeakerEnable",       "OptionRearSpeakerVisible",       "OptionRearSpeakerEnable",
    "OptionSideSpeakerVisible",        "OptionSideSpeakerEnable",        "OptionSubwooferSpeakerVisible",
    "OptionSubwooferSpeakerEnable"};
// These names must stay in step with kDistanceSpeakers: speaker 3 is missing from both, so a
// change called "SpkDistance3" would raise no event.
constexpr std::string_view kDistanceNames[] = {"SpkDistance0", "SpkDistance1", "SpkDistance2", "SpkDistance4",
                                               "SpkDistance5", "SpkDistance6", "SpkDistance7"};
// Trims cover all eight speakers, the subwoofer (3) included, to match the loop in AddTrims.
constexpr std::string_view kTrimNames[] = {"SpkTrim0", "SpkTrim1", "SpkTrim2", "SpkTrim3",
                                           "SpkTrim4", "SpkTrim5", "SpkTrim6", "SpkTrim7"};

// The configuration and the device owning it, reached as the module always reaches them.
std::shared_ptr<Configure> ConfigurationOf(const DevicePtr& device) {
    return device->SpeakerConfigure()->AD()->SpeakerConfigure();
}

void AddSwitches(JSValue& object, const Configure& configure) {
    for (const auto& s : kSwitches) object[s.key] = (configure.*(s.read))();
}
void AddDistances(JSValue& object, const Rtk::RRoomSetting& room) {
    // Speaker 0 becomes "spkDistance0" and so on for seven keys; there is no "spkDistance3". A
    // null text is stored as "".
    for (std::int32_t s : kDistanceSpeakers) object["spkDistance" + std::to_string(s)] = OrEmpty(room.SpkDistance(s));
}
void AddTrims(JSValue& object, const Rtk::RRoomSetting& room) {
    for (std::int32_t s = 0; s < 8; ++s) object["spkTrim" + std::to_string(s)] = OrEmpty(room.SpkTrim(s));
}

std::shared_ptr<Rtk::RMMPlatform> Platform() { return Rtk::RAudioCore::Current()->MMPlatform(); }

}  // namespace

// numChannels decides just the layout name and currentChannelCount. Everything else is the
// device's present state, so the records of one device agree in all other keys.
JSValue AudioModule::getJsonItem(const DevicePtr& item, std::int32_t numChannels) {
    auto owner = item->SpeakerConfigure()->AD();
    auto configure = owner->SpeakerConfigure();
    auto room = configure->RoomSetting();
    JSValue record = JSValue::object();
    // 6 gives "5.1 Speaker"; 3 has no name, and the key stays absent, so readers must test for it.
    if (auto name = LayoutName(numChannels)) record["speakerConfigureName"] = std::string(*name);
    record["sEndpointId"] = OrEmpty(item->sEndpointId());
    record["isChannelConfigureEnabled"] = owner->IsChannelConfigureEnabled();
    record["nChItemSel"] = owner->SupportChannelConfigureItemSelectedIndex();
    record["currentChannelCount"] = numChannels;
    record["playingSpeaker"] = configure->PlayingSpeaker();
    AddSwitches(record, *configure);
    record["roomCorrectionVisible"] = configure->RoomCorrectionVisible();
    record["roomCorrectionEnable"] = room->RoomCorrectionEnable();
    record["isUseFeet"] = room->IsScaleUnitMeter();  // true for metres, the key's name notwithstanding
    AddDistances(record, *room);
    AddTrims(record, *room);
    return record;
}

JSValue AudioModule::SpeakerConfigurationDeviceList() {
    JSValue records = JSValue::array();
    for (const auto& device : Platform()->RenderDeviceList()) {
        {
            // Every render device is subscribed, default or not, so changes on the others are
            // announced too. The lock covers the subscription alone and is released before the
            // records are built.
            std::lock_guard lock(mutex_);
            SubscribeSpeakerLocked(device);
        }
        // The default device adds one record per supported layout, so layouts of 2, 6 and 8
        // channels give three records. Other devices add none.
        for (const auto& layout : device->SpeakerConfigure()->AD()->SupportChannelConfigureItemList())
            if (device->IsDefaultDevice()) records.push_back(getJsonItem(device, layout.nChannels));
    }
    return records;
}

JSValue AudioModule::SetSpeakerEnable(Text deviceId, Text propertyName, bool value) {
    // The device is looked up first, so an unknown id fails before the property name is
    // considered.
    auto device = RenderDevice(deviceId);
    auto configure = ConfigurationOf(device);
    // One writable switch: its exact property name, the getter that tells whether the device
    // offers it, and the setter.
    struct Row {
        std::string_view name;
        bool (Configure::*gate)() const;
        void (Configure::*write)(bool);
    };
    static constexpr Row kRows[] = {
        {"FullRangeFrontSpeakerEnable", &Configure::FullRangeFrontSpeakerVisible,
         &Configure::FullRangeFrontSpeakerEnable},
        {"FullRangeSurroundSpeakerEnable", &Configure::FullRangeSurroundSpeakerVisible,
         &Configure::FullRangeSurroundSpeakerEnable},
        {"OptionCenterSpeakerEnable", &Configure::OptionCenterSpeakerVisible, &Configure::OptionCenterSpeakerEnable},
        {"OptionRearSpeakerEnable", &Configure::OptionRearSpeakerVisible, &Configure::OptionRearSpeakerEnable},
        {"OptionSubwooferSpeakerEnable", &Configure::OptionSubwooferSpeakerVisible,
         &Configure::OptionSubwooferSpeakerEnable},
        {"OptionSideSpeakerEnable", &Configure::OptionSideSpeakerVisible, &Configure::OptionSideSpeakerEnable},
    };
    std::string name = OrEmpty(propertyName);
    for (const auto& row : kRows) {
        if (row.name != name) continue;
        // A switch that is not visible is refused with false and nothing is written, so the caller
        // can tell a refusal from a write.
        if (!((*configure).*(row.gate))()) return false;
        ((*configure).*(row.write))(value);
        return true;
    }
    // Handled apart from the table because its gate sits on the configuration and its setter on
    // the room setting, while a row holds members of Configure alone.
    if (name == "RoomCorrectionEnable") {
        if (!configure->RoomCorrectionVisible()) return false;
        configure->RoomSetting()->RoomCorrectionEnable(value);
        return true;
    }
    // Reached for any name that matched nothing; the comparison is case-sensitive, so
    // "optionCenterSpeakerEnable" ends here.
    return false;
}

JSValue AudioModule::SetSpeakerDistance(Text deviceId, Text propertyName, Text value) {
    auto room = ConfigurationOf(RenderDevice(deviceId))->RoomSetting();
    std::string name = OrEmpty(propertyName);
    for (std::int32_t s : kDistanceSpeakers) {
        // The name is compared with "SpkDistance0", "SpkDistance1" and so on. "SpkDistance3" is
        // never built, so it falls through to false. The value is handed over as text, without
        // parsing.
        if (name != "SpkDistance" + std::to_string(s)) continue;
        room->SpkDistance(s, value);
        return true;
    }
    return false;
}

JSValue AudioModule::SetSpeakerTrim(Text deviceId, std::int32_t index, std::int32_t value) {
    // Index and value go to the room setting as given, and the answer is true even for an index
    // with no speaker, such as 9; the answer does not prove that a trim changed.
    ConfigurationOf(RenderDevice(deviceId))->RoomSetting()->AdjustSpeakerTrim(index, value);
    return true;
}

JSValue AudioModule::SetSupportChannelConfigureItemSelectedIndex(Text deviceId, std::int32_t value) {
    // The value is an index into the supported layouts, not a channel count, and it is passed on
    // without a range check here.
    RenderDevice(deviceId)->SpeakerConfigure()->AD()->SupportChannelConfigureItemSelectedIndex(value);
    return true;
}

JSValue AudioModule::IsChannelConfigureEnabled() {
    auto platform = Platform();
    std::int32_t index = platform->DefaultRenderDeviceIndex();
    auto devices = platform->AudioDeviceList();
    // The platform reports -1 when there is no default render device. The test turns that, or an
    // index past the end, into an exception instead of an invalid access.
    if (index < 0 || static_cast<std::size_t>(index) >= devices.size())
        throw std::out_of_range("Position " + std::to_string(index) + " is outside the device list.");
    return devices[static_cast<std::size_t>(index)]->IsChannelConfigureEnabled();
}

JSValue AudioModule::IsSpeakerConfigureSupported() { return Rtk::RAudioCore::Current()->Skin()->IsQxConsumerDt(); }

JSValue AudioModule::RestoreDefaultSpeakerConfiguration() {
    // The call goes to the core and names no endpoint, unlike the setters above, which work on one
    // device.
    Rtk::RAudioCore::Current()->RestoreSettings();
    return true;
}

// The work runs later, so what it captures must still be valid then. The span and the handler name
// are not deep copies: pass arrays and literals of static lifetime, as the three callers do. The
// module must be owned by a shared_ptr for shared_from_this to work, and the capture keeps it
// alive until the work is done.
void AudioModule::PostSpeakerEvent(const char* handler, const std::string& propertyName, const DevicePtr& item,
                                   std::span<const std::string_view> names, void (*add)(JSValue&, const DevicePtr&),
                                   EventSlot AudioModule::*event) {
    // The work item reads the component when it runs; its failure goes to the console like a posting one.
    auto work = [self = shared_from_this(), propertyName, item, names, add, event] {
        // The filter sits inside the work, so even a name that raises no event is posted first and
        // dropped when the work runs.
        if (std::find(names.begin(), names.end(), propertyName) == names.end()) return;
        JSValue payload = JSValue::object();
        add(payload, item);
        // Set after the adder has run, which makes "id" the last key of the payload.
        payload["id"] = OrEmpty(item->sEndpointId());
        ((*self).*event)(payload);
    };
    // Two kinds of failure are covered: this try catches a Post that throws, and Guarded handles a
    // failure of the work once it runs. Neither reaches the caller of the handler.
    try {
        UIDispatcher().Post([handler, work = std::move(work)] { Detail::Guarded(handler, work); });
    } catch (const std::exception& e) {
        Detail::ConsoleLine(std::string(handler) + " error: " + e.what());
    }
}

// This handler and the two below differ only in name list, adder and event slot. A property in
// none of the lists, such as "RoomCorrectionEnable", raises no event at all.
void AudioModule::SpeakerConfigEnablehandler(const std::string& propertyName, const DevicePtr& item) {
    PostSpeakerEvent(
        "SpeakerConfigEnablehandler", propertyName, item, kEnableNames,
        [](JSValue& payload, const DevicePtr& device) { AddSwitches(payload, *ConfigurationOf(device)); },
        &AudioModule::Speaker_Config_Enable_Changed);
}

// A change of one distance sends all seven, read when the work runs, so the payload can already
// hold changes made after the one that caused it.
void AudioModule::SpeakerConfigDistanceHandler(const std::string& propertyName, const DevicePtr& item) {
    PostSpeakerEvent(
        "SpeakerConfigDistanceHandler", propertyName, item, kDistanceNames,
        [](JSValue& payload, const DevicePtr& device) {
            AddDistances(payload, *ConfigurationOf(device)->RoomSetting());
        },
        &AudioModule::Speaker_Config_Distance_Changed);
}

void AudioModule::SpeakerConfigTrimHandler(const std::string& propertyName, const DevicePtr& item) {
    PostSpeakerEvent(
        "SpeakerConfigTrimHandler", propertyName, item, kTrimNames,
        [](JSValue& payload, const DevicePtr& device) { AddTrims(payload, *ConfigurationOf(device)->RoomSetting()); },
        &AudioModule::Speaker_Config_Trim_Changed);
}

}  // namespace QX::AudioControl
