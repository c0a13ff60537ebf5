/*
 * Builds the text forms of numbers, times and exceptions, and holds the string helpers around
 * them. Digits come from the standard library, while case mapping and the time pattern come from
 * ICU. The culture is read from the POSIX locale variables. FullTextForm walks a chain of nested
 * exceptions and names each standard one through TypeName.
 */
#include "platform/core/Text.h"

#include <cxxabi.h>
#include <fmt/format.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <typeinfo>

namespace Velmo::Platform::Text {

std::string Bool(bool value) { return value ? "True" : "False"; }
std::string Int(std::int64_t value) { return std::to_string(value); }
std::string UInt(std::uint64_t value) { return std::to_string(value); }

std::string Double(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // -0.0 compares equal to 0, so only the sign bit tells them apart.
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buf[64];
    // Without a precision this gives the fewest digits that read back as the same value; the rest
    // only places the point. 1234.5 becomes "1.2345e+03", that is digits "12345" and exponent 3.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, r.ptr);  // d.ddde+XX
    auto epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    int exp = std::stoi(sci.substr(epos + 1));
    bool neg = mant[0] == '-';
    if (neg) mant.erase(0, 1);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    std::string out = neg ? "-" : "";
    // Exponents from -4 to 14 are written out in full: 0.0001 stays "0.0001", while 0.00001
    // becomes "1E-05" and 1e15 becomes "1E+15".
    if (exp >= 15 || exp < -4) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exp < 0 ? "E-" : "E+";
        out += fmt::format("{:02}", std::abs(exp));
        return out;
    }
    if (exp >= 0) {
        // Number of digits before the point. 1234.5 has 4, giving "1234" and "5"; 1200 has digits
        // "12" and is padded with two zeros.
        const auto whole = static_cast<std::size_t>(exp) + 1;
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole) + "." + digits.substr(whole);
        }
    } else {
        // 0.0012 has digits "12" and exponent -3, so two zeros follow the point.
        out += "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    }
    return out;
}

// Turns "de_DE.UTF-8" into "de-DE". The encoding or modifier is cut first, so "C.UTF-8" counts as
// "C" and gives en-US.
std::string CultureFromPosixLocale(std::string_view posix) {
    std::string s(posix);
    if (auto p = s.find_first_of(".@"); p != std::string::npos) s.resize(p);
    if (s.empty() || s == "C" || s == "POSIX") return "en-US";
    for (auto& c : s)
        if (c == '_') c = '-';
    return s;
}

std::string CurrentCultureName() {
    // The first variable that is set and not empty decides, in the POSIX order of precedence.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return CultureFromPosixLocale(v);
    }
    return "en-US";
}

namespace {
// Takes the text between the hour and minute fields of the culture's medium time pattern: "h:mm:ss
// a" gives ":". Where no such text is found, ":" is the fallback.
std::string TimeSeparatorFor(const std::string& culture) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icu::Locale::forLanguageTag(culture.c_str(), status);
    if (U_FAILURE(status)) return ":";
    std::unique_ptr<icu::DateFormat> df(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
    auto* sdf = dynamic_cast<icu::SimpleDateFormat*>(df.get());
    if (!sdf) return ":";
    icu::UnicodeString pattern;
    sdf->toPattern(pattern);
    std::string p;
    pattern.toUTF8String(p);
    // The separator is what follows the hour field.
    auto h = p.find_first_of("Hhk");
    if (h == std::string::npos) return ":";
    auto end = p.find_first_not_of("Hhk", h);
    if (end == std::string::npos) return ":";
    auto next = p.find('m', end);
    if (next == std::string::npos || next == end) return ":";
    std::string sep = p.substr(end, next - end);
    // Quotes mark literal words in an ICU pattern, which are not a plain separator.
    if (sep.find('\'') != std::string::npos) return ":";
    return sep;
}
}  // namespace

std::string TimeOfDay(std::chrono::system_clock::time_point t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // Worked out on the first call and kept; later changes to the locale variables have no effect
    // on it.
    static const std::string sep = TimeSeparatorFor(CurrentCultureName());
    return fmt::format("{:02}{}{:02}{}{:02}", tm.tm_hour, sep, tm.tm_min, sep, tm.tm_sec);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    auto ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
    auto ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
    // Full Unicode case folding, independent of culture; "ß" equals "ss".
    return ua.foldCase() == ub.foldCase();
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    // Bytes outside A-Z stay as they are, so UTF-8 sequences are left intact.
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Counts the space and the range from tab to carriage return; an empty string is blank, a
// non-ASCII space is not.
bool IsBlank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && (c < '\t' || c > '\r')) return false;
    return true;
}

std::string UpperInvariant(std::string_view s) {
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    std::string out;
    // The root locale keeps the mapping the same under every culture: "i" becomes "I" even where
    // Turkish rules would give a dotted capital.
    text.toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// Replaces "{n}" with argument n, counted from 0. Braces without a valid index in range are copied
// as they stand: "{0} of {2}" with the two arguments "a" and "b" gives "a of {2}". Inserted text
// is not searched for slots.
std::string FormatSlots(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            auto close = pattern.find('}', i);
            if (close != std::string_view::npos && close > i + 1) {
                auto idx = pattern.substr(i + 1, close - i - 1);
                std::size_t n = 0;
                auto r = std::from_chars(idx.data(), idx.data() + idx.size(), n);
                if (r.ec == std::errc{} && r.ptr == idx.data() + idx.size() && n < args.size()) {
                    out += *(args.begin() + n);
                    // The loop's own increment then steps past the closing brace.
                    i = close;
                    continue;
                }
            }
        }
        out += pattern[i];
    }
    return out;
}

// Gives the dynamic type's name with dots for "::", such as "std.runtime_error"; if demangling
// fails, the mangled name is used.
std::string TypeName(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // std::throw_with_nested wraps the thrown type; report the type that was thrown.
    constexpr std::string_view nested = "std::_Nested_exception<";
    if (name.rfind(nested, 0) == 0 && name.back() == '>')
        name = name.substr(nested.size(), name.size() - nested.size() - 1);
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "::") == 0) {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Writes the outermost exception first and recurses inward, as in "std.runtime_error: load --->
// std.logic_error: bad index".
std::string FullTextForm(const std::exception& e) {
    std::string out = TypeName(e) + ": " + e.what();
    try {
        // Does nothing when no exception is nested, which ends the recursion.
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        out += " ---> " + FullTextForm(inner);
    } catch (...) {
        out += " ---> unknown error";
    }
    return out;
}

// `e` must hold an exception, since rethrowing a null pointer is undefined.
std::string FullTextForm(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return FullTextForm(ex);
    } catch (...) {
        return "unknown error";
    }
}

std::string ArgumentNullText(std::string_view name) {
    return fmt::format("Value cannot be null. (Parameter '{}')", name);
}

std::string IndexOutOfRangeText() {
    return "Index was out of range. Must be non-negative and less than the size of the collection. (Parameter 'index')";
}

std::string NullReferenceText() { return "Object reference not set to an instance of an object."; }

std::string Int64OverflowText() { return "Value was either too large or too small for an Int64."; }

}  // namespace Velmo::Platform::Text
