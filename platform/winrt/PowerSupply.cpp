/*
 * Reports the system batteries and the state of external power, taking an in-process override
 * first, then an environment variable, then the supply folders. Setters and queries share one
 * state behind a mutex; a query copies what it needs under the lock and parses or reads files
 * after releasing it. Device lookup by selector ends in the same battery query that tests control,
 * and the power manager in the same status query. Environment and folder contents are not cached,
 * so a later query sees their changes.
 */
#include "platform/winrt/PowerSupply.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"

namespace Velmo::Platform::WinRT {

namespace {

constexpr std::string_view kBatterySelector = "System.Devices.DeviceClass:=\"Battery\"";

// The mutex guards the other three fields. An empty optional means no override, which differs from
// a battery count of zero.
struct Control {
    std::mutex mutex;
    std::filesystem::path root = PowerSupplyClass::DefaultRoot;
    std::optional<std::size_t> batteryCount;
    std::optional<PowerSupplyStatus> status;
};

Control& State() {
    static Control* control = new Control();  // never destroyed: read until the process ends
    return *control;
}

// The first line of a class attribute file; empty when it cannot be read.
std::string Attribute(const std::filesystem::path& supply, const char* name) {
    std::ifstream in(supply / name);
    std::string line;
    std::getline(in, line);
    return line;
}

// The supplies' folders in name order; none when the class folder is missing or unreadable.
std::vector<std::filesystem::path> Supplies(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> supplies;
    std::error_code ec;
    // The error_code forms keep a failed listing from throwing: the loop stops, and the folders
    // found up to then are still returned.
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        supplies.push_back(it->path());
    // Directory order is unspecified, so sorting keeps the result stable. The order is textual:
    // BAT10 comes before BAT2.
    std::sort(supplies.begin(), supplies.end());
    return supplies;
}

// The prefix test also takes longer type names that begin with USB, such as USB_C.
bool IsExternalSupply(const std::string& type) { return type == "Mains" || type.starts_with("USB"); }

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as unset, so the query moves on to the folders.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::size_t BatteryCountFrom(const std::string& text) {
    std::size_t count = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    // The whole text must be digits that fit: "2" gives 2, while "2x" stops early and "-1", " 2"
    // or an overflowing number fails to parse.
    if (ec != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument(std::string(PowerSupplyClass::BatteryCountVariable) +
                                    " is not a number of batteries: " + text);
    return count;
}

PowerSupplyStatus StatusFrom(const std::string& text) {
    for (auto [name, status] : {std::pair{"Adequate", PowerSupplyStatus::Adequate},
                                {"Inadequate", PowerSupplyStatus::Inadequate},
                                {"NotPresent", PowerSupplyStatus::NotPresent}})
        if (Text::AsciiLower(text) == Text::AsciiLower(name)) return status;
    throw std::invalid_argument(std::string(PowerSupplyClass::PowerSupplyVariable) +
                                " is not Adequate, Inadequate or NotPresent: " + text);
}

}  // namespace

void PowerSupplyClass::SetRoot(std::filesystem::path root) {
    std::lock_guard lock(State().mutex);
    State().root = std::move(root);
}

void PowerSupplyClass::SetBatteryCount(std::optional<std::size_t> count) {
    std::lock_guard lock(State().mutex);
    State().batteryCount = count;
}

void PowerSupplyClass::SetStatus(std::optional<WinRT::PowerSupplyStatus> status) {
    std::lock_guard lock(State().mutex);
    State().status = status;
}

void PowerSupplyClass::Reset() {
    // One lock covers all three assignments, so no query sees a half-reset state.
    std::lock_guard lock(State().mutex);
    State().root = DefaultRoot;
    State().batteryCount.reset();
    State().status.reset();
}

std::vector<DeviceInformation> PowerSupplyClass::Batteries() {
    std::optional<std::size_t> count;
    std::filesystem::path root;
    {
        std::lock_guard lock(State().mutex);
        count = State().batteryCount;
        root = State().root;
    }
    if (!count) {
        // Read only when no override is set, so a malformed variable cannot fail a query that the
        // override answers.
        if (auto text = Environment(BatteryCountVariable)) count = BatteryCountFrom(*text);
    }
    std::vector<DeviceInformation> batteries;
    if (count) {
        // A count of 2 yields BAT0 "Battery 0" and BAT1 "Battery 1"; a count of 0 yields an empty
        // list without looking at the folders.
        for (std::size_t i = 0; i < *count; ++i)
            batteries.emplace_back("BAT" + std::to_string(i), "Battery " + std::to_string(i), std::nullopt);
        return batteries;
    }
    // A battery of a device (a mouse, a headset) has the scope "Device" and is not a system battery.
    for (const auto& supply : Supplies(root))
        if (Attribute(supply, "type") == "Battery" && Attribute(supply, "scope") != "Device")
            batteries.emplace_back(supply.string(), supply.filename().string(), std::nullopt);
    return batteries;
}

WinRT::PowerSupplyStatus PowerSupplyClass::Status() {
    std::optional<WinRT::PowerSupplyStatus> status;
    std::filesystem::path root;
    {
        std::lock_guard lock(State().mutex);
        status = State().status;
        root = State().root;
    }
    if (status) return *status;
    if (auto text = Environment(PowerSupplyVariable)) return StatusFrom(*text);
    bool any = false;
    for (const auto& supply : Supplies(root)) {
        if (!IsExternalSupply(Attribute(supply, "type"))) continue;
        // One online supply settles the answer, whatever the others say. A missing or unreadable
        // "online" file reads as empty and so counts as offline.
        if (Attribute(supply, "online") == "1") return PowerSupplyStatus::Adequate;
        // Remembers that an external supply exists, which separates unplugged (NotPresent) from a
        // machine that lists none (Adequate).
        any = true;
    }
    return any ? PowerSupplyStatus::NotPresent : PowerSupplyStatus::Adequate;
}

WinRT::PowerSupplyStatus PowerManager::PowerSupplyStatus() { return PowerSupplyClass::Status(); }

std::string Battery::GetDeviceSelector() { return std::string(kBatterySelector); }

std::vector<DeviceInformation> DeviceInformation::FindAll(std::string_view selector) {
    // The match is exact, including case and spacing, so callers should pass the text from
    // GetDeviceSelector unchanged.
    if (selector != kBatterySelector) throw std::invalid_argument("The device selector is not one this system knows.");
    return PowerSupplyClass::Batteries();
}

std::future<std::vector<DeviceInformation>> DeviceInformation::FindAllAsync(std::string selector) {
    // The task owns its selector, so the caller's string may go away before it runs. The selector
    // is checked inside the task, not before this call returns.
    return ThreadPool::Default().Run([selector = std::move(selector)] { return FindAll(selector); });
}

}  // namespace Velmo::Platform::WinRT
