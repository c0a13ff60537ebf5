/*
 * Converts a parsed feature list into records and writes the records, the list and the answer back
 * as JSON. ReadFeatureList hands each value of the top-level object to ReadFeature, which looks up
 * a field for each member in the two tables below and converts the value with ReadBool or
 * ReadList. A value that does not convert ends the whole read with FeatureListError, so no partly
 * read list reaches the caller. The list table also drives FeatureModel::ToJson, which keeps
 * reading and writing on the same names.
 */
#include "featureswitch/FeatureSwitchModels.h"

#include <array>
#include <string_view>

#include "bridge/JsonUtils.h"
#include "platform/core/Text.h"

namespace QX::AppFramework::FeatureSwitch::FeatureSwitchModels {

namespace {

using Qx::Bridge::Client::Utils::ConvertResultValue;
using Qx::Bridge::Client::Utils::ResultKind;

Json TextJson(const Text& text) { return text ? Json(*text) : Json(nullptr); }

Json ListJson(const TextList& list) {
    if (!list) return nullptr;
    Json out = Json::array();
    for (const auto& entry : *list) out.push_back(TextJson(entry));
    return out;
}

// The record's fields by their JSON names, in the record's order.
struct BoolField {
    std::string_view name;
    bool FeatureModel::*field;
};
struct ListField {
    std::string_view name;
    TextList FeatureModel::*field;
};
// Used for reading only: ToJson writes these two members by hand, so a new boolean has to be added
// in both places.
constexpr std::array<BoolField, 2> kBoolFields{
    {{"enabled", &FeatureModel::Enabled}, {"default", &FeatureModel::Default}}};
// The order here is the order in which ToJson writes the lists. The length is spelled out, so it
// must match the entries: a count that is too high leaves entries with an empty name and a null
// member pointer, which ToJson would follow.
constexpr std::array<ListField, 7> kListFields{{{"regKeys", &FeatureModel::RegKeys},
                                                {"country", &FeatureModel::Country},
                                                {"platform", &FeatureModel::Platform},
                                                {"sysFamily", &FeatureModel::SysFamily},
                                                {"ssid", &FeatureModel::Ssid},
                                                {"enabling_services", &FeatureModel::Enabling_services},
                                                {"architecture", &FeatureModel::Architecture}}};

// The field a member name stands for: the one of exactly that name, else the one equal ignoring case.
template <class Field, std::size_t N>
const Field* FieldNamed(const std::array<Field, N>& fields, std::string_view name, bool exact) {
    for (const auto& f : fields)
        if (exact ? f.name == name : ::Velmo::Platform::Text::EqualsIgnoreCase(f.name, name)) return &f;
    return nullptr;
}

// Being noreturn lets the catch blocks of ReadBool and ReadList end here without a return value.
[[noreturn]] void Unreadable(std::string_view field, std::string_view what) {
    throw FeatureListError("The feature list's member \"" + std::string(field) + "\" of a feature " +
                           std::string(what) + ".");
}

bool ReadBool(const Json& value, std::string_view field) {
    // A plain bool cannot hold an absent value, so null is refused here, while ReadList accepts
    // it.
    if (value.is_null()) Unreadable(field, "is null, not a boolean");
    try {
        return ConvertResultValue(value, ResultKind::Boolean).get<bool>();
    } catch (const std::exception&) {
        Unreadable(field, "cannot be read as a boolean");
    }
}

TextList ReadList(const Json& value, std::string_view field) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_array()) Unreadable(field, "is not a list");
    std::vector<Text> entries;
    entries.reserve(value.size());
    for (const auto& entry : value) {
        // A null entry keeps its position as an absent text, so the result has as many entries as
        // the JSON array.
        if (entry.is_null()) {
            entries.emplace_back();
            continue;
        }
        // Scalars become texts, so ["DE", 5, true, 2.5] gives "DE", "5", "True", "2.5". One nested
        // list or object makes the whole feature list unreadable.
        try {
            entries.emplace_back(ConvertResultValue(entry, ResultKind::Text).get<std::string>());
        } catch (const std::exception&) {
            Unreadable(field, "holds an entry that cannot be read as a text");
        }
    }
    return entries;
}

FeatureRecord ReadFeature(const Json& value) {
    if (value.is_null()) return nullptr;
    if (!value.is_object()) throw FeatureListError("A feature of the feature list is not an object.");
    auto model = std::make_shared<FeatureModel>();
    for (const auto& [name, member] : value.items()) {
        // Both tables are tried for the exact name before either is tried ignoring case, and at
        // most one of b and l ends up set. "ENABLED" misses both exact lookups and is found by the
        // third.
        const BoolField* b = FieldNamed(kBoolFields, name, true);
        const ListField* l = b ? nullptr : FieldNamed(kListFields, name, true);
        if (!b && !l) b = FieldNamed(kBoolFields, name, false);
        if (!b && !l) l = FieldNamed(kListFields, name, false);
        // Errors carry the table's spelling of the name, not the one in the list. Assignments
        // follow the order of the members, which is how a later duplicate overwrites an earlier
        // one.
        if (b) (*model).*(b->field) = ReadBool(member, b->name);
        if (l) (*model).*(l->field) = ReadList(member, l->name);
    }
    return model;
}

}  // namespace

Json FeatureModel::ToJson() const {
    Json out = Json::object();
    out["enabled"] = Enabled;
    out["default"] = Default;
    for (const auto& f : kListFields) out[std::string(f.name)] = ListJson(this->*(f.field));
    return out;
}

void FeatureMap::Add(std::string name, FeatureRecord record) {
    for (auto& entry : entries_)
        if (entry.first == name) {
            entry.second = std::move(record);
            return;
        }
    entries_.emplace_back(std::move(name), std::move(record));
}

// The pointer goes into the vector, so a later Add may invalidate it. A found entry can still hold
// a null record, which callers must check separately.
const FeatureMap::Entry* FeatureMap::Find(const std::string& name) const {
    for (const auto& entry : entries_)
        if (entry.first == name) return &entry;
    return nullptr;
}

Json FeatureMap::ToJson() const {
    Json out = Json::object();
    for (const auto& [name, record] : entries_) out[name] = record ? record->ToJson() : Json(nullptr);
    return out;
}

std::optional<FeatureMap> ReadFeatureList(const Json& list) {
    if (list.is_null()) return std::nullopt;
    if (!list.is_object()) throw FeatureListError("The feature list is not a JSON object.");
    FeatureMap map;
    for (const auto& [name, value] : list.items()) map.Add(name, ReadFeature(value));
    return map;
}

Json MachineProps::ToJson() const {
    Json out = Json::object();
    out["country"] = Country;
    out["sysFamily"] = SysFamily;
    out["platform"] = Platform;
    out["ssid"] = TextJson(Ssid);
    return out;
}

Json FeatureSwitchData::ToJson() const {
    Json out = Json::object();
    out["machineProps"] = machineProps ? machineProps->ToJson() : Json(nullptr);
    // Unlike the machine's properties, absent features are written as an empty object, so a reader
    // can go through the member without a null check.
    out["features"] = features ? features->ToJson() : Json::object();
    return out;
}

}  // namespace QX::AppFramework::FeatureSwitch::FeatureSwitchModels
