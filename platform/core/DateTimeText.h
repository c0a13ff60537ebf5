#pragma once
// Date-time with offset and its text forms by culture.
#include <chrono>
#include <string>
#include <string_view>

namespace Velmo::Platform {

// An instant together with the offset from UTC at which it is shown (local time = UtcTime + Offset).
struct DateTimeOffset {
    std::chrono::system_clock::time_point UtcTime{};
    std::chrono::minutes Offset{0};

    // The instant with the process time zone's offset at that instant (TZ rules, as localtime does).
    static DateTimeOffset FromLocal(std::chrono::system_clock::time_point t);

    // Equal when both the instant and the offset are equal.
    bool operator==(const DateTimeOffset&) const = default;
};

namespace Text {

// General date and long time with offset in the current culture; en-US: "12/21/2026 1:05:09 PM +00:00".
std::string DateTimeWithOffset(const DateTimeOffset& value);
std::string DateTimeWithOffset(const DateTimeOffset& value, std::string_view culture);

// Short date ("d") of the local date at the value's offset in the current culture; en-US: "12/21/2026".
std::string ShortDate(const DateTimeOffset& value);
std::string ShortDate(const DateTimeOffset& value, std::string_view culture);

// "yyyy-MM-dd h:mm:ss tt" of the local time at the value's offset: ASCII digits, the hour on the 12-hour
// clock without a leading zero, and the culture's AM/PM designator; en-US: "2026-12-21 1:05:09 PM".
std::string DateTimeWithDesignator(const DateTimeOffset& value);
std::string DateTimeWithDesignator(const DateTimeOffset& value, std::string_view culture);

}  // namespace Text
}  // namespace Velmo::Platform
