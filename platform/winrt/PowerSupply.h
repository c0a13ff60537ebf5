#pragma once
// The machine's power supplies: the battery device class (Battery::GetDeviceSelector with
// DeviceInformation::FindAllAsync) and the power manager's supply status, both read from the Linux
// power-supply class (/sys/class/power_supply: a folder per supply with its "type", "online" and "scope").
//
// Each answer comes from, in this order: the test control below; the environment (VELMO_BATTERY_COUNT, a
// decimal number of batteries; VELMO_POWER_SUPPLY, "Adequate", "Inadequate" or "NotPresent", any case);
// the class folder. An environment value that is neither fails the query with std::invalid_argument.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/winrt/DeviceInformation.h"

namespace Velmo::Platform::WinRT {

enum class PowerSupplyStatus : std::int32_t { NotPresent = 0, Inadequate = 1, Adequate = 2 };

class PowerManager {
public:
    // A mains or USB supply online: Adequate; such supplies, none online: NotPresent; no such supply at all
    // (a desktop, a container): Adequate.
    static WinRT::PowerSupplyStatus PowerSupplyStatus();
};

class Battery {
public:
    // The selector of the system batteries (the battery device class); peripheral batteries are not in it.
    static std::string GetDeviceSelector();
};

// Test control of the power-supply stand-ins.
class PowerSupplyClass {
public:
    static constexpr const char* BatteryCountVariable = "VELMO_BATTERY_COUNT";
    static constexpr const char* PowerSupplyVariable = "VELMO_POWER_SUPPLY";
    static constexpr const char* DefaultRoot = "/sys/class/power_supply";

    // The class folder read when nothing overrides it.
    static void SetRoot(std::filesystem::path root);
    // How many batteries there are, whatever the environment and the folder say; nullopt: no override.
    static void SetBatteryCount(std::optional<std::size_t> count);
    static void SetStatus(std::optional<WinRT::PowerSupplyStatus> status);
    // Back to the default folder and no overrides.
    static void Reset();

    // The system batteries, in name order (a folder's id is its path, its name the folder's name).
    static std::vector<DeviceInformation> Batteries();
    static WinRT::PowerSupplyStatus Status();
};

}  // namespace Velmo::Platform::WinRT
