#pragma once
// The platform's text forms and culture rules: one helper for each, used everywhere.
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace Velmo::Platform::Text {

std::string Bool(bool value);         // "True" / "False"
std::string Int(std::int64_t value);  // decimal, "-" for negatives, no grouping
std::string UInt(std::uint64_t value);
std::string Double(double value);  // shortest round-trip text, "." separator, "1E+20" form

// Current culture: LC_ALL, else LC_MESSAGES, else LANG; C, POSIX or unset is "en-US".
std::string CurrentCultureName();
// Culture name (BCP 47, "de-DE") from a POSIX locale text ("de_DE.UTF-8"); empty, C and POSIX give "en-US".
std::string CultureFromPosixLocale(std::string_view posix);

// Local time of day as "HH:mm:ss" with the current culture's time separator.
std::string TimeOfDay(std::chrono::system_clock::time_point t);

// Case-insensitive comparison by the current culture: ICU case folding of both texts.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Ordinal: byte-wise on UTF-8.
inline bool EqualsOrdinal(std::string_view a, std::string_view b) { return a == b; }

// ASCII lower case, for protocol tokens that are known to be ASCII.
std::string AsciiLower(std::string_view s);
// Upper case by the invariant culture's rules (no culture's special cases, such as the Turkish dotted I).
std::string UpperInvariant(std::string_view s);

// True when the text is empty or holds only blanks: space, and tab to carriage return (U+0009 to U+000D).
bool IsBlank(std::string_view s);

// Fills "{0}", "{1}", ... slots of a system message text with the given arguments.
std::string FormatSlots(std::string_view pattern, std::initializer_list<std::string_view> args);

// Full text form of an error: type name, ": ", message, then " ---> " and the same for each nested error.
std::string FullTextForm(const std::exception& e);
std::string FullTextForm(std::exception_ptr e);
// Dotted type name of an exception object ("Velmo.Platform.Foo", "std.runtime_error").
std::string TypeName(const std::exception& e);

// "Value cannot be null. (Parameter 'NAME')"
std::string ArgumentNullText(std::string_view name);
// The message of an index past the end of a list (or any index into an empty one).
std::string IndexOutOfRangeText();
// The message of a call through a reference that refers to nothing.
std::string NullReferenceText();
// The message of a number that does not fit a signed 64-bit integer.
std::string Int64OverflowText();

}  // namespace Velmo::Platform::Text
