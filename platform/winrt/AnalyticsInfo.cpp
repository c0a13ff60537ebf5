/*
 * Supplies the operating-system version as packed decimal text and splits it into four parts.
 * VersionInfo asks three sources in order: the test override, the environment variable, the
 * built-in default. Only the environment text goes through the dotted-form conversion, and a text
 * that is no number surfaces later, when the parts are requested.
 */
#include "platform/winrt/AnalyticsInfo.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string_view>

namespace Velmo::Platform::WinRT {

namespace {

struct Override {
    std::mutex mutex;
    std::optional<std::string> version;
};

Override& TheOverride() {
    // Allocated once and not destroyed, so it stays usable while other static objects are torn
    // down at exit.
    static Override* o = new Override;
    return *o;
}

// "10.0.19045.0" packed into the platform's decimal form; anything else is left as it is.
std::string FromSetting(const std::string& text) {
    std::uint64_t packed = 0;
    std::string_view rest = text;
    for (int part = 0; part < 4; ++part) {
        std::uint16_t value = 0;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (ec != std::errc() || end == rest.data()) return text;
        // Each round shifts the earlier parts up by 16 bits: "10.0.19045.0" ends as
        // 2814751015239680. A part above 65535 fails the parse instead of spilling into its
        // neighbour.
        packed = (packed << 16) | value;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        if (part < 3) {
            if (rest.empty() || rest.front() != '.') return text;
            rest.remove_prefix(1);
        }
    }
    return rest.empty() ? std::to_string(packed) : text;
}

}  // namespace

std::array<std::uint16_t, 4> AnalyticsVersionInfo::DeviceFamilyVersionParts() const {
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(version_.data(), version_.data() + version_.size(), v);
    // The whole text must be consumed, so "123x" is refused as well.
    if (version_.empty() || ec != std::errc() || end != version_.data() + version_.size())
        throw std::invalid_argument("The device-family version is not a decimal number.");
    return {static_cast<std::uint16_t>(v >> 48), static_cast<std::uint16_t>((v >> 32) & 0xFFFF),
            static_cast<std::uint16_t>((v >> 16) & 0xFFFF), static_cast<std::uint16_t>(v & 0xFFFF)};
}

AnalyticsVersionInfo AnalyticsInfo::VersionInfo() {
    {
        auto& o = TheOverride();
        std::lock_guard lock(o.mutex);
        if (o.version) return AnalyticsVersionInfo(*o.version);
    }
    // A variable set to nothing counts as unset.
    if (const char* setting = std::getenv(VersionVariable); setting && *setting)
        return AnalyticsVersionInfo(FromSetting(setting));
    return AnalyticsVersionInfo(DefaultDeviceFamilyVersion);
}

void AnalyticsInfo::SetDeviceFamilyVersionForTesting(std::optional<std::string> deviceFamilyVersion) {
    auto& o = TheOverride();
    std::lock_guard lock(o.mutex);
    o.version = std::move(deviceFamilyVersion);
}

}  // namespace Velmo::Platform::WinRT
