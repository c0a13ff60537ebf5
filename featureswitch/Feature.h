#pragma once
// The features the application knows by name. A feature list may name others; each is evaluated and reported
// under its own name. The JavaScript and JSON carry a member as its integer value.
#include <cstdint>
#include <string_view>

#include "platform/json/Json.h"

namespace QX::AppFramework::FeatureSwitch {

enum class Feature : std::int32_t {
    devSampleModule = 0,
    firstUseModule = 1,
    jumpStartsModule = 2,
    sampleModule = 3,
    securityModule = 4,
    settingsModule = 5,
    keyboardModule = 6,
    globalModule = 7,
    globalModule_quillon = 8,
    migrateModule = 9,
    appsModule = 10,
    kaviroModule = 11,
    audioControlModule = 12,
    displayControlModule = 13,
};

// The member's name ("globalModule_quillon"); empty for a value that is no member.
std::string_view NameOf(Feature feature);

// JSON conversion: the member's integer value. Reading a value that is no member throws std::invalid_argument.
void to_json(::Velmo::Platform::Json& json, Feature feature);
void from_json(const ::Velmo::Platform::Json& json, Feature& feature);

}  // namespace QX::AppFramework::FeatureSwitch
