/*
 * Converts system trigger types to and from their names by searching the member table, and rejects
 * unusable trigger parameters on construction.
 */
#include "platform/winrt/BackgroundTrigger.h"

#include <stdexcept>

namespace Velmo::Platform::WinRT {

std::string ToString(SystemTriggerType type) {
    for (const auto& [value, name] : SystemTriggerTypeMembers)
        if (value == type) return std::string(name);
    // A cast value such as 16 matches no entry and becomes "16".
    return std::to_string(static_cast<std::int32_t>(type));
}

std::optional<SystemTriggerType> TryParseSystemTriggerType(std::string_view name) {
    for (const auto& [value, member] : SystemTriggerTypeMembers)
        if (member == name) return value;
    return std::nullopt;
}

SystemTrigger::SystemTrigger(SystemTriggerType triggerType, bool oneShot) : type_(triggerType), oneShot_(oneShot) {
    auto v = static_cast<std::int32_t>(triggerType);
    // Accepts 1 to 15: Invalid is 0, and the table's 16 entries include it.
    if (v <= 0 || v >= static_cast<std::int32_t>(SystemTriggerTypeMembers.size()))
        throw std::invalid_argument(ParameterIncorrectText);
}

TimeTrigger::TimeTrigger(std::uint32_t freshnessTime, bool oneShot) : freshness_(freshnessTime), oneShot_(oneShot) {
    if (freshnessTime < 15) throw std::invalid_argument(ParameterIncorrectText);
}

}  // namespace Velmo::Platform::WinRT
