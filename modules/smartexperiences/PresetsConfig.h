#pragma once
// The presets document's shape, member for member (the module itself keeps the document as opaque text).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/DateTimeText.h"

namespace QX::SmartExperiences {

struct AttentionDim {
    bool isEnabled = false;
    std::int32_t dimAmount = 0;
    std::int32_t sensitivity = 0;
};

struct ShoulderSurf {
    bool isEnabled = false;
    std::int32_t defaultSnoozeDuration = 0;
    std::int32_t snoozeDuration = 0;
    ::Velmo::Platform::DateTimeOffset lastToastTimeStamp;
    std::int32_t userToastAction = 0;
};

struct Preset {
    std::string guid;
    std::string name;
    bool isDefault = false;
    bool isActive = false;
    ShoulderSurf shoulderSurf;
    AttentionDim attentionDim;
};

struct PresetsConfig {
    std::vector<Preset> presets;
};

}  // namespace QX::SmartExperiences
