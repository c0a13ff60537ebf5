#pragma once
// A point in time with the offset from UTC it was written with, and the platform's parse of such a text.
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"

namespace Velmo::Platform::WinRT {

class DateTimeFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct DateTimeOffset {
    WallTime UtcTime;                  // the instant
    std::chrono::minutes Offset{0};    // local time = UtcTime + Offset

    bool operator==(const DateTimeOffset&) const = default;

    // Reads a date and time with an optional offset: first the ISO 8601 forms ("2026-12-21",
    // "2026-12-21T13:05:09", "2026-12-21T13:05:09.5+01:00", "...Z"), then the current culture's short date,
    // alone or followed by its long or short time, each optionally followed by " +hh:mm"
    // (en-US: "12/21/2026 1:05:09 PM +00:00"). A text without an offset is local time.
    // Throws DateTimeFormatError for any other text.
    static DateTimeOffset Parse(std::string_view text);
    static DateTimeOffset Parse(std::string_view text, const std::string& culture);

    // Round-trip ISO 8601 form with seven fraction digits: "2026-12-21T13:05:09.0000000+01:00".
    std::string ToIsoString() const;
};

}  // namespace Velmo::Platform::WinRT
