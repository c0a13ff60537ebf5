/*
 * Turns a moment and its UTC offset into date and time text for a culture. Two routes lead there:
 * ShortDate and DateTimeWithOffset format through ICU with patterns taken from the culture, while
 * DateTimeWithDesignator has a fixed layout and takes only the AM or PM text from the culture.
 * Formatters and designators are cached per thread, so no lock is needed. The overloads without a
 * culture use CurrentCultureName.
 */
#include "platform/core/DateTimeText.h"

#include <fmt/format.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/core/Text.h"

namespace Velmo::Platform {

// The offset is the one in force in the local zone at t, not now, so a summer date keeps its
// summer offset. It is kept in whole minutes (7200 seconds give 120), and is zero when the local
// time cannot be determined.
DateTimeOffset DateTimeOffset::FromLocal(std::chrono::system_clock::time_point t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return DateTimeOffset{t, std::chrono::minutes{0}};
    return DateTimeOffset{t, std::chrono::minutes{tm.tm_gmtoff / 60}};
}

namespace Text {
namespace {

// A tag that ICU reports as invalid falls back to US English. The length is passed along because a
// string_view need not end in a NUL.
icu::Locale LocaleOf(std::string_view culture) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc =
        icu::Locale::forLanguageTag(icu::StringPiece(culture.data(), static_cast<int32_t>(culture.size())), status);
    if (U_FAILURE(status)) return icu::Locale::getUS();
    return loc;
}

icu::UnicodeString PatternOf(icu::DateFormat* format) {
    // The cast also gives null for a null format, so a failed creation by ICU ends in the
    // exception below too.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
    if (!simple) throw std::runtime_error("The culture has no date pattern.");
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return pattern;
}

// The culture's short date pattern with a two-digit year widened to four digits ("M/d/yy" -> "M/d/yyyy").
icu::UnicodeString ShortDatePattern(const icu::Locale& loc) {
    std::unique_ptr<icu::DateFormat> df(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
    icu::UnicodeString in = PatternOf(df.get());
    icu::UnicodeString out;
    bool quoted = false;
    for (int32_t i = 0; i < in.length();) {
        char16_t c = in.charAt(i);
        // Quoted text is literal, so a "y" inside it is not a year. A doubled quote flips the flag
        // twice and leaves it as it was.
        if (c == u'\'') {
            quoted = !quoted;
            out.append(c);
            ++i;
            continue;
        }
        if (!quoted && c == u'y') {
            int32_t run = 0;
            while (i + run < in.length() && in.charAt(i + run) == u'y') ++run;
            // Only a run of exactly two is widened: "yy" becomes "yyyy", while "y" and "yyyy"
            // stay.
            int32_t width = run == 2 ? 4 : run;
            out.append(icu::UnicodeString(width, u'y', width));
            i += run;
            continue;
        }
        out.append(c);
        ++i;
    }
    return out;
}

// The culture's long time: ICU's medium time pattern (hours, minutes, seconds, no zone).
icu::UnicodeString LongTimePattern(const icu::Locale& loc) {
    std::unique_ptr<icu::DateFormat> df(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
    return PatternOf(df.get());
}

std::string Format(const DateTimeOffset& value, icu::SimpleDateFormat& format) {
    auto offsetMs = std::chrono::duration_cast<std::chrono::milliseconds>(value.Offset).count();
    // The formatter takes ownership of the zone. It is a fixed offset without daylight saving
    // rules, set on each call because the cached formatter still has the zone of the value before.
    format.adoptTimeZone(new icu::SimpleTimeZone(static_cast<int32_t>(offsetMs), icu::UnicodeString(u"offset")));
    // Rounds down, so a moment before 1970 with a fraction of a millisecond goes to the earlier
    // millisecond, not towards zero.
    auto ms = std::chrono::floor<std::chrono::milliseconds>(value.UtcTime.time_since_epoch()).count();
    icu::UnicodeString text;
    format.format(static_cast<UDate>(ms), text);
    // ICU separates with narrow and plain no-break spaces where the platform writes a plain space.
    text.findAndReplace(icu::UnicodeString(u"\u202F"), icu::UnicodeString(u" "));
    text.findAndReplace(icu::UnicodeString(u"\u00A0"), icu::UnicodeString(u" "));
    std::string out;
    text.toUTF8String(out);
    return out;
}

enum class Form { ShortDate, DateTime };

// The formatter of a culture's form, made once per thread: making one costs many times more than a
// formatting, and a formatter is not shared between threads (each call sets its time zone).
icu::SimpleDateFormat& FormatterFor(std::string_view culture, Form form) {
    thread_local std::map<std::pair<std::string, Form>, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    // The slot stays null when building the formatter throws, so the next call tries again. The
    // returned reference lasts as long as the thread, since entries are never removed.
    auto& slot = formatters[{std::string(culture), form}];
    if (!slot) {
        icu::Locale loc = LocaleOf(culture);
        icu::UnicodeString pattern = ShortDatePattern(loc);
        if (form == Form::DateTime) {
            pattern.append(u' ');
            pattern.append(LongTimePattern(loc));
        }
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, loc, status);
        if (U_FAILURE(status)) throw std::runtime_error("The culture's date pattern cannot be used.");
        slot = std::move(format);
    }
    return *slot;
}

// "+HH:mm" / "-HH:mm".
std::string OffsetText(std::chrono::minutes offset) {
    auto total = offset.count();
    char sign = total < 0 ? '-' : '+';
    // The sign is already kept apart, so both parts are divided as positive numbers: -90 minutes
    // gives "-01:30".
    if (total < 0) total = -total;
    return fmt::format("{}{:02}:{:02}", sign, total / 60, total % 60);
}

// The culture's AM and PM designators, read once per thread and culture.
const std::pair<std::string, std::string>& DesignatorsOf(std::string_view culture) {
    // The transparent comparison lets find take the string_view without making a string. Map
    // entries do not move, so returned references stay valid when other cultures are added.
    thread_local std::map<std::string, std::pair<std::string, std::string>, std::less<>> designators;
    auto it = designators.find(culture);
    if (it != designators.end()) return it->second;
    // Used when ICU cannot supply the culture's own pair.
    std::pair<std::string, std::string> pair{"AM", "PM"};
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(LocaleOf(culture), status);
    int32_t count = 0;
    const icu::UnicodeString* texts = U_SUCCESS(status) ? symbols.getAmPmStrings(count) : nullptr;
    if (texts && count >= 2) {
        // toUTF8String appends, so without clearing the result would be "AM" followed by the
        // culture's text.
        pair.first.clear();
        pair.second.clear();
        texts[0].toUTF8String(pair.first);
        texts[1].toUTF8String(pair.second);
    }
    return designators.emplace(std::string(culture), std::move(pair)).first->second;
}

}  // namespace

std::string DateTimeWithDesignator(const DateTimeOffset& value, std::string_view culture) {
    using namespace std::chrono;
    // Adding the offset gives the local clock reading as if it were UTC, so the calendar
    // arithmetic below needs no time zone.
    const auto local = floor<seconds>(value.UtcTime + value.Offset);
    // floor, unlike a cast, also finds the right day before 1970, which keeps the time of day from
    // being negative.
    const auto day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss time{local - day};
    const auto hour = time.hours().count();
    const auto& designators = DesignatorsOf(culture);
    // The hour has no leading zero and runs from 1 to 12: 0 gives 12 with the first designator, 12
    // gives 12 with the second, and 13 gives 1 with the second.
    return fmt::format("{:04}-{:02}-{:02} {}:{:02}:{:02} {}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       hour % 12 == 0 ? 12 : hour % 12, time.minutes().count(), time.seconds().count(),
                       hour < 12 ? designators.first : designators.second);
}

std::string DateTimeWithDesignator(const DateTimeOffset& value) {
    return DateTimeWithDesignator(value, CurrentCultureName());
}

std::string DateTimeWithOffset(const DateTimeOffset& value, std::string_view culture) {
    // The offset is added as text after formatting, as the pattern itself has no zone field.
    return Format(value, FormatterFor(culture, Form::DateTime)) + " " + OffsetText(value.Offset);
}

std::string DateTimeWithOffset(const DateTimeOffset& value) { return DateTimeWithOffset(value, CurrentCultureName()); }

std::string ShortDate(const DateTimeOffset& value, std::string_view culture) {
    return Format(value, FormatterFor(culture, Form::ShortDate));
}

std::string ShortDate(const DateTimeOffset& value) { return ShortDate(value, CurrentCultureName()); }

}  // namespace Text
}  // namespace Velmo::Platform
