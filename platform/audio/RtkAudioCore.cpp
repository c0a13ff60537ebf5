/*
 * Gives audio objects typed access to members stored as JSON in the AudioSystem, and keeps the
 * equalizer's presets consistent. Typed getters and setters go through AudioObject's Read and
 * Write helpers, while changes that touch several members run inside one AudioSystem::Edit with
 * its Editor. The equalizer state lives in two places that must agree: the item list items_, and
 * the members EqPreset, EqGain0 to EqGain9 and the flags derived from them. OnWritten,
 * BandsChanged and Refresh bring them back in step after a change. The platform and core classes
 * at the end mostly forward to the system.
 */
#include "platform/audio/RtkAudioCore.h"

#include <algorithm>
#include <stdexcept>

#include "platform/audio/AudioSystem.h"

namespace Velmo::Platform::Audio {

// The object holds the system weakly, so it can outlive it and then throws here. The returned
// pointer keeps the system alive while the caller uses it.
std::shared_ptr<Detail::AudioSystem> AudioObject::System() const {
    auto s = system_.lock();
    if (!s) throw std::runtime_error("The audio object is no longer part of the audio system.");
    return s;
}

AudioObject::AudioObject(std::weak_ptr<Detail::AudioSystem> system, std::vector<Detail::MemberSchema> schema,
                         std::string memberPrefix)
    : system_(std::move(system)), schema_(std::move(schema)), memberPrefix_(std::move(memberPrefix)) {
    // Each member in the schema starts with the default of its kind, so it has a value before the
    // first write.
    for (const auto& m : schema_) values_.emplace(m.name, Detail::DefaultOf(m.kind));
}

bool AudioObject::ReadBool(std::string_view member) const { return System()->Read(*this, member).get<bool>(); }

float AudioObject::ReadFloat(std::string_view member) const {
    // Stored as the double of a float (or an infinity), so the narrowing is exact.
    return static_cast<float>(System()->Read(*this, member).get<double>());
}

double AudioObject::ReadDouble(std::string_view member) const { return System()->Read(*this, member).get<double>(); }

std::int32_t AudioObject::ReadInt(std::string_view member) const {
    return System()->Read(*this, member).get<std::int32_t>();
}

// Null entries are kept as empty Text rather than dropped, so positions in the result match the
// stored list.
std::vector<Text> AudioObject::ReadTextList(std::string_view member) const {
    std::vector<Text> out;
    for (const auto& t : System()->Read(*this, member))
        out.push_back(t.is_null() ? Text() : Text(t.get<std::string>()));
    return out;
}

std::vector<std::int32_t> AudioObject::ReadIntList(std::string_view member) const {
    return System()->Read(*this, member).get<std::vector<std::int32_t>>();
}

Text AudioObject::ReadText(std::string_view member) const {
    Json v = System()->Read(*this, member);
    // A stored null means no text, which is different from an empty string.
    if (v.is_null()) return std::nullopt;
    return v.get<std::string>();
}

void AudioObject::Write(std::string_view member, Json value) {
    System()->Write(*this, member, value, Detail::Origin::Module);
}

}  // namespace Velmo::Platform::Audio

namespace Velmo::Platform::Audio::RtkAudioCore {

namespace {
constexpr std::int32_t kBands = 10;

// Bands run from 0 to 9: band 3 gives "EqGain3", band 10 throws before anything is read or
// written.
std::string BandMember(std::int32_t band) {
    if (band < 0 || band >= kBands) throw std::out_of_range("The equalizer has no band " + std::to_string(band) + ".");
    return "EqGain" + std::to_string(band);
}

// Speaker 3 exists only where the subwoofer is allowed: "SpkTrim3" is a valid member,
// "SpkDistance3" throws. Other speakers from 0 to 7 are valid for both.
std::string SpeakerMember(const char* prefix, std::int32_t speaker, bool subwoofer) {
    if (speaker < 0 || speaker > 7 || (!subwoofer && speaker == 3))
        throw std::out_of_range(std::string("The room setting has no ") + prefix + std::to_string(speaker) + ".");
    return prefix + std::to_string(speaker);
}

// No text becomes JSON null, the form that ReadText turns back into no text.
Json TextJson(const Text& t) { return t ? Json(*t) : Json(); }
}  // namespace

float RRtkRenderApoEffect::EqGain(std::int32_t band) const { return ReadFloat(BandMember(band)); }

void RRtkRenderApoEffect::EqGain(std::int32_t band, float gain) { Write(BandMember(band), static_cast<double>(gain)); }

// Returns null when EqPreset is outside the list, for example -1, or 5 with five items. The
// pointer goes into items_, so inserting or erasing an item can invalidate it.
EqItem* RRtkRenderApoEffect::Current(Detail::Editor& e) {
    std::int32_t preset = e.Get(*this, "EqPreset").get<std::int32_t>();
    if (preset < 0 || static_cast<std::size_t>(preset) >= items_.size()) return nullptr;
    return &items_[static_cast<std::size_t>(preset)];
}

// Must run after items_, an item's name or EqPreset has changed. A user item without a name is the
// unsaved one and can only be saved. A built-in item can only be duplicated, and a named user item
// can be duplicated or deleted. With no current item all three flags are false.
void RRtkRenderApoEffect::Refresh(Detail::Editor& e) {
    Json names = Json::array();
    for (const auto& item : items_) names.push_back(TextJson(item.name));
    e.Set(*this, "EqPresetItems", std::move(names));
    const EqItem* current = Current(e);
    bool unsaved = current && !current->builtIn && !current->name;
    bool saved = current && !current->builtIn && current->name;
    e.Set(*this, "IsCurrentEqItemSavable", unsaved);
    e.Set(*this, "IsCurrentEqItemDupable", current && !unsaved);
    e.Set(*this, "IsCurrentEqItemDeletable", saved);
}

// The bands no longer match an item: they are the unsaved user item (made when there is none).
void RRtkRenderApoEffect::BandsChanged(Detail::Editor& e) {
    std::array<double, 10> gains{};
    for (std::int32_t b = 0; b < kBands; ++b)
        gains[static_cast<std::size_t>(b)] = e.Get(*this, BandMember(b)).get<double>();
    EqItem* current = Current(e);
    // Built-in and named items keep their own gains: the edit moves to the unsaved item instead.
    // With five items and none unsaved, a new one is appended at index 5 and EqPreset becomes 5.
    // An existing unsaved item is reused and its old gains are replaced.
    if (!current || current->builtIn || current->name) {
        auto unsaved =
            std::find_if(items_.begin(), items_.end(), [](const EqItem& i) { return !i.builtIn && !i.name; });
        // Inserting may move the items in memory, so current is taken again from the iterator that
        // insert returns.
        if (unsaved == items_.end()) unsaved = items_.insert(items_.end(), EqItem{});
        e.Set(*this, "EqPreset", static_cast<std::int32_t>(unsaved - items_.begin()));
        current = &*unsaved;
    }
    current->gains = gains;
    Refresh(e);
}

// The two directions of the sync: a written band flows into an item, a written preset flows out to
// the bands. Other members need nothing.
void RRtkRenderApoEffect::OnWritten(Detail::Editor& e, std::string_view member) {
    if (member.starts_with("EqGain")) return BandsChanged(e);
    if (member != "EqPreset") return;
    // An EqPreset outside the list leaves the bands as they are; Refresh then clears the flags.
    if (const EqItem* item = Current(e))
        for (std::int32_t b = 0; b < kBands; ++b) e.Set(*this, BandMember(b), item->gains[static_cast<std::size_t>(b)]);
    Refresh(e);
}

std::int32_t RRtkRenderApoEffect::SaveCurrentEqItem(const Text& name, bool flag) {
    // Stays 1 unless the current item is the unsaved one and has been saved, which gives 0.
    std::int32_t status = 1;
    System()->Edit(*this, "SaveCurrentEqItem", Json{{"name", TextJson(name)}, {"flag", flag}}, [&](Detail::Editor& e) {
        EqItem* current = Current(e);
        if (!current || current->builtIn || current->name) return;
        // A missing name is stored as an empty string, because an item without a name would still
        // count as unsaved.
        current->name = name.value_or(std::string());
        Refresh(e);
        status = 0;
    });
    return status;
}

bool RRtkRenderApoEffect::RenameCurrentEqItem(const Text& name) {
    bool renamed = false;
    System()->Edit(*this, "RenameCurrentEqItem", TextJson(name), [&](Detail::Editor& e) {
        EqItem* current = Current(e);
        // Only a named user item can be renamed; the unsaved item gets its first name through
        // SaveCurrentEqItem.
        if (!current || current->builtIn || !current->name) return;
        current->name = name.value_or(std::string());
        Refresh(e);
        renamed = true;
    });
    return renamed;
}

void RRtkRenderApoEffect::DeleteCurrentEqItem() {
    System()->Edit(*this, "DeleteCurrentEqItem", nullptr, [&](Detail::Editor& e) {
        EqItem* current = Current(e);
        if (!current || current->builtIn || !current->name) return;
        // The index is worked out from the pointer's distance to the start of the list. After the
        // erase, current must not be used again.
        items_.erase(items_.begin() + (current - items_.data()));
        // Later items have moved down by one, so the old index would now mean another item. The
        // selection goes to item 0 and its gains are loaded into the bands.
        e.Set(*this, "EqPreset", 0);
        for (std::int32_t b = 0; b < kBands; ++b)
            e.Set(*this, BandMember(b), items_[0].gains[static_cast<std::size_t>(b)]);
        Refresh(e);
    });
}

bool RRtkRenderApoEffect::DupeCurrentEqItem() {
    bool duped = false;
    System()->Edit(*this, "DupeCurrentEqItem", nullptr, [&](Detail::Editor& e) {
        EqItem* current = Current(e);
        // The unsaved item cannot be duplicated, since it is itself the place the copy goes to.
        if (!current || (!current->builtIn && !current->name)) return;
        // Copied by value before the insert below, which may move the items and leave current
        // dangling.
        auto gains = current->gains;
        auto unsaved =
            std::find_if(items_.begin(), items_.end(), [](const EqItem& i) { return !i.builtIn && !i.name; });
        if (unsaved == items_.end()) unsaved = items_.insert(items_.end(), EqItem{});
        // There is at most one unsaved item made here, so duplicating overwrites the gains of an
        // earlier one.
        unsaved->gains = gains;
        e.Set(*this, "EqPreset", static_cast<std::int32_t>(unsaved - items_.begin()));
        for (std::int32_t b = 0; b < kBands; ++b) e.Set(*this, BandMember(b), gains[static_cast<std::size_t>(b)]);
        Refresh(e);
        duped = true;
    });
    return duped;
}

void RRtkRenderApoEffect::SetLowestEQ() {
    System()->Edit(*this, "SetLowestEQ", nullptr, [&](Detail::Editor& e) {
        // The minimum is stored as an integer but bands are read as doubles, so it is converted
        // first: -12 becomes -12.0.
        Json lowest = static_cast<double>(e.Get(*this, "EqMinValue").get<std::int32_t>());
        for (std::int32_t b = 0; b < kBands; ++b) e.Set(*this, BandMember(b), lowest);
        // Called once after all ten bands are set, so the unsaved item receives the complete set
        // of gains.
        BandsChanged(e);
    });
}

Text RRoomSetting::SpkDistance(std::int32_t speaker) const {
    return ReadText(SpeakerMember("SpkDistance", speaker, false));
}

void RRoomSetting::SpkDistance(std::int32_t speaker, const Text& distance) {
    Write(SpeakerMember("SpkDistance", speaker, false), TextJson(distance));
}

Text RRoomSetting::SpkTrim(std::int32_t speaker) const { return ReadText(SpeakerMember("SpkTrim", speaker, true)); }

void RRoomSetting::AdjustSpeakerTrim(std::int32_t speaker, std::int32_t trim) {
    System()->Edit(*this, "AdjustSpeakerTrim", Json{{"speaker", speaker}, {"trim", trim}}, [&](Detail::Editor& e) {
        // A speaker outside 0 to 7 changes nothing and does not throw, unlike in SpkTrim. The trim
        // is stored as decimal text, so -3 reads back as "-3".
        if (speaker >= 0 && speaker <= 7) e.Set(*this, "SpkTrim" + std::to_string(speaker), std::to_string(trim));
    });
}

std::vector<RSupportChannelConfigureItem> RAudioDeviceInformation::SupportChannelConfigureItemList() const {
    std::vector<RSupportChannelConfigureItem> items;
    for (std::int32_t channels : ReadIntList("SupportChannelConfigureItemList")) items.push_back({channels});
    return items;
}

// Throws instead of returning null, so callers can use the result directly; the returned pointer
// also keeps the device object alive.
std::shared_ptr<RAudioDevice> RApoEffectBase::AD() const {
    auto device = OwnerDevice();
    if (!device) throw std::runtime_error("The audio effect's device is no longer present.");
    return device;
}

DeviceList RMMPlatform::RenderDeviceList() const { return System()->Devices(true); }
DeviceList RMMPlatform::CaptureDeviceList() const { return System()->Devices(false); }
DeviceList RMMPlatform::SortedRenderDeviceList() const { return System()->SortedDevices(true); }
DeviceList RMMPlatform::SortedCaptureDeviceList() const { return System()->SortedDevices(false); }
// Render devices come first. With two render devices, the first capture device is at index 2, so
// an index from DefaultCaptureDeviceIndex does not apply to this list directly.
DeviceList RMMPlatform::AudioDeviceList() const {
    auto s = System();
    DeviceList all = s->Devices(true);
    auto capture = s->Devices(false);
    all.insert(all.end(), capture.begin(), capture.end());
    return all;
}
std::int32_t RMMPlatform::DefaultRenderDeviceIndex() const { return System()->DefaultIndex(true); }
std::int32_t RMMPlatform::DefaultCaptureDeviceIndex() const { return System()->DefaultIndex(false); }

void RAudioCore::Init() { Detail::AudioSystem::Current(); }

bool RAudioCore::ConnectToRpc() { return Detail::AudioSystem::Current()->HasSection(); }

// Creates a new RAudioCore for each call. The state is shared through the system, so two results
// should not be compared by pointer.
std::shared_ptr<RAudioCore> RAudioCore::Current() {
    return std::make_shared<RAudioCore>(Detail::AudioSystem::Current());
}

std::shared_ptr<RMMPlatform> RAudioCore::MMPlatform() const { return system_->Platform(); }
std::shared_ptr<RDriverInformation> RAudioCore::DriverInformation() const { return system_->Driver(); }
std::shared_ptr<RSkin> RAudioCore::Skin() const { return system_->Skin(); }

void RAudioCore::LaunchVolumeMixerPage() { system_->CoreCall("LaunchVolumeMixerPage"); }
void RAudioCore::LaunchPropertyPage() { system_->CoreCall("LaunchPropertyPage"); }
void RAudioCore::RestoreSettings() {
    // The restore runs inside CoreCall's callback, so its changes go through the Editor supplied
    // there.
    system_->CoreCall("RestoreSettings", [this](Detail::Editor& e) { system_->RestoreSettingsLocked(e); });
}

}  // namespace Velmo::Platform::Audio::RtkAudioCore
