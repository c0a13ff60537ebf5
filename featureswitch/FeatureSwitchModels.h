#pragma once
// The records of the feature switches: a feature of the list with its conditions, the list itself, the
// machine's properties, and the answer the JavaScript receives. Each writes itself as JSON with its fixed
// member names, an absent value as null.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/Json.h"

namespace QX::AppFramework::FeatureSwitch::FeatureSwitchModels {

using ::Velmo::Platform::Json;
using Text = std::optional<std::string>;
// A list of texts as read: absent when the list was JSON null, an entry absent when it was JSON null.
using TextList = std::optional<std::vector<Text>>;

// One feature of the list. A member the list leaves out keeps its value here.
struct FeatureModel {
    bool Enabled = false;
    bool Default = false;
    TextList RegKeys = std::vector<Text>{};
    TextList Country = std::vector<Text>{};
    TextList Platform = std::vector<Text>{};
    TextList SysFamily = std::vector<Text>{};
    TextList Ssid = std::vector<Text>{};
    TextList Enabling_services = std::vector<Text>{};
    TextList Architecture = std::vector<Text>{};

    Json ToJson() const;
};

// A feature's record as the list holds it; null when the list gave the feature as JSON null.
using FeatureRecord = std::shared_ptr<const FeatureModel>;

// Feature name to record, in the order the names were first added; adding a name again replaces its record
// in its place.
class FeatureMap {
public:
    using Entry = std::pair<std::string, FeatureRecord>;

    void Add(std::string name, FeatureRecord record);
    // The entry of exactly that name (letter case included), or null.
    const Entry* Find(const std::string& name) const;
    bool Empty() const { return entries_.empty(); }
    std::size_t Size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    Json ToJson() const;

private:
    std::vector<Entry> entries_;
};

// A feature list that cannot be read: not an object, or a member that does not convert to its field. The
// message names the field, never a value of the text.
class FeatureListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The map of a parsed list: members match a field by name exactly, else ignoring case, a later member of
// the same field wins, unknown members are ignored; scalars convert by the invariant rules. JSON null gives
// no map. Throws FeatureListError.
std::optional<FeatureMap> ReadFeatureList(const Json& list);

// What the features are matched against.
struct MachineProps {
    std::string Country;
    std::string SysFamily;
    std::vector<std::string> Platform;
    Text Ssid = std::string();

    Json ToJson() const;
};

// The answer: the machine's properties and the enabled features.
struct FeatureSwitchData {
    std::shared_ptr<const MachineProps> machineProps;
    std::shared_ptr<const FeatureMap> features;

    Json ToJson() const;
};

}  // namespace QX::AppFramework::FeatureSwitch::FeatureSwitchModels
