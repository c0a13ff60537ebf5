/*
 * Converts features between enum value, name and JSON integer. The name table also defines
 * membership: reading JSON accepts a number only if NameOf finds a name for it.
 */
#include "featureswitch/Feature.h"

#include <array>
#include <stdexcept>

namespace QX::AppFramework::FeatureSwitch {

namespace {
// Indexed by enum value, so the order must follow the enum: entry 8 is "globalModule_quillon".
constexpr std::array<std::string_view, 14> kNames{
    "devSampleModule", "firstUseModule", "jumpStartsModule",   "sampleModule",         "securityModule",
    "settingsModule",  "keyboardModule", "globalModule",       "globalModule_quillon", "migrateModule",
    "appsModule",      "kaviroModule",   "audioControlModule", "displayControlModule"};
}  // namespace

std::string_view NameOf(Feature feature) {
    auto value = static_cast<std::int32_t>(feature);
    // The negative test comes before the cast to an unsigned type; 14 is the first value past the
    // end.
    if (value < 0 || static_cast<std::size_t>(value) >= kNames.size()) return {};
    return kNames[static_cast<std::size_t>(value)];
}

void to_json(::Velmo::Platform::Json& json, Feature feature) { json = static_cast<std::int32_t>(feature); }

void from_json(const ::Velmo::Platform::Json& json, Feature& feature) {
    auto value = ::Velmo::Platform::ReadInteger<std::int32_t>(json);
    if (!value || NameOf(static_cast<Feature>(*value)).empty())
        throw std::invalid_argument("The value is not a member of Feature.");
    // Assigned only after the check, so a failed read leaves the caller's value unchanged.
    feature = static_cast<Feature>(*value);
}

}  // namespace QX::AppFramework::FeatureSwitch
