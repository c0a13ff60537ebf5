/*
 * Turns a text into an instant plus its UTC offset, and writes such a value back as text. A
 * trimmed text goes to the fixed-width ISO reader first and to the culture's ICU patterns if that
 * finds no match. Both readers fill the same plain fields and report a mismatch as an empty
 * optional. Make then checks the ranges, finds the offset where none was written and converts to
 * the clock's type. The result depends on the process's time zone for texts without an offset, and
 * on the current culture where the caller passes none.
 */
#include "platform/winrt/DateTimeParse.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include <cctype>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Text.h"

namespace Velmo::Platform::WinRT {

namespace {

using namespace std::chrono;

constexpr const char* NotADate = "The text is not a date and time in a recognised form.";
constexpr const char* OutOfRange = "The date and time is outside the range the platform can represent.";

// The date and time as written, before any offset is applied. The values may still be impossible:
// ParseIso can return month 13 or hour 24, and Make refuses them. The zero defaults turn a text
// with a date alone into midnight.
struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    nanoseconds fraction{0};
    std::optional<minutes> offset;  // none: local time
};

// The result is a view into the caller's text, so it lives no longer than that text. The casts
// matter because isspace is undefined for a negative char, which a UTF-8 byte can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A read position over text it does not own. Take, TakeAny and Digits move it on success alone, so
// a caller can try one form and then another at the same place. Fraction may have moved it before
// failing, so its caller has to give up.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}
    bool AtEnd() const { return i_ == s_.size(); }
    bool Take(char c) {
        if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
        return false;
    }
    bool TakeAny(std::string_view set, char* which = nullptr) {
        if (i_ < s_.size() && set.find(s_[i_]) != std::string_view::npos) {
            if (which) *which = s_[i_];
            return ++i_, true;
        }
        return false;
    }
    // Exactly n decimal digits.
    std::optional<int> Digits(std::size_t n) {
        if (i_ + n > s_.size()) return std::nullopt;
        int v = 0;
        for (std::size_t k = 0; k < n; ++k) {
            char c = s_[i_ + k];
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        i_ += n;
        return v;
    }
    // One to nine digits of a decimal fraction.
    std::optional<nanoseconds> Fraction() {
        long long ns = 0;
        int n = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            // A tenth digit fails the parse instead of being dropped; nine digits already reach
            // single nanoseconds.
            if (n == 9) return std::nullopt;
            ns = ns * 10 + (s_[i_++] - '0');
            ++n;
        }
        if (n == 0) return std::nullopt;
        // Scales to nanoseconds by the digits that were missing: "5" is multiplied by ten eight
        // times and gives 500,000,000.
        for (int k = n; k < 9; ++k) ns *= 10;
        return nanoseconds(ns);
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// "+hh:mm", "-hhmm", "+hh"; the offset of a real zone is at most 14 hours.
std::optional<minutes> ReadOffset(Cursor& c, bool colonRequired) {
    char sign = 0;
    if (!c.TakeAny("+-", &sign)) return std::nullopt;
    auto h = c.Digits(2);
    if (!h) return std::nullopt;
    int m = 0;
    if (c.Take(':')) {
        // After a colon the minutes are mandatory, so "+01:" fails.
        auto mm = c.Digits(2);
        if (!mm) return std::nullopt;
        m = *mm;
    } else if (colonRequired) {
        return std::nullopt;
    } else if (auto mm = c.Digits(2)) {
        // Without a colon the minutes may be absent. Digits then leaves the cursor where it was,
        // and any leftover text fails the caller's AtEnd check.
        m = *mm;
    }
    // 14:00 is 840 minutes and passes; 15:00 is 900 and does not.
    if (m > 59 || *h * 60 + m > 14 * 60) return std::nullopt;
    // The sign covers hours and minutes together: "-0430" gives -(4 * 60 + 30) = -270.
    return minutes((sign == '-' ? -1 : 1) * (*h * 60 + m));
}

// Checks the shape, not the ranges. "2026-13-01" therefore comes back as fields and fails in Make,
// without the culture's patterns being tried.
std::optional<Fields> ParseIso(std::string_view text) {
    Cursor c(text);
    Fields f;
    auto y = c.Digits(4);
    if (!y || !c.Take('-')) return std::nullopt;
    auto mo = c.Digits(2);
    if (!mo || !c.Take('-')) return std::nullopt;
    auto d = c.Digits(2);
    if (!d) return std::nullopt;
    f.year = *y, f.month = *mo, f.day = *d;
    // A date alone ends here. An offset directly after the date is no match, because a time
    // separator has to follow.
    if (c.AtEnd()) return f;
    if (!c.TakeAny("Tt ")) return std::nullopt;
    auto h = c.Digits(2);
    if (!h || !c.Take(':')) return std::nullopt;
    auto mi = c.Digits(2);
    if (!mi) return std::nullopt;
    f.hour = *h, f.minute = *mi;
    if (c.Take(':')) {
        auto s = c.Digits(2);
        if (!s) return std::nullopt;
        f.second = *s;
        if (c.TakeAny(".,")) {
            auto frac = c.Fraction();
            if (!frac) return std::nullopt;
            f.fraction = *frac;
        }
    }
    if (c.AtEnd()) return f;
    if (c.TakeAny("Zz")) {
        f.offset = minutes(0);
    } else {
        f.offset = ReadOffset(c, false);
        if (!f.offset) return std::nullopt;
    }
    if (!c.AtEnd()) return std::nullopt;
    return f;
}

// ICU writes some spaces as U+202F or U+00A0 (before "PM", for example); people type a plain blank.
icu::UnicodeString PlainBlanks(icu::UnicodeString s) {
    s.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(" "));
    s.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x00A0)), icu::UnicodeString(" "));
    return s;
}

// Gives an empty pattern when the format is not a SimpleDateFormat. The blanks are made plain here
// and in the input alike, since the two must agree for the parse to match.
icu::UnicodeString PatternOf(const icu::DateFormat* f) {
    icu::UnicodeString p;
    if (auto* s = dynamic_cast<const icu::SimpleDateFormat*>(f)) s->toPattern(p);
    return PlainBlanks(p);
}

std::optional<Fields> ParseCulture(std::string_view text, const std::string& culture) {
    Fields f;
    // A trailing " +hh:mm" is the offset.
    if (auto blank = text.find_last_of(" \t"); blank != std::string_view::npos) {
        // The last word is often not an offset: "PM" fails at the sign, and the text then stays
        // whole. The colon is required here, so "+01" is not cut off as an offset.
        Cursor c(text.substr(blank + 1));
        if (auto off = ReadOffset(c, true); off && c.AtEnd()) {
            f.offset = off;
            text = Trim(text.substr(0, blank));
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(culture.c_str(), status);
    if (U_FAILURE(status)) return std::nullopt;
    std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    // ICU's medium time style has seconds but no zone name, which the long style would add.
    std::unique_ptr<icu::DateFormat> longTime(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    std::unique_ptr<icu::DateFormat> shortTime(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    if (!date || !longTime || !shortTime) return std::nullopt;
    icu::UnicodeString datePattern = PatternOf(date.get());
    // A pattern counts only if it uses up the whole input, so "12/21/2026 1:05 PM" passes over the
    // pattern with seconds and matches the second one.
    std::vector<icu::UnicodeString> patterns{datePattern + " " + PatternOf(longTime.get()),
                                             datePattern + " " + PatternOf(shortTime.get()), datePattern};
    icu::UnicodeString input =
        PlainBlanks(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
    for (const auto& pattern : patterns) {
        status = U_ZERO_ERROR;
        icu::SimpleDateFormat format(pattern, locale, status);
        if (U_FAILURE(status)) continue;
        // In lenient mode ICU would roll month 13 over into January of the next year instead of
        // failing.
        format.setLenient(false);
        // With GMT no zone shift or daylight saving gap can alter the fields between this parse
        // and reading them back below.
        format.setTimeZone(*icu::TimeZone::getGMT());
        icu::ParsePosition pos(0);
        UDate when = format.parse(input, pos);
        if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length()) continue;
        // The fields as written, read back from the instant they make in UTC.
        auto ms = milliseconds(static_cast<long long>(when));
        // Rounds down, not towards zero, so an instant before 1970 gets its own day: -1 ms belongs
        // to 1969-12-31, and the time of day stays positive.
        auto day = floor<days>(sys_time<milliseconds>(ms));
        year_month_day ymd{day};
        hh_mm_ss<milliseconds> tod{sys_time<milliseconds>(ms) - day};
        f.year = static_cast<int>(ymd.year());
        f.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
        f.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
        f.hour = static_cast<int>(tod.hours().count());
        f.minute = static_cast<int>(tod.minutes().count());
        f.second = static_cast<int>(tod.seconds().count());
        return f;
    }
    return std::nullopt;
}

// Treats the written fields as if they were UTC, then subtracts the offset: 14:05:09 at +01:00
// becomes 13:05:09 UTC. Second 60 is refused along with the other out-of-range fields.
DateTimeOffset Make(const Fields& f) {
    year_month_day ymd{year(f.year), month(static_cast<unsigned>(f.month)), day(static_cast<unsigned>(f.day))};
    if (!ymd.ok() || f.hour > 23 || f.minute > 59 || f.second > 59) throw DateTimeFormatError(NotADate);
    auto asUtc = sys_days(ymd) + hours(f.hour) + minutes(f.minute) + seconds(f.second);
    minutes offset;
    if (f.offset) {
        offset = *f.offset;
    } else {
        std::tm tm{};
        // tm counts years from 1900 and months from zero, so December 2026 is 126 and 11.
        tm.tm_year = f.year - 1900;
        tm.tm_mon = f.month - 1;
        tm.tm_mday = f.day;
        tm.tm_hour = f.hour;
        tm.tm_min = f.minute;
        tm.tm_sec = f.second;
        // Lets mktime decide whether daylight saving applies at that local time.
        tm.tm_isdst = -1;
        tm.tm_wday = -1;  // stays -1 only when mktime fails (its -1 result is also a valid time)
        std::time_t local = std::mktime(&tm);
        if (tm.tm_wday == -1) throw DateTimeFormatError(NotADate);
        // The fields read as UTC minus the true instant give the offset: 15:05:09 in a zone two
        // hours east is 13:05:09 UTC, a difference of 120 minutes.
        offset = duration_cast<minutes>(asUtc.time_since_epoch() - seconds(local));
    }
    // The clock counts nanoseconds (about 1678 to 2261): an instant beyond it is refused, not wrapped around.
    constexpr auto earliest = ceil<seconds>(system_clock::time_point::min()) + days(1);
    // The one-day margin leaves room to add the fraction here, and to add a written offset of up
    // to 14 hours again in RoundTripText.
    constexpr auto latest = floor<seconds>(system_clock::time_point::max()) - days(1);
    const auto utc = asUtc - offset;
    // Compared in whole seconds, before the cast to the clock's finer unit could overflow.
    if (utc < earliest || utc > latest) throw DateTimeFormatError(OutOfRange);
    DateTimeOffset result;
    result.UtcTime = time_point_cast<system_clock::duration>(utc) + duration_cast<system_clock::duration>(f.fraction);
    result.Offset = offset;
    return result;
}

}  // namespace

DateTimeOffset ParseDateTimeOffset(std::string_view text) {
    return ParseDateTimeOffset(text, Text::CurrentCultureName());
}

// An empty text, a text neither reader matches and fields that Make refuses all end in
// DateTimeFormatError.
DateTimeOffset ParseDateTimeOffset(std::string_view text, const std::string& culture) {
    text = Trim(text);
    if (text.empty()) throw DateTimeFormatError("The text is empty; a date and time was expected.");
    auto fields = ParseIso(text);
    if (!fields) fields = ParseCulture(text, culture);
    if (!fields) throw DateTimeFormatError(NotADate);
    return Make(*fields);
}

// Adds the offset back to get the local fields. Anything finer than 100 ns is cut off, so
// .123456789 is written as .1234567.
std::string RoundTripText(const DateTimeOffset& value) {
    auto local = value.UtcTime + value.Offset;
    auto day = floor<days>(local);
    year_month_day ymd{day};
    auto ticks = duration_cast<nanoseconds>(local - day).count() / 100;  // 100 ns units
    long long secOfDay = ticks / 10'000'000;
    long long fraction = ticks % 10'000'000;
    long long off = value.Offset.count();
    // 13:05:09 is second 47109 of the day: 47109 / 3600 = 13, 785 % 60 = 5 and 47109 % 60 = 9. The
    // sign is written apart from the hours because an offset of -30 minutes has zero hours and
    // would lose its minus.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}{}{:02}:{:02}", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), secOfDay / 3600,
                       secOfDay / 60 % 60, secOfDay % 60, fraction, off < 0 ? '-' : '+', std::abs(off) / 60,
                       std::abs(off) % 60);
}

}  // namespace Velmo::Platform::WinRT
