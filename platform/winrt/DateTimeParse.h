#pragma once
// The platform's reading of a date and time with an optional offset, and its round-trip text form.
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/DateTimeText.h"

namespace Velmo::Platform::WinRT {

class DateTimeFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Reads the ISO 8601 forms first ("2026-12-21", "2026-12-21T13:05:09", "2026-12-21T13:05:09.5+01:00",
// "...Z"), then the culture's short date, alone or followed by its long or short time, each optionally
// followed by " +hh:mm" (en-US: "12/21/2026 1:05:09 PM +00:00"). A text without an offset is local time.
// Throws DateTimeFormatError for any other text. The first form uses the current culture.
DateTimeOffset ParseDateTimeOffset(std::string_view text);
DateTimeOffset ParseDateTimeOffset(std::string_view text, const std::string& culture);

// Round-trip ISO 8601 form with seven fraction digits: "2026-12-21T13:05:09.0000000+01:00".
std::string RoundTripText(const DateTimeOffset& value);

}  // namespace Velmo::Platform::WinRT
