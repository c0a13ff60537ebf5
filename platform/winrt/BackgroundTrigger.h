#pragma once
// What starts a background task (triggers) and what must hold while it runs (conditions).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Velmo::Platform::WinRT {

enum class SystemTriggerType : std::int32_t {
    Invalid = 0,
    SmsReceived = 1,
    UserPresent = 2,
    UserAway = 3,
    NetworkStateChange = 4,
    ControlChannelReset = 5,
    InternetAvailable = 6,
    SessionConnected = 7,
    ServicingComplete = 8,
    LockScreenApplicationAdded = 9,
    LockScreenApplicationRemoved = 10,
    TimeZoneChange = 11,
    OnlineIdConnectedStateChange = 12,
    BackgroundWorkCostChange = 13,
    PowerStateChange = 14,
    DefaultSignInAccountChange = 15,
};

// Every member with its name, in ascending value order.
inline constexpr std::array<std::pair<SystemTriggerType, std::string_view>, 16> SystemTriggerTypeMembers{{
    {SystemTriggerType::Invalid, "Invalid"},
    {SystemTriggerType::SmsReceived, "SmsReceived"},
    {SystemTriggerType::UserPresent, "UserPresent"},
    {SystemTriggerType::UserAway, "UserAway"},
    {SystemTriggerType::NetworkStateChange, "NetworkStateChange"},
    {SystemTriggerType::ControlChannelReset, "ControlChannelReset"},
    {SystemTriggerType::InternetAvailable, "InternetAvailable"},
    {SystemTriggerType::SessionConnected, "SessionConnected"},
    {SystemTriggerType::ServicingComplete, "ServicingComplete"},
    {SystemTriggerType::LockScreenApplicationAdded, "LockScreenApplicationAdded"},
    {SystemTriggerType::LockScreenApplicationRemoved, "LockScreenApplicationRemoved"},
    {SystemTriggerType::TimeZoneChange, "TimeZoneChange"},
    {SystemTriggerType::OnlineIdConnectedStateChange, "OnlineIdConnectedStateChange"},
    {SystemTriggerType::BackgroundWorkCostChange, "BackgroundWorkCostChange"},
    {SystemTriggerType::PowerStateChange, "PowerStateChange"},
    {SystemTriggerType::DefaultSignInAccountChange, "DefaultSignInAccountChange"},
}};

// The member name ("InternetAvailable"); a value without a member is written as its number.
std::string ToString(SystemTriggerType type);
// The member of that exact name (ordinal); no value for any other text, numbers included.
std::optional<SystemTriggerType> TryParseSystemTriggerType(std::string_view name);

class IBackgroundTrigger {
public:
    virtual ~IBackgroundTrigger() = default;
};

// A system event. Invalid or a value without a member is refused (std::invalid_argument).
class SystemTrigger final : public IBackgroundTrigger {
public:
    SystemTrigger(SystemTriggerType triggerType, bool oneShot);
    SystemTriggerType TriggerType() const { return type_; }
    bool OneShot() const { return oneShot_; }

private:
    SystemTriggerType type_;
    bool oneShot_;
};

// A period in minutes; the platform refuses periods below 15 minutes (std::invalid_argument).
class TimeTrigger final : public IBackgroundTrigger {
public:
    TimeTrigger(std::uint32_t freshnessTime, bool oneShot);
    std::uint32_t FreshnessTime() const { return freshness_; }
    bool OneShot() const { return oneShot_; }

private:
    std::uint32_t freshness_;
    bool oneShot_;
};

enum class SystemConditionType : std::int32_t {
    Invalid = 0,
    UserPresent = 1,
    UserNotPresent = 2,
    InternetAvailable = 3,
    InternetNotAvailable = 4,
    SessionConnected = 5,
    SessionDisconnected = 6,
    FreeNetworkAvailable = 7,
    BackgroundWorkCostNotHigh = 8,
};

class IBackgroundCondition {
public:
    virtual ~IBackgroundCondition() = default;
};

class SystemCondition final : public IBackgroundCondition {
public:
    explicit SystemCondition(SystemConditionType conditionType) : type_(conditionType) {}
    SystemConditionType ConditionType() const { return type_; }

private:
    SystemConditionType type_;
};

// The platform's text for a parameter it refuses.
inline constexpr const char* ParameterIncorrectText = "The parameter is incorrect.";

}  // namespace Velmo::Platform::WinRT
