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

constexpr std::int32_t kControlCount = static_cast<std::int32_t>(DTS::ControlsEnum::NumControls);

const Etw::EventProvider& Trace() {
    static const Etw::EventProvider* p =
        new Etw::EventProvider("Velmo-Platform-Audio", "6a0f3c52-8e1d-4b7a-9f25-3d84c1e7b609");
    return *p;
}

void TraceWrite(const WriteRecord& w) {
    if (!Trace().IsEnabled()) return;
    Trace().Write(1, Etw::Level::Informational, "MemberWritten",
                  Json{{"object", w.object}, {"member", w.member}, {"value", w.value}});
}

std::vector<MemberSpec> PlatformSchema() {
    return {{"MasterVolume", MemberKind::Float},     {"MasterVolumeRecording", MemberKind::Float},
            {"MasterMute", MemberKind::Bool},        {"MasterMuteRecording", MemberKind::Bool},
            {"EnableSpeakerSwap", MemberKind::Bool}, {"GlobalRenderAinrEnable", MemberKind::Bool},
            {"SupportSpeakerSwap", MemberKind::Bool}};
}
std::vector<MemberSpec> DriverSchema() { return {{"DriverVersion", MemberKind::Text}}; }
std::vector<MemberSpec> DeviceSchema() {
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
            {"SupportChannelConfigureItemSelectedIndex", MemberKind::Int},
            // Not a member of the core's: whether the DTS processing object sits on this endpoint.
            {"dtsSupported", MemberKind::Bool}};
}
std::vector<MemberSpec> RenderEffectSchema() { return {{"GlobalEQUIVisible", MemberKind::Bool}}; }

bool IsRole(std::string_view member) { return member == "IsDefaultDevice" || member == "IsDefaultCommunicationDevice"; }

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
    }
    return "a value";
}

// A value of the member's kind, or std::invalid_argument. Numbers become the nearest float (beyond the
// float range an infinity), as the core keeps them.
Json Coerce(const MemberSpec& spec, const Json& value, std::string_view qualified) {
    auto fail = [&]() -> Json {
        throw std::invalid_argument("The audio member \"" + std::string(qualified) + "\" takes " + KindText(spec.kind) +
                                    ".");
    };
    switch (spec.kind) {
        case MemberKind::Bool:
            return value.is_boolean() ? value : fail();
        case MemberKind::Float: {
            if (!value.is_number()) return fail();
            double d = value.get<double>();
            constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
            float f = d > kMax    ? std::numeric_limits<float>::infinity()
                      : d < -kMax ? -std::numeric_limits<float>::infinity()
                                  : static_cast<float>(d);
            return Json(static_cast<double>(f));
        }
        case MemberKind::Int: {
            auto i = ReadInteger<std::int32_t>(value);
            return i ? Json(*i) : fail();
        }
        case MemberKind::Text:
            return value.is_string() || value.is_null() ? value : fail();
    }
    return fail();
}

}  // namespace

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
    }
    return nullptr;
}

namespace {

const MemberSpec* FindSpec(const std::vector<MemberSpec>& schema, std::string_view name) {
    for (const auto& s : schema)
        if (s.name == name) return &s;
    return nullptr;
}

// The nested objects of an object, by the member name that reaches them.
std::vector<std::pair<std::string_view, AudioObject*>> Children(AudioObject& object) {
    if (auto* d = dynamic_cast<RAudioDevice*>(&object))
        return {{"RtkRenderEffect", d->RtkRenderEffect().get()},
                {"RtkCaptureBssEffect", d->RtkCaptureBssEffect().get()},
                {"RtkCaptureEffect", d->RtkCaptureEffect().get()},
                {"RtkCapturePresetApoEffect", d->RtkCapturePresetApoEffect().get()},
                {"SpeakerConfigure", d->SpeakerConfigure().get()}};
    if (auto* c = dynamic_cast<RSpeakerConfigure*>(&object)) return {{"RoomSetting", c->RoomSetting().get()}};
    return {};
}

struct Process {
    std::mutex mutex;
    std::shared_ptr<AudioSystem> current;
};
Process& ProcessState() {
    static Process* p = new Process();  // never destroyed: the core may be used during exit
    return *p;
}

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

std::shared_ptr<AudioSystem> AudioSystem::Make(const std::optional<Json>& section) {
    auto s = std::make_shared<AudioSystem>();
    s->platform_ = std::make_shared<RMMPlatform>(s, PlatformSchema(), "");
    s->driver_ = std::make_shared<RDriverInformation>(s, DriverSchema(), "");
    s->dtsDefaults_.assign(static_cast<std::size_t>(kControlCount), 0);
    if (section) s->Load(*section);
    return s;
}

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
        old = std::exchange(p.current, std::move(system));
    }
}

void AudioSystem::Load(const Json& section) {
    if (!section.is_object()) throw std::invalid_argument("The machine profile's \"audio\" is not an object.");
    hasSection_ = true;
    for (auto it = section.begin(); it != section.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "driverVersion") {
            Assign(*driver_, Json{{"DriverVersion", v}}, "the audio driver");
        } else if (key == "platform") {
            Assign(*platform_, v, "the audio platform");
        } else if (key == "render" || key == "capture") {
            if (!v.is_array())
                throw std::invalid_argument("The audio profile's \"" + key + "\" is not an array of devices.");
            for (const auto& d : v) {
                auto device = MakeDevice(key == "render", d);
                std::lock_guard lock(mutex_);
                (key == "render" ? render_ : capture_).push_back(device);
                for (const char* role : {"IsDefaultDevice", "IsDefaultCommunicationDevice"})
                    if (device->values_[role] == true) SetLocked(*device, role, true, false);
            }
        } else if (key == "dts") {
            if (!v.is_object()) throw std::invalid_argument("The audio profile's \"dts\" is not an object.");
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

std::shared_ptr<RAudioDevice> AudioSystem::MakeDevice(bool render, const Json& description) {
    if (!description.is_object()) throw std::invalid_argument("An audio device of the profile is not an object.");
    auto self = weak_from_this();
    auto d = std::make_shared<RAudioDevice>(self, DeviceSchema(), "");
    d->device_ = d;
    d->render_ = render;
    auto effect = [&](auto& slot, std::vector<MemberSpec> schema, std::string prefix) {
        slot = std::make_shared<typename std::decay_t<decltype(slot)>::element_type>(self, std::move(schema),
                                                                                     std::move(prefix));
        slot->device_ = d;
    };
    effect(d->renderEffect_, RenderEffectSchema(), "RtkRenderEffect.");
    effect(d->captureBssEffect_, {}, "RtkCaptureBssEffect.");
    effect(d->captureEffect_, {}, "RtkCaptureEffect.");
    effect(d->capturePresetEffect_, {}, "RtkCapturePresetApoEffect.");
    effect(d->speakerConfigure_, {}, "SpeakerConfigure.");
    effect(d->speakerConfigure_->roomSetting_, {}, "SpeakerConfigure.RoomSetting.");
    std::lock_guard lock(mutex_);
    Assign(*d, description, "an audio device");
    return d;
}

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
        const MemberSpec* spec = FindSpec(object.schema_, it.key());
        if (!spec)
            throw std::invalid_argument("Unknown member \"" + object.memberPrefix_ + it.key() + "\" of " + what + ".");
        object.values_[it.key()] = Coerce(*spec, it.value(), object.memberPrefix_ + it.key());
    }
}

Json AudioSystem::Read(const AudioObject& object, std::string_view member) const {
    std::lock_guard lock(mutex_);
    CheckLocked(object.memberPrefix_ + std::string(member));
    auto it = object.values_.find(member);
    if (it == object.values_.end()) throw std::logic_error("The audio core has no member " + std::string(member) + ".");
    return it->second;
}

void AudioSystem::Write(AudioObject& object, std::string_view member, const Json& value, Origin origin) {
    std::string qualified = object.memberPrefix_ + std::string(member);
    std::optional<WriteRecord> traced;
    {
        std::lock_guard lock(mutex_);
        CheckLocked(qualified);
        const MemberSpec* spec = FindSpec(object.schema_, member);
        if (!spec) throw std::invalid_argument("Unknown audio member \"" + qualified + "\".");
        Json v = Coerce(*spec, value, qualified);
        if (origin == Origin::Module) {
            writes_.push_back({LabelLocked(object), qualified, v});
            traced = writes_.back();
        }
        SetLocked(object, std::string(member), std::move(v), true);
    }
    if (traced) TraceWrite(*traced);
}

void AudioSystem::SetLocked(AudioObject& object, const std::string& member, Json value, bool notify) {
    auto* device = dynamic_cast<RAudioDevice*>(&object);
    if (device && IsRole(member) && value == true) {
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

void AudioSystem::NotifyLocked(std::shared_ptr<AudioObject> object, std::string member) {
    Deliver([object = std::move(object), member = std::move(member)] { object->PropertyChanged().Raise(member); });
}

void AudioSystem::NotifyListLocked() {
    Deliver([platform = platform_] { platform->EventWarpper().TriggerEventFunc.Raise(); });
}

// Queued under the core's lock, so that notifications keep the order of the changes.
void AudioSystem::Deliver(std::function<void()> raise) {
    {
        std::lock_guard lock(idleMutex_);
        ++pending_;
    }
    notifier_->Post([self = shared_from_this(), raise = std::move(raise)] {
        try {
            raise();
        } catch (const std::exception& e) {
            DiagnosticConsole::WriteLine(fmt::format("velmo: an audio change handler failed: {}", e.what()));
        } catch (...) {
            DiagnosticConsole::WriteLine("velmo: an audio change handler failed");
        }
        std::lock_guard lock(self->idleMutex_);
        if (--self->pending_ == 0) self->idle_.notify_all();
    });
}

std::string AudioSystem::LabelLocked(const AudioObject& object) const {
    if (&object == platform_.get()) return "MMPlatform";
    if (&object == driver_.get()) return "DriverInformation";
    if (auto device = object.device_.lock()) {
        const Json& id = device->values_.at("sEndpointId");
        return id.is_string() ? id.get<std::string>() : std::string();
    }
    return {};
}

DeviceList AudioSystem::Devices(bool render) const {
    std::lock_guard lock(mutex_);
    return ListLocked(render);
}

DeviceList AudioSystem::SortedDevices(bool render) const {
    std::lock_guard lock(mutex_);
    DeviceList sorted = ListLocked(render);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const Json& x = a->values_.at("Name");
        const Json& y = b->values_.at("Name");
        if (x.is_null() || y.is_null()) return x.is_null() && !y.is_null();
        return x.template get_ref<const std::string&>() < y.template get_ref<const std::string&>();
    });
    return sorted;
}

std::int32_t AudioSystem::DefaultIndex(bool render) const {
    std::lock_guard lock(mutex_);
    const auto& list = ListLocked(render);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->values_.at("IsDefaultDevice") == true) return static_cast<std::int32_t>(i);
    return -1;
}

void AudioSystem::AddDevice(bool render, const Json& description) {
    auto device = MakeDevice(render, description);
    std::lock_guard lock(mutex_);
    (render ? render_ : capture_).push_back(device);
    for (const char* role : {"IsDefaultDevice", "IsDefaultCommunicationDevice"})
        if (device->values_[role] == true) SetLocked(*device, role, true, true);
    NotifyListLocked();
}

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

DtsEndpoint& AudioSystem::DtsLocked(const std::string& endpointId) {
    auto it = dts_.find(endpointId);
    if (it == dts_.end())
        it = dts_.emplace(endpointId, DtsEndpoint{dtsDefaults_, dtsModes_.empty() ? 0 : dtsModes_.front()}).first;
    return it->second;
}

namespace {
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
    if (origin == Origin::Module)
        RecordDts(endpointId, "SetControlValue", Json{{"control", control}, {"value", value}});
}

std::int32_t AudioSystem::DtsMode(const std::string& endpointId) {
    std::lock_guard lock(mutex_);
    return DtsLocked(endpointId).mode;
}

void AudioSystem::SetDtsMode(const std::string& endpointId, std::int32_t mode) {
    std::lock_guard lock(mutex_);
    if (std::find(dtsModes_.begin(), dtsModes_.end(), mode) != dtsModes_.end()) DtsLocked(endpointId).mode = mode;
}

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

void AudioSystem::ScriptSupport(const std::string& endpointId, std::vector<std::int32_t> statuses) {
    std::lock_guard lock(mutex_);
    auto& script = supportScript_[endpointId];
    script.insert(script.end(), statuses.begin(), statuses.end());
}

std::int32_t AudioSystem::IsSupport(const std::optional<std::string>& endpointId, bool& supported) {
    constexpr std::int32_t kElementNotFound = static_cast<std::int32_t>(0x80070490u);
    std::lock_guard lock(mutex_);
    CheckLocked("IsSupport");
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
