/*
 * Simulates the audio core in memory, filled from the "audio" section of the machine profile.
 * Devices, effects and engine view models are objects whose members sit in JSON maps, each checked
 * against a schema of names and kinds before it is stored. Reads and changes take one core lock; a
 * change that alters a value queues a notification, which a separate notifier thread raises
 * without that lock. Writes that come from the module are also recorded and traced, while driver
 * changes only take effect and notify. Make builds and loads a core, Current shares one per
 * process, and WaitIdle lets a caller wait until the queued notifications have run.
 */
#include "platform/audio/AudioSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/core/Clock.h"
#include "platform/core/DiagnosticConsole.h"
#include "platform/etw/EventProvider.h"
#include "platform/json/MachineProfile.h"

namespace Velmo::Platform::Audio::Detail {

namespace DTS = DTSApo4xWinRTComponent;

namespace {

// The size of every DTS control table and the bound for control numbers: valid ones run from 0 to
// kControlCount - 1.
constexpr std::int32_t kControlCount = static_cast<std::int32_t>(DTS::ControlsEnum::NumControls);

// The provider is created on first use and not deleted, so it can still be used by code that runs
// during exit.
const Etw::EventProvider& Trace() {
    static const Etw::EventProvider* p =
        new Etw::EventProvider("Velmo-Platform-Audio", "6a0f3c52-8e1d-4b7a-9f25-3d84c1e7b609");
    return *p;
}

// Called after the core's lock has been released, so tracing does not hold up other users of the
// core. The early return avoids building the JSON when no one listens.
void TraceWrite(const WriteRecord& w) {
    if (!Trace().IsEnabled()) return;
    Trace().Write(1, Etw::Level::Informational, "MemberWritten",
                  Json{{"object", w.object}, {"member", w.member}, {"value", w.value}});
}

// Each schema function lists the members an object may have. A name that is missing from its
// schema is refused by Assign, Write and Editor::Set, so a new member needs a row here before a
// profile can mention it.
std::vector<MemberSchema> PlatformSchema() {
    return {{"MasterVolume", MemberKind::Float},     {"MasterVolumeRecording", MemberKind::Float},
            {"MasterMute", MemberKind::Bool},        {"MasterMuteRecording", MemberKind::Bool},
            {"EnableSpeakerSwap", MemberKind::Bool}, {"GlobalRenderAinrEnable", MemberKind::Bool},
            {"SupportSpeakerSwap", MemberKind::Bool}};
}
std::vector<MemberSchema> DriverSchema() {
    return {{"DriverVersion", MemberKind::Text}, {"CombinedMultiStreamEnable", MemberKind::Bool}};
}
std::vector<MemberSchema> SkinSchema() {
    return {{"IsQxConsumerDt", MemberKind::Bool}, {"IsSupportBssGen4", MemberKind::Bool}};
}
std::vector<MemberSchema> DeviceSchema() {
    return {{"Name", MemberKind::Text},
            {"sEndpointId", MemberKind::Text},
            {"SwdMMDevApiId", MemberKind::Text},
            {"IsIntSpk", MemberKind::Bool},
            {"IsIntMic", MemberKind::Bool},
            {"IsVoipRawMode", MemberKind::Bool},
            {"IsPlugged", MemberKind::Bool},
            {"IsChannelConfigureEnabled", MemberKind::Bool},
            {"IsDefaultDevice", MemberKind::Bool},
            {"IsDefaultCommunicationDevice", MemberKind::Bool},
            {"Volume", MemberKind::Float},
            {"Mute", MemberKind::Bool},
            {"SupportChannelConfigureItemList", MemberKind::IntList},  // the layouts' channel counts
            {"SupportChannelConfigureItemSelectedIndex", MemberKind::Int},
            // Not a member of the core's: whether the DTS processing object sits on this endpoint.
            {"dtsSupported", MemberKind::Bool}};
}
// EqGain0 to EqGain9 are the ten bands and match the ten gains of each equalizer item.
std::vector<MemberSchema> RenderEffectSchema() {
    return {{"GlobalEQUIVisible", MemberKind::Bool},
            {"EqGain0", MemberKind::Float},
            {"EqGain1", MemberKind::Float},
            {"EqGain2", MemberKind::Float},
            {"EqGain3", MemberKind::Float},
            {"EqGain4", MemberKind::Float},
            {"EqGain5", MemberKind::Float},
            {"EqGain6", MemberKind::Float},
            {"EqGain7", MemberKind::Float},
            {"EqGain8", MemberKind::Float},
            {"EqGain9", MemberKind::Float},
            {"EqMinValue", MemberKind::Int},
            {"EqMaxValue", MemberKind::Int},
            {"EqPreset", MemberKind::Int},
            {"EqPresetItems", MemberKind::TextList},
            {"IsCurrentEqItemSavable", MemberKind::Bool},
            {"IsCurrentEqItemDupable", MemberKind::Bool},
            {"IsCurrentEqItemDeletable", MemberKind::Bool}};
}
std::vector<MemberSchema> CaptureBssSchema() {
    return {{"IsSupport", MemberKind::Bool},
            {"IsSupportGen4", MemberKind::Bool},
            {"IsPowerOn", MemberKind::Bool},
            {"MultiVoice", MemberKind::Bool},
            {"MultiVoiceVisible", MemberKind::Bool}};
}
std::vector<MemberSchema> CaptureEffectSchema() { return {{"RtkNoiseSuppressionVisible", MemberKind::Bool}}; }
std::vector<MemberSchema> CapturePresetSchema() { return {{"PresetMode", MemberKind::Int}}; }
// The members named in the loop are all booleans; PlayingSpeaker is an integer and is added after
// it.
std::vector<MemberSchema> SpeakerConfigureSchema() {
    std::vector<MemberSchema> s;
    for (std::string_view name :
         {"FullRangeSpeakerVisible", "FullRangeFrontSpeakerVisible", "FullRangeFrontSpeakerEnable",
          "FullRangeSurroundSpeakerVisible", "FullRangeSurroundSpeakerEnable", "OptionCenterSpeakerEnable",
          "OptionCenterSpeakerVisible", "OptionRearSpeakerEnable", "OptionRearSpeakerVisible",
          "OptionSideSpeakerEnable", "OptionSideSpeakerVisible", "OptionSubwooferSpeakerEnable",
          "OptionSubwooferSpeakerVisible", "RoomCorrectionVisible"})
        s.push_back({name, MemberKind::Bool});
    s.push_back({"PlayingSpeaker", MemberKind::Int});
    return s;
}
// The distances and trims are kept as texts, not numbers. There is a row for SpkTrim3 but none for
// SpkDistance3, so a profile that gives the latter is refused as having an unknown member.
std::vector<MemberSchema> RoomSettingSchema() {
    return {{"RoomCorrectionEnable", MemberKind::Bool},
            {"IsScaleUnitMeter", MemberKind::Bool},
            {"SpkDistance0", MemberKind::Text},
            {"SpkDistance1", MemberKind::Text},
            {"SpkDistance2", MemberKind::Text},
            {"SpkDistance4", MemberKind::Text},
            {"SpkDistance5", MemberKind::Text},
            {"SpkDistance6", MemberKind::Text},
            {"SpkDistance7", MemberKind::Text},
            {"SpkTrim0", MemberKind::Text},
            {"SpkTrim1", MemberKind::Text},
            {"SpkTrim2", MemberKind::Text},
            {"SpkTrim3", MemberKind::Text},
            {"SpkTrim4", MemberKind::Text},
            {"SpkTrim5", MemberKind::Text},
            {"SpkTrim6", MemberKind::Text},
            {"SpkTrim7", MemberKind::Text}};
}
std::vector<MemberSchema> ViewModelSchema() {
    return {{"APOType", MemberKind::Text},          {"IsLoaded", MemberKind::Bool},
            {"IsPowerOn", MemberKind::Bool},        {"IsAPIInitialized", MemberKind::Bool},
            {"IsRPCInitialized", MemberKind::Bool}, {"EngineName", MemberKind::Text},
            {"ContentType", MemberKind::Text},      {"ContentTypes", MemberKind::TextList},
            {"EnableEQ", MemberKind::Bool},         {"DetectedContentType", MemberKind::Text}};
}
std::vector<MemberSchema> UserParamSchema() { return {{"Value", MemberKind::Double}}; }

// The two roles that at most one device of a direction holds at a time. SetLocked uses this to
// decide when the other devices must give a role up.
bool IsRole(std::string_view member) { return member == "IsDefaultDevice" || member == "IsDefaultCommunicationDevice"; }

// Supplies the end of Coerce's error message, as in: The audio member "Volume" takes a number.
const char* KindText(MemberKind k) {
    switch (k) {
        case MemberKind::Bool:
            return "a boolean";
        case MemberKind::Float:
            return "a number";
        case MemberKind::Int:
            return "a 32-bit integer";
        case MemberKind::Text:
            return "a text or null";
        case MemberKind::Double:
            return "a number";
        case MemberKind::TextList:
            return "an array of texts or nulls";
        case MemberKind::IntList:
            return "an array of 32-bit integers";
    }
    return "a value";
}

// A value of the member's kind, or std::invalid_argument. Numbers become the nearest float (beyond the
// float range an infinity), as the core keeps them.
Json Coerce(const MemberSchema& schemaRow, const Json& value, std::string_view qualified) {
    // Throws in every case. It is declared to return Json so that it can stand in a return
    // statement or in one arm of a conditional.
    auto fail = [&]() -> Json {
        throw std::invalid_argument("The audio member \"" + std::string(qualified) + "\" takes " + KindText(schemaRow.kind) +
                                    ".");
    };
    switch (schemaRow.kind) {
        case MemberKind::Bool:
            return value.is_boolean() ? value : fail();
        case MemberKind::Float: {
            if (!value.is_number()) return fail();
            double d = value.get<double>();
            constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
            // The range is tested in double before the cast, because converting a double beyond
            // the float range is undefined behaviour in C++. For example 1e39 is above the largest
            // float, about 3.4e38, and becomes infinity.
            float f = d > kMax    ? std::numeric_limits<float>::infinity()
                      : d < -kMax ? -std::numeric_limits<float>::infinity()
                                  : static_cast<float>(d);
            // The rounded float is stored as a double, so 0.1 is kept as about 0.100000001. Every
            // write goes through the same rounding, which lets SetLocked see a second write of 0.1
            // as no change.
            return Json(static_cast<double>(f));
        }
        case MemberKind::Int: {
            auto i = ReadInteger<std::int32_t>(value);
            return i ? Json(*i) : fail();
        }
        case MemberKind::Text:
            return value.is_string() || value.is_null() ? value : fail();
        case MemberKind::Double:
            return value.is_number() ? Json(value.get<double>()) : fail();
        case MemberKind::TextList:
            if (!value.is_array()) return fail();
            for (const auto& t : value)
                if (!t.is_string() && !t.is_null()) return fail();
            return value;
        // The list is rebuilt from the integers that were read, so what is stored holds only
        // values that fit 32 bits. One bad entry refuses the whole list.
        case MemberKind::IntList: {
            if (!value.is_array()) return fail();
            Json out = Json::array();
            for (const auto& i : value) {
                auto v = ReadInteger<std::int32_t>(i);
                if (!v) return fail();
                out.push_back(*v);
            }
            return out;
        }
    }
    return fail();
}

}  // namespace

std::vector<MemberSchema> EngineViewModelSchema() { return ViewModelSchema(); }

// Each value returned for a kind is one that Coerce accepts for that kind, so a default can be
// written back. For a text that is null, not an empty text.
Json DefaultOf(MemberKind kind) {
    switch (kind) {
        case MemberKind::Bool:
            return false;
        case MemberKind::Float:
            return 0.0;
        case MemberKind::Int:
            return 0;
        case MemberKind::Text:
            return nullptr;
        case MemberKind::Double:
            return 0.0;
        case MemberKind::TextList:
        case MemberKind::IntList:
            return Json::array();
    }
    return nullptr;
}

namespace {

// The result points into the schema passed in, so that vector must stay alive while the row is
// used. Null means that the name is unknown.
const MemberSchema* FindMemberSchema(const std::vector<MemberSchema>& schema, std::string_view name) {
    for (const auto& s : schema)
        if (s.name == name) return &s;
    return nullptr;
}

// The built-in equalizer items, in the order of eEqPresets, with their gains.
std::vector<EqItem> BuiltInEqItems() {
    // Whole-number gains from -6 to 7, inside the -12 to 12 range that MakeDevice sets by default.
    // The position of an item in the table matters, so new items must not be put between existing
    // ones.
    static constexpr std::pair<std::string_view, std::array<std::int8_t, 10>> kItems[] = {
        {"None", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},          {"Pop", {-1, 0, 2, 4, 5, 4, 2, 0, -1, -1}},
        {"Live", {-3, 0, 2, 3, 3, 3, 2, 1, 1, 1}},         {"Club", {0, 0, 4, 3, 3, 3, 2, 0, 0, 0}},
        {"Rock", {5, 3, -3, -5, -2, 2, 5, 6, 6, 6}},       {"Bass", {6, 6, 5, 3, 1, 0, 0, 0, 0, 0}},
        {"Treble", {0, 0, 0, 0, 0, 1, 3, 5, 6, 7}},        {"Vocal", {-2, -3, -3, 1, 4, 4, 3, 1, 0, -2}},
        {"Powerful", {5, 4, 0, -1, 0, 2, 4, 5, 5, 5}},     {"Dance", {6, 4, 1, 0, 0, -2, -3, -3, 0, 0}},
        {"Soft", {2, 1, 0, -1, 0, 2, 4, 5, 6, 7}},         {"Party", {5, 5, 0, 0, 0, 0, 0, 0, 5, 5}},
        {"Classical", {0, 0, 0, 0, 0, 0, -4, -4, -4, -6}}, {"Jazz", {3, 2, 1, 2, -1, -1, 0, 1, 2, 3}}};
    std::vector<EqItem> items;
    for (const auto& [name, gains] : kItems) {
        EqItem item{std::string(name), {}, true};
        for (std::size_t i = 0; i < gains.size(); ++i) item.gains[i] = gains[i];
        items.push_back(std::move(item));
    }
    return items;
}

// The nested objects of an object, by the member name that reaches them.
std::vector<std::pair<std::string_view, AudioObject*>> Children(AudioObject& object) {
    // Gives raw pointers that belong to the object passed in and are valid only while it lives.
    // RoomSetting is reached through SpeakerConfigure and not directly from the device, which
    // gives the two-step path "SpeakerConfigure.RoomSetting".
    if (auto* d = dynamic_cast<RAudioDevice*>(&object))
        return {{"RtkRenderEffect", d->RtkRenderEffect().get()},
                {"RtkCaptureBssEffect", d->RtkCaptureBssEffect().get()},
                {"RtkCaptureEffect", d->RtkCaptureEffect().get()},
                {"RtkCapturePresetApoEffect", d->RtkCapturePresetApoEffect().get()},
                {"SpeakerConfigure", d->SpeakerConfigure().get()}};
    if (auto* c = dynamic_cast<RSpeakerConfigure*>(&object)) return {{"RoomSetting", c->RoomSetting().get()}};
    return {};
}

// The core that the whole process shares. The mutex guards the pointer, not the core's contents,
// which have a lock of their own.
struct Process {
    std::mutex mutex;
    std::shared_ptr<AudioSystem> current;
};
Process& ProcessState() {
    static Process* p = new Process();  // never destroyed: the core may be used during exit
    return *p;
}

// No profile, no "audio" member and a null "audio" all give nullopt, and the core then starts with
// no devices. A profile that is not an object is an error instead.
std::optional<Json> AudioSectionOfProfile() {
    auto profile = ReadMachineProfile();
    if (!profile) return std::nullopt;
    if (!profile->is_object()) throw std::invalid_argument("The machine profile is not a JSON object.");
    auto it = profile->find("audio");
    if (it == profile->end() || it->is_null()) return std::nullopt;
    return *it;
}

}  // namespace

AudioSystem::AudioSystem() : notifier_(std::make_unique<Dispatcher>("AudioCore", Clock::Real())) {}

AudioSystem::~AudioSystem() = default;

// The objects need a weak reference to the core, which exists only once the shared pointer does,
// so they are made here and not in the constructor. The DTS defaults must have their full size
// before Load, which stores the profile's controls by index.
std::shared_ptr<AudioSystem> AudioSystem::Make(const std::optional<Json>& section) {
    auto s = std::make_shared<AudioSystem>();
    s->platform_ = std::make_shared<RMMPlatform>(s, PlatformSchema(), "");
    s->driver_ = std::make_shared<RDriverInformation>(s, DriverSchema(), "");
    s->skin_ = std::make_shared<RSkin>(s, SkinSchema(), "");
    s->dtsDefaults_.assign(static_cast<std::size_t>(kControlCount), 0);
    if (section) s->Load(*section);
    return s;
}

// Builds the core on first use, under the lock, so two threads cannot make two. If the profile is
// refused, the exception leaves the pointer null and the next call tries again.
std::shared_ptr<AudioSystem> AudioSystem::Current() {
    auto& p = ProcessState();
    std::lock_guard lock(p.mutex);
    if (!p.current) p.current = Make(AudioSectionOfProfile());
    return p.current;
}

void AudioSystem::Replace(std::shared_ptr<AudioSystem> system) {
    auto& p = ProcessState();
    std::shared_ptr<AudioSystem> old;  // let go outside the lock: its notifier thread may be using Current()
    {
        std::lock_guard lock(p.mutex);
        // Passing null empties the slot, and the next Current() then builds a core from the
        // profile again.
        old = std::exchange(p.current, std::move(system));
    }
}

// Refuses the section at the first member it does not know or cannot read. What was loaded before
// that point stays in this core, but Make lets the exception through, so its caller gets no
// half-loaded core.
void AudioSystem::Load(const Json& section) {
    if (!section.is_object()) throw std::invalid_argument("The machine profile's \"audio\" is not an object.");
    hasSection_ = true;
    for (auto it = section.begin(); it != section.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        // A short form for the one member: the value is wrapped into an object and takes the same
        // path as "DriverInformation".
        if (key == "driverVersion") {
            Assign(*driver_, Json{{"DriverVersion", v}}, "the audio driver");
        } else if (key == "DriverInformation") {
            Assign(*driver_, v, "the audio driver");
        } else if (key == "Skin") {
            Assign(*skin_, v, "the audio skin");
        } else if (key == "engine") {
            LoadEngine(v);
        } else if (key == "platform") {
            Assign(*platform_, v, "the audio platform");
        } else if (key == "render" || key == "capture") {
            if (!v.is_array())
                throw std::invalid_argument("The audio profile's \"" + key + "\" is not an array of devices.");
            for (const auto& d : v) {
                // MakeDevice takes the core's lock itself, so it has to run before the lock is
                // taken here.
                auto device = MakeDevice(key == "render", d);
                std::lock_guard lock(mutex_);
                (key == "render" ? render_ : capture_).push_back(device);
                // The device already holds the value true, so this call only takes the role away
                // from the others. If two render devices both claim IsDefaultDevice, the one
                // listed later keeps it and the earlier one becomes false.
                for (const char* role : {"IsDefaultDevice", "IsDefaultCommunicationDevice"})
                    if (device->values_[role] == true) SetLocked(*device, role, true, false);
            }
        } else if (key == "dts") {
            if (!v.is_object()) throw std::invalid_argument("The audio profile's \"dts\" is not an object.");
            // Set for an empty "dts" object too: having the member is enough, whatever it holds.
            hasDts_ = true;
            for (auto d = v.begin(); d != v.end(); ++d) {
                if (d.key() == "modes") {
                    if (!d.value().is_array())
                        throw std::invalid_argument("The audio profile's DTS \"modes\" is not an array.");
                    for (const auto& m : d.value()) dtsModes_.push_back(OperatingModeOf(m));
                } else if (d.key() == "controls") {
                    if (!d.value().is_object())
                        throw std::invalid_argument("The audio profile's DTS \"controls\" is not an object.");
                    for (auto c = d.value().begin(); c != d.value().end(); ++c) {
                        // Control numbers are object keys in JSON and so arrive as texts. The key
                        // "12" is parsed to the number 12, while a key that does not parse becomes
                        // null, yields no integer and is refused below.
                        auto control = ReadInteger<std::int32_t>(TryParseJson(c.key()).value_or(Json()));
                        auto value = ReadInteger<std::int32_t>(c.value());
                        if (!control || *control < 0 || *control >= kControlCount || !value)
                            throw std::invalid_argument("The audio profile's DTS control \"" + c.key() +
                                                        "\" is not a control number with a 32-bit integer value.");
                        dtsDefaults_[static_cast<std::size_t>(*control)] = *value;
                    }
                } else {
                    throw std::invalid_argument("Unknown member \"" + d.key() + "\" of the audio profile's \"dts\".");
                }
            }
        } else {
            throw std::invalid_argument("Unknown member \"" + key + "\" of the machine profile's \"audio\".");
        }
    }
}

// Accepts a mode by name or by number. A text that matches no name falls through to the number
// check and ends in the exception.
std::int32_t AudioSystem::OperatingModeOf(const Json& mode) {
    static constexpr std::pair<std::string_view, DTS::OperatingModeEnum> kNames[] = {
        {"APO4_Music", DTS::OperatingModeEnum::APO4_Music},
        {"APO4_Movie", DTS::OperatingModeEnum::APO4_Movie},
        {"APO4_Voice", DTS::OperatingModeEnum::APO4_Voice},
        {"APO4_Game1", DTS::OperatingModeEnum::APO4_Game1},
        {"APO4_Game2", DTS::OperatingModeEnum::APO4_Game2},
        {"APO4_Game3", DTS::OperatingModeEnum::APO4_Game3},
        {"APO4_Custom_Audio", DTS::OperatingModeEnum::APO4_Custom_Audio},
        {"APO4_Off", DTS::OperatingModeEnum::APO4_Off},
        {"APO4_Automatic", DTS::OperatingModeEnum::APO4_Automatic}};
    if (mode.is_string())
        for (const auto& [name, value] : kNames)
            if (name == mode.get<std::string>()) return static_cast<std::int32_t>(value);
    if (auto v = ReadInteger<std::int32_t>(mode); v && DTS::IsOperatingMode(*v)) return *v;
    throw std::invalid_argument("The audio profile's DTS mode " + mode.dump() + " is not an operating mode.");
}

// Builds a device with all its nested effects, then applies the profile's description on top. The
// device owns the effects, and they refer back to it weakly, so the two do not keep each other
// alive.
std::shared_ptr<RAudioDevice> AudioSystem::MakeDevice(bool render, const Json& description) {
    if (!description.is_object()) throw std::invalid_argument("An audio device of the profile is not an object.");
    auto self = weak_from_this();
    auto d = std::make_shared<RAudioDevice>(self, DeviceSchema(), "");
    d->device_ = d;
    d->render_ = render;
    // Makes one nested object in the given slot, taking its class from the slot's pointer type.
    // The prefix is what qualifies member names in records and errors, as in
    // "SpeakerConfigure.RoomSetting.SpkTrim0".
    auto effect = [&](auto& slot, std::vector<MemberSchema> schema, std::string prefix) {
        slot = std::make_shared<typename std::decay_t<decltype(slot)>::element_type>(self, std::move(schema),
                                                                                     std::move(prefix));
        slot->device_ = d;
    };
    effect(d->renderEffect_, RenderEffectSchema(), "RtkRenderEffect.");
    effect(d->captureBssEffect_, CaptureBssSchema(), "RtkCaptureBssEffect.");
    effect(d->captureEffect_, CaptureEffectSchema(), "RtkCaptureEffect.");
    effect(d->capturePresetEffect_, CapturePresetSchema(), "RtkCapturePresetApoEffect.");
    effect(d->speakerConfigure_, SpeakerConfigureSchema(), "SpeakerConfigure.");
    // The slot lies inside the speaker configuration, so that object must have been made by the
    // line before.
    effect(d->speakerConfigure_->roomSetting_, RoomSettingSchema(), "SpeakerConfigure.RoomSetting.");
    std::lock_guard lock(mutex_);
    auto& eq = *d->renderEffect_;
    // The defaults are set before the description is assigned, so a profile can replace the range
    // and any value that Refresh derives.
    eq.values_["EqMinValue"] = -12;
    eq.values_["EqMaxValue"] = 12;
    eq.items_ = BuiltInEqItems();
    Editor e(*this, false);  // no one is subscribed yet: nothing is notified
    eq.Refresh(e);
    Assign(*d, description, "an audio device");
    // Remembers the two speaker objects as the profile left them. RestoreSettingsLocked writes
    // these copies back, so they must be taken after Assign.
    for (AudioObject* o : {static_cast<AudioObject*>(d->speakerConfigure_.get()),
                           static_cast<AudioObject*>(d->speakerConfigure_->roomSetting_.get())})
        o->initial_ = o->values_;
    return d;
}

// Fills an object while loading: values are checked and stored directly, with no notification and
// no record. A key that names a nested object recurses with that object's own schema; any other
// key must be a member. Members stored before a refused one keep their new values.
void AudioSystem::Assign(AudioObject& object, const Json& members, const char* what) {
    if (!members.is_object())
        throw std::invalid_argument(std::string("The members of ") + what + " are not an object.");
    for (auto it = members.begin(); it != members.end(); ++it) {
        bool nested = false;
        for (auto& [name, child] : Children(object))
            if (name == it.key()) {
                Assign(*child, it.value(), what);
                nested = true;
            }
        if (nested) continue;
        const MemberSchema* schemaRow = FindMemberSchema(object.schema_, it.key());
        if (!schemaRow)
            throw std::invalid_argument("Unknown member \"" + object.memberPrefix_ + it.key() + "\" of " + what + ".");
        object.values_[it.key()] = Coerce(*schemaRow, it.value(), object.memberPrefix_ + it.key());
    }
}

// Returns a copy, so the caller can go on using the value after the lock is released. The check
// first lets a member be made to fail on purpose, see MakeMemberThrow.
Json AudioSystem::Read(const AudioObject& object, std::string_view member) const {
    std::lock_guard lock(mutex_);
    CheckLocked(object.memberPrefix_ + std::string(member));
    auto it = object.values_.find(member);
    if (it == object.values_.end()) throw std::logic_error("The audio core has no member " + std::string(member) + ".");
    return it->second;
}

// The order of steps matters. The value is checked before it is recorded, so a refused write
// leaves no record; it is recorded before it is compared, so writing the value a member already
// has is recorded but notifies no one. Origin::Module adds the record, the trace and the object's
// own reaction.
void AudioSystem::Write(AudioObject& object, std::string_view member, const Json& value, Origin origin) {
    std::string qualified = object.memberPrefix_ + std::string(member);
    std::optional<WriteRecord> traced;
    {
        std::lock_guard lock(mutex_);
        CheckLocked(qualified);
        const MemberSchema* schemaRow = FindMemberSchema(object.schema_, member);
        if (!schemaRow) throw std::invalid_argument("Unknown audio member \"" + qualified + "\".");
        Json v = Coerce(*schemaRow, value, qualified);
        if (origin == Origin::Module) {
            writes_.push_back({LabelLocked(object), qualified, v});
            // Copied out of the list, because another thread may clear or extend the list once the
            // lock is gone.
            traced = writes_.back();
        }
        SetLocked(object, std::string(member), std::move(v), true);
        if (origin == Origin::Module) {
            Editor e(*this);
            // Runs after the new value is stored, so the object's reaction sees it. Changes it
            // makes through the Editor are stored and notified but add no records.
            object.OnWritten(e, member);
        }
    }
    if (traced) TraceWrite(*traced);
}

// Runs a change of several steps as one, under a single hold of the lock. The callback has to work
// through the Editor, since Read and Write take the same lock. The call is recorded before the
// callback runs, so it stays on record even when the callback throws.
void AudioSystem::Edit(AudioObject& object, std::string_view call, const Json& arguments,
                       const std::function<void(Editor&)>& change, bool record) {
    std::string qualified = object.memberPrefix_ + std::string(call);
    std::optional<WriteRecord> traced;
    {
        std::lock_guard lock(mutex_);
        CheckLocked(qualified);
        if (record) {
            writes_.push_back({LabelLocked(object), qualified, arguments});
            traced = writes_.back();
        }
        Editor e(*this);
        if (change) change(e);
    }
    if (traced) TraceWrite(*traced);
}

// Records a call that belongs to no single object, under the label "Core" and with a null value.
// An empty callback is allowed and leaves just the record.
void AudioSystem::CoreCall(std::string_view call, const std::function<void(Editor&)>& change) {
    WriteRecord w{"Core", std::string(call), nullptr};
    {
        std::lock_guard lock(mutex_);
        CheckLocked(call);
        writes_.push_back(w);
        Editor e(*this);
        if (change) change(e);
    }
    TraceWrite(w);
}

// Puts the speaker configuration and room settings of every device back to what they were when the
// device was made. Set skips members that still have their first value, so handlers hear only
// about real differences. Other members, such as volume, are left as they are.
void AudioSystem::RestoreSettingsLocked(Editor& e) {
    for (const DeviceList* list : {&render_, &capture_})
        for (const auto& d : *list)
            for (AudioObject* o : {static_cast<AudioObject*>(d->speakerConfigure_.get()),
                                   static_cast<AudioObject*>(d->speakerConfigure_->roomSetting_.get())})
                for (const auto& [member, value] : o->initial_) e.Set(*o, member, value);
}

// The reference points into the object's own map, so it must not be kept beyond the edit that
// holds the lock. A wrong name is a logic_error here, unlike in Write, because it comes from the
// code and not from a caller's data.
const Json& Editor::Get(const AudioObject& object, std::string_view member) const {
    auto it = object.values_.find(member);
    if (it == object.values_.end()) throw std::logic_error("The audio core has no member " + std::string(member) + ".");
    return it->second;
}

// Applies the same check and rounding as Write, so a value set from inside the core cannot differ
// in kind from one that is written.
void Editor::Set(AudioObject& object, std::string_view member, Json value) {
    const MemberSchema* schemaRow = FindMemberSchema(object.schema_, member);
    if (!schemaRow) throw std::logic_error("The audio core has no member " + std::string(member) + ".");
    system_.SetLocked(object, std::string(member), Coerce(*schemaRow, value, object.memberPrefix_ + std::string(member)),
                      notify_);
}

// For changes that are not kept in the member map, such as a view model's EndpointInfo, where
// SetLocked cannot notice the difference itself.
void Editor::Notify(AudioObject& object, std::string member) {
    if (notify_) system_.NotifyLocked(object.shared_from_this(), std::move(member));
}

// Every change after loading ends here. It stores the value and notifies only if it differs.
// Granting a role first clears it on the other devices of the same direction, so handlers hear of
// the loss before the gain.
void AudioSystem::SetLocked(AudioObject& object, const std::string& member, Json value, bool notify) {
    auto* device = dynamic_cast<RAudioDevice*>(&object);
    if (device && IsRole(member) && value == true) {
        // This runs even if the device already holds the role; Load and AddDevice depend on that,
        // since their device has the value before it joins the list.
        for (const auto& other : ListLocked(device->render_)) {
            if (other.get() == device || other->values_[member] != true) continue;
            other->values_[member] = false;
            if (notify) NotifyLocked(other, member);
        }
    }
    Json& current = object.values_[member];
    if (current == value) return;
    current = std::move(value);
    if (notify) NotifyLocked(object.shared_from_this(), member);
}

// The queued function holds the object strongly, so it is still there when the handlers run, even
// if its device has been removed meanwhile.
void AudioSystem::NotifyLocked(std::shared_ptr<AudioObject> object, std::string member) {
    Deliver([object = std::move(object), member = std::move(member)] { object->PropertyChanged().Raise(member); });
}

void AudioSystem::NotifyListLocked() {
    Deliver([platform = platform_] { platform->EventWarpper().TriggerEventFunc.Raise(); });
}

// Queued under the core's lock, so that notifications keep the order of the changes.
void AudioSystem::Deliver(std::function<void()> raise) {
    {
        // Counted before it is posted, so WaitIdle cannot see zero while a notification is on its
        // way.
        std::lock_guard lock(idleMutex_);
        ++pending_;
    }
    // The queued function keeps the core alive until the handlers have run. An exception from a
    // handler is written to the console and goes no further, so the count below is still reduced
    // and later notifications still run.
    notifier_->Post([self = shared_from_this(), raise = std::move(raise)] {
        try {
            raise();
        } catch (const std::exception& e) {
            DiagnosticConsole::WriteLine(fmt::format("velmo: an audio change handler failed: {}", e.what()));
        } catch (...) {
            DiagnosticConsole::WriteLine("velmo: an audio change handler failed");
        }
        std::lock_guard lock(self->idleMutex_);
        // Reduced after the handlers return. A change made inside a handler has by then added its
        // own count, so WaitIdle also waits for the notifications that handlers cause.
        if (--self->pending_ == 0) self->idle_.notify_all();
    });
}

// Chooses the object name for a write record. A nested effect is labelled with its device's
// endpoint id, so a gain written on it shows that id together with the member
// "RtkRenderEffect.EqGain0".
std::string AudioSystem::LabelLocked(const AudioObject& object) const {
    if (&object == platform_.get()) return "MMPlatform";
    if (&object == driver_.get()) return "DriverInformation";
    if (&object == skin_.get()) return "Skin";
    if (dynamic_cast<const SECOMNUW::ViewModel*>(&object)) {
        const Json& type = object.values_.at("APOType");
        return type.is_string() ? type.get<std::string>() : std::string("ViewModel");
    }
    if (auto* p = dynamic_cast<const SECOMNUW::UserParamViewModel*>(&object)) return p->label_;
    if (auto device = object.device_.lock()) {
        const Json& id = device->values_.at("sEndpointId");
        return id.is_string() ? id.get<std::string>() : std::string();
    }
    return {};
}

// Returns a copy of the list but not of the devices: later additions do not show in it, while
// changes to a listed device do.
DeviceList AudioSystem::Devices(bool render) const {
    std::lock_guard lock(mutex_);
    return ListLocked(render);
}

// Orders a copy by name and leaves the core's own order alone. Devices without a name come first,
// and equal names keep their order because the sort is stable: "B", null, "A" becomes null, "A",
// "B". The comparison goes by character code, so capitals sort before small letters.
DeviceList AudioSystem::SortedDevices(bool render) const {
    std::lock_guard lock(mutex_);
    DeviceList sorted = ListLocked(render);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const Json& x = a->values_.at("Name");
        const Json& y = b->values_.at("Name");
        if (x.is_null() || y.is_null()) return x.is_null() && !y.is_null();
        // Text members hold a string or null, and null was dealt with above, so both references
        // are to strings.
        return x.template get_ref<const std::string&>() < y.template get_ref<const std::string&>();
    });
    return sorted;
}

// The index counts in the order of Devices, not of SortedDevices. The result is -1 when no device
// has the role.
std::int32_t AudioSystem::DefaultIndex(bool render) const {
    std::lock_guard lock(mutex_);
    const auto& list = ListLocked(render);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->values_.at("IsDefaultDevice") == true) return static_cast<std::int32_t>(i);
    return -1;
}

// Works like the loading of a device, but on a core in use, so lost roles and the longer list are
// notified. The device joins the list before its roles are settled, and the list event is queued
// last.
void AudioSystem::AddDevice(bool render, const Json& description) {
    auto device = MakeDevice(render, description);
    std::lock_guard lock(mutex_);
    (render ? render_ : capture_).push_back(device);
    for (const char* role : {"IsDefaultDevice", "IsDefaultCommunicationDevice"})
        if (device->values_[role] == true) SetLocked(*device, role, true, true);
    NotifyListLocked();
}

// A role the device held is not passed on: after the default render device is removed,
// DefaultIndex gives -1 until another is made the default. Those who still hold the device can go
// on using the object.
void AudioSystem::RemoveDevice(const std::string& endpointId) {
    std::lock_guard lock(mutex_);
    for (DeviceList* list : {&render_, &capture_}) {
        auto it = std::find_if(list->begin(), list->end(),
                               [&](const auto& d) { return d->values_.at("sEndpointId") == endpointId; });
        if (it != list->end()) {
            list->erase(it);
            NotifyListLocked();
            return;
        }
    }
    throw std::invalid_argument("No audio device has the id \"" + endpointId + "\".");
}

std::shared_ptr<RAudioDevice> AudioSystem::FindDevice(const std::string& endpointId) const {
    std::lock_guard lock(mutex_);
    for (const DeviceList* list : {&render_, &capture_})
        for (const auto& d : *list)
            if (d->values_.at("sEndpointId") == endpointId) return d;
    throw std::invalid_argument("No audio device has the id \"" + endpointId + "\".");
}

// Walks a dotted path to the object that has the member. "SpeakerConfigure.RoomSetting.SpkTrim0"
// goes through two children and gives the room setting with "SpkTrim0". The last part is not
// looked up here; Read and Write refuse it if it is unknown.
std::pair<AudioObject*, std::string> AudioSystem::Resolve(RAudioDevice& device, std::string_view path) const {
    AudioObject* object = &device;
    for (;;) {
        auto dot = path.find('.');
        if (dot == std::string_view::npos) return {object, std::string(path)};
        AudioObject* next = nullptr;
        for (auto& [name, child] : Children(*object))
            if (name == path.substr(0, dot)) next = child;
        if (!next) throw std::invalid_argument("Unknown audio member \"" + std::string(path) + "\".");
        object = next;
        path.remove_prefix(dot + 1);
    }
}

// Refuses to run on the notifier thread, because the notification being handled is still counted
// and the wait would never end.
void AudioSystem::WaitIdle() {
    if (notifier_->HasThreadAccess())
        throw std::logic_error("The audio core's notifications cannot be waited for from a change handler.");
    std::unique_lock lock(idleMutex_);
    idle_.wait(lock, [this] { return pending_ == 0; });
}

std::vector<WriteRecord> AudioSystem::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void AudioSystem::ClearWrites() {
    std::lock_guard lock(mutex_);
    writes_.clear();
}

// Makes later uses of a member or call throw, for trying out failures. The name must be the
// qualified one, such as "RtkRenderEffect.EqGain0", because that is what Read, Write and Edit look
// up. A second message for the same name replaces the first.
void AudioSystem::MakeMemberThrow(const std::string& member, const std::string& message) {
    std::lock_guard lock(mutex_);
    throwing_[member] = message;
}

void AudioSystem::ClearThrowingMembers() {
    std::lock_guard lock(mutex_);
    throwing_.clear();
}

void AudioSystem::CheckLocked(std::string_view member) const {
    auto it = throwing_.find(member);
    if (it != throwing_.end()) throw std::runtime_error(it->second);
}

void AudioSystem::CheckMember(std::string_view member) const {
    std::lock_guard lock(mutex_);
    CheckLocked(member);
}

// A default device whose id is null is passed over, so nullopt can mean either that there is no
// default or that it has no id.
std::optional<std::string> AudioSystem::DefaultRenderEndpoint() const {
    std::lock_guard lock(mutex_);
    for (const auto& d : render_)
        if (d->values_.at("IsDefaultDevice") == true) {
            const Json& id = d->values_.at("sEndpointId");
            if (id.is_string()) return id.get<std::string>();
        }
    return std::nullopt;
}

bool AudioSystem::IsRenderEndpoint(const std::string& endpointId) const {
    std::lock_guard lock(mutex_);
    return std::any_of(render_.begin(), render_.end(),
                       [&](const auto& d) { return d->values_.at("sEndpointId") == endpointId; });
}

// Creates an endpoint's DTS state when it is first asked for: the profile's control values and its
// first listed mode, or 0 if it lists none. The id is not checked against the devices. The
// reference is to be used only while the lock is held.
DtsEndpoint& AudioSystem::DtsLocked(const std::string& endpointId) {
    auto it = dts_.find(endpointId);
    if (it == dts_.end())
        it = dts_.emplace(endpointId, DtsEndpoint{dtsDefaults_, dtsModes_.empty() ? 0 : dtsModes_.front()}).first;
    return it->second;
}

namespace {
// Guards the control tables: a number below 0 or from kControlCount upwards throws out_of_range
// and does not reach the vector.
std::size_t ControlIndex(std::int32_t control) {
    if (control < 0 || control >= kControlCount)
        throw std::out_of_range("The value " + std::to_string(control) + " is not a DTS control.");
    return static_cast<std::size_t>(control);
}
}  // namespace

std::int32_t AudioSystem::DtsControl(const std::string& endpointId, std::int32_t control) {
    std::lock_guard lock(mutex_);
    return DtsLocked(endpointId).controls[ControlIndex(control)];
}

void AudioSystem::SetDtsControl(const std::string& endpointId, std::int32_t control, std::int32_t value,
                                Origin origin) {
    {
        std::lock_guard lock(mutex_);
        DtsLocked(endpointId).controls[ControlIndex(control)] = value;
    }
    // Outside the block above, because RecordDts takes the core's lock again. A change from the
    // driver is stored but leaves no record.
    if (origin == Origin::Module)
        RecordDts(endpointId, "SetControlValue", Json{{"control", control}, {"value", value}});
}

std::int32_t AudioSystem::DtsMode(const std::string& endpointId) {
    std::lock_guard lock(mutex_);
    return DtsLocked(endpointId).mode;
}

void AudioSystem::SetDtsMode(const std::string& endpointId, std::int32_t mode) {
    std::lock_guard lock(mutex_);
    // A mode the profile does not list is ignored without an error, and the endpoint stays in its
    // present mode. With no modes listed, no call changes anything.
    if (std::find(dtsModes_.begin(), dtsModes_.end(), mode) != dtsModes_.end()) DtsLocked(endpointId).mode = mode;
}

// Puts the endpoint into the same state that a first use would give it, with the profile's
// controls and first mode.
void AudioSystem::ResetDts(const std::string& endpointId) {
    std::lock_guard lock(mutex_);
    DtsLocked(endpointId) = DtsEndpoint{dtsDefaults_, dtsModes_.empty() ? 0 : dtsModes_.front()};
}

void AudioSystem::RecordDts(const std::string& endpointId, std::string call, Json arguments) {
    WriteRecord w{endpointId, std::move(call), std::move(arguments)};
    {
        std::lock_guard lock(mutex_);
        writes_.push_back(w);
    }
    TraceWrite(w);
}

// Queues answers for IsSupport, one per call. Statuses given in a later call are added behind
// those still waiting.
void AudioSystem::ScriptSupport(const std::string& endpointId, std::vector<std::int32_t> statuses) {
    std::lock_guard lock(mutex_);
    auto& script = supportScript_[endpointId];
    script.insert(script.end(), statuses.begin(), statuses.end());
}

// Answers with a status and a flag. A queued status is used up first, even for an unknown
// endpoint; the flag can become true only with status 0 and a render device found. With 1 and then
// 0 queued for a supported device, the calls give 1 and false, then 0 and true, and after that the
// device's own answer, again 0 and true.
std::int32_t AudioSystem::IsSupport(const std::optional<std::string>& endpointId, bool& supported) {
    constexpr std::int32_t kElementNotFound = static_cast<std::int32_t>(0x80070490u);
    std::lock_guard lock(mutex_);
    CheckLocked("IsSupport");
    // Cleared before the first return, so the caller does not find an old value in it when the
    // call reports a failure status.
    supported = false;
    if (!endpointId) return kElementNotFound;
    std::shared_ptr<RAudioDevice> device;
    for (const auto& d : render_)
        if (d->values_.at("sEndpointId") == *endpointId) device = d;
    if (auto s = supportScript_.find(*endpointId); s != supportScript_.end() && !s->second.empty()) {
        std::int32_t status = s->second.front();
        s->second.pop_front();
        if (status == 0 && device) supported = device->values_.at("dtsSupported") == true;
        return status;
    }
    if (!device) return kElementNotFound;
    supported = device->values_.at("dtsSupported") == true;
    return 0;
}

}  // namespace Velmo::Platform::Audio::Detail

namespace Velmo::Platform::Audio::Detail {

// Gathers the whole section in a local and moves it into engine_ at the end, so a refused section
// leaves engine_ unchanged. Whether engine_ is set also tells MakeViewModel that an engine is
// installed.
void AudioSystem::LoadEngine(const Json& engine) {
    if (!engine.is_object()) throw std::invalid_argument("The audio profile's \"engine\" is not an object.");
    EngineSpec schemaRow;
    // Kept in a variable because FindMemberSchema returns a pointer into it.
    const auto schema = ViewModelSchema();
    auto numbers = [](const Json& v, const char* name) {
        std::vector<double> out;
        if (!v.is_array())
            throw std::invalid_argument(std::string("The audio engine's \"") + name + "\" is not an array of numbers.");
        for (const auto& n : v) {
            if (!n.is_number())
                throw std::invalid_argument(std::string("The audio engine's \"") + name +
                                            "\" is not an array of numbers.");
            out.push_back(n.get<double>());
        }
        return out;
    };
    for (auto it = engine.begin(); it != engine.end(); ++it) {
        const std::string& key = it.key();
        if (key == "EngineName") {
            if (!it->is_object())
                throw std::invalid_argument("The audio engine's \"EngineName\" is not an object of texts.");
            for (auto n = it->begin(); n != it->end(); ++n) {
                if (!n->is_string())
                    throw std::invalid_argument("The audio engine's \"EngineName\" is not an object of texts.");
                schemaRow.engineNames[n.key()] = n->get<std::string>();
            }
        } else if (key == "UserParams") {
            schemaRow.userParams = numbers(*it, "UserParams");
        } else if (key == "EQ") {
            schemaRow.eq = numbers(*it, "EQ");
        } else if (key == "IsAPIInitialized" || key == "IsRPCInitialized" || key == "ContentTypes" ||
                   key == "EnableEQ" || key == "IsPowerOn" || key == "ContentType") {
            // Each key named in the condition has a row in the schema, so the pointer is not null.
            // A key added to the condition needs a row there as well.
            schemaRow.members[key] = Coerce(*FindMemberSchema(schema, key), *it, "engine." + key);
        } else {
            throw std::invalid_argument("Unknown member \"" + key + "\" of the audio profile's \"engine\".");
        }
    }
    engine_ = std::move(schemaRow);
}

// Gives a new view model the engine's starting values and its two lists of parameters. Without an
// engine in the profile it throws before touching the view model.
void AudioSystem::MakeViewModel(SECOMNUW::ViewModel& vm) {
    if (!engine_) throw SECOMNUW::EngineNotInstalled();
    auto self = weak_from_this();
    auto values = [&](const std::vector<double>& from, const char* prefix) {
        std::vector<std::shared_ptr<SECOMNUW::UserParamViewModel>> out;
        for (std::size_t i = 0; i < from.size(); ++i) {
            // The index becomes part of the prefix, so the fourth equalizer value is known as
            // "EQViewModels.3.Value".
            auto p = std::make_shared<SECOMNUW::UserParamViewModel>(self, UserParamSchema(),
                                                                    prefix + std::to_string(i) + ".");
            p->values_["Value"] = from[i];
            // A stand-by label until the view model's type is known; ViewModelTypedLocked then
            // replaces it.
            p->label_ = "ViewModel";
            out.push_back(std::move(p));
        }
        return out;
    };
    std::lock_guard lock(mutex_);
    for (auto it = engine_->members.begin(); it != engine_->members.end(); ++it) vm.values_[it.key()] = *it;
    vm.userParams_ = values(engine_->userParams, "UserParamViewModels.");
    vm.eq_ = values(engine_->eq, "EQViewModels.");
}

// Brings everything that depends on a view model's type up to date: the engine name, which is null
// for a type the profile does not name, the labels of its parameters, and its place in the list
// that SetEngineProperty searches.
void AudioSystem::ViewModelTypedLocked(Editor& e, SECOMNUW::ViewModel& vm) {
    const Json& type = vm.values_.at("APOType");
    Json name;
    if (type.is_string())
        if (auto it = engine_->engineNames.find(type.get<std::string>()); it != engine_->engineNames.end())
            name = it->second;
    e.Set(vm, "EngineName", name);
    std::string label = type.is_string() ? type.get<std::string>() : std::string("ViewModel");
    for (auto* list : {&vm.userParams_, &vm.eq_})
        for (const auto& p : *list) p->label_ = label;
    auto self = std::static_pointer_cast<SECOMNUW::ViewModel>(vm.shared_from_this());
    // Removing the view model before adding it again keeps it in the list once, however often its
    // type is set. Entries whose view model is gone are dropped in the same pass.
    std::erase_if(viewModels_, [&](const auto& w) { return w.expired() || w.lock() == self; });
    viewModels_.push_back(self);
}

// Hands out one object per endpoint id and keeps it, so equal ids give the same pointer.
// SetEngineProperty relies on that when it compares pointers to see whether the endpoint changed.
std::shared_ptr<SECOMNUW::EndpointInfo> AudioSystem::EndpointInfoLocked(const std::string& id) {
    auto& info = endpointInfos_[id];
    if (!info) info = std::make_shared<SECOMNUW::EndpointInfo>(id);
    return info;
}

std::vector<std::shared_ptr<SECOMNUW::EndpointInfo>> AudioSystem::EndpointInfosLocked() {
    std::vector<std::shared_ptr<SECOMNUW::EndpointInfo>> out;
    for (const auto& d : render_) {
        const Json& id = d->values_.at("sEndpointId");
        out.push_back(EndpointInfoLocked(id.is_string() ? id.get<std::string>() : std::string()));
    }
    return out;
}

// Plays the part of the engine changing a value by itself. The change goes to every living view
// model of the given type and is notified but not recorded as a write. If there is none of that
// type, it throws.
void AudioSystem::SetEngineProperty(const std::string& apoType, const std::string& member, const Json& value) {
    std::vector<std::shared_ptr<SECOMNUW::ViewModel>> matching;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(viewModels_, [](const auto& w) { return w.expired(); });
        // The matches are collected as strong pointers and the lock is then released, because Edit
        // and Write below take it themselves.
        for (const auto& w : viewModels_)
            if (auto vm = w.lock(); vm && vm->values_.at("APOType") == apoType) matching.push_back(vm);
    }
    if (matching.empty())
        throw std::invalid_argument("No sound-effects view model has the APO type \"" + apoType + "\".");
    for (const auto& vm : matching) {
        if (member == "EndpointInfo") {
            if (!value.is_string() && !value.is_null())
                throw std::invalid_argument("The engine's \"EndpointInfo\" is an endpoint id or null.");
            Edit(
                *vm, "EndpointInfo", value,
                [&](Editor& e) {
                    auto info = value.is_null() ? nullptr : EndpointInfoLocked(value.get<std::string>());
                    // The same endpoint again is no change, so no one is notified.
                    if (vm->endpointInfo_ == info) return;
                    vm->endpointInfo_ = info;
                    e.Notify(*vm, "EndpointInfo");
                },
                false);
            continue;
        }
        AudioObject* target = vm.get();
        std::string name = member;
        // Finds the target of a dotted name. "EQViewModels.3.Value" loses its prefix, the 3 before
        // the dot picks the fourth entry, and "Value" is written to it. A missing dot, a part that
        // is not a number or an index beyond the list throws; a name with neither prefix goes to
        // the view model itself.
        for (auto [list, prefix] : {std::pair{&vm->userParams_, std::string_view("UserParamViewModels.")},
                                    std::pair{&vm->eq_, std::string_view("EQViewModels.")}}) {
            if (member.rfind(prefix, 0) != 0) continue;
            std::string rest = member.substr(prefix.size());
            auto dot = rest.find('.');
            auto index = ReadInteger<std::int32_t>(TryParseJson(rest.substr(0, dot)).value_or(Json()));
            if (dot == std::string::npos || !index || *index < 0 || static_cast<std::size_t>(*index) >= list->size())
                throw std::invalid_argument("Unknown engine member \"" + member + "\".");
            target = (*list)[static_cast<std::size_t>(*index)].get();
            name = rest.substr(dot + 1);
        }
        Write(*target, name, value, Origin::Driver);
    }
}

// Compares the objects and not their ids, so a removed device counts as absent even when a new one
// with the same id has been added.
bool AudioSystem::IsPresent(const RAudioDevice& device) const {
    std::lock_guard lock(mutex_);
    const auto& list = ListLocked(device.render_);
    return std::any_of(list.begin(), list.end(), [&](const auto& d) { return d.get() == &device; });
}

// Returns null when nothing matches, unlike FindDevice, which throws.
std::shared_ptr<RAudioDevice> AudioSystem::FindRenderBySwd(const std::string& swdId) const {
    std::lock_guard lock(mutex_);
    for (const auto& d : render_)
        if (d->values_.at("SwdMMDevApiId") == swdId) return d;
    return nullptr;
}

// Runs a completion on a dispatcher made on first use, apart from the one for notifications. While
// activations are held it is stored instead, and anyone in WaitForHeldActivations is woken.
void AudioSystem::Complete(std::function<void()> completion) {
    std::lock_guard lock(activationMutex_);
    if (holdActivations_) {
        heldActivations_.push_back(std::move(completion));
        activationHeld_.notify_all();
        return;
    }
    if (!activations_) activations_ = std::make_unique<Dispatcher>("AudioActivate", Clock::Real());
    activations_->Post(std::move(completion));
}

void AudioSystem::HoldActivations(bool hold) {
    std::vector<std::function<void()>> release;
    {
        std::lock_guard lock(activationMutex_);
        holdActivations_ = hold;
        if (!hold) release.swap(heldActivations_);
    }
    // Released outside the lock, because Complete takes it again. The completions go out in the
    // order they were held, and if a hold has begun again meanwhile they are simply stored once
    // more.
    for (auto& completion : release) Complete(std::move(completion));
}

std::size_t AudioSystem::HeldActivations() const {
    std::lock_guard lock(activationMutex_);
    return heldActivations_.size();
}

// Blocks until at least this many completions are held, and returns at once if they already are.
// It needs a hold in effect, since completions are not stored otherwise and the count would not
// grow.
void AudioSystem::WaitForHeldActivations(std::size_t count) {
    std::unique_lock lock(activationMutex_);
    activationHeld_.wait(lock, [&] { return heldActivations_.size() >= count; });
}

}  // namespace Velmo::Platform::Audio::Detail
