/*
 * Checks the parser and the round-trip writer, largely against one instant written in many ways.
 * Expected values are Unix seconds, compared apart from the offset, so a wrong sign or a missed
 * zone shift shows up. Cases that depend on the process's zone or culture set TZ or LC_ALL for
 * their own scope.
 */
#include <gtest/gtest.h>

#include "platform/winrt/DateTimeParse.h"
#include "testing/TestSupport.h"

using namespace Velmo::Platform::WinRT;
using Velmo::Platform::DateTimeOffset;
using namespace std::chrono;

namespace {
long long UnixSeconds(const DateTimeOffset& d) { return duration_cast<seconds>(d.UtcTime.time_since_epoch()).count(); }
// Midnight of that day is 1797811200, and 13:05:09 adds 47109 seconds.
constexpr long long Dec21_2026_1305_09Utc = 1797858309;
}  // namespace

// The first five rows name the same instant; 08:35:09 at -04:30 is 13:05:09 UTC. The row without
// seconds lies 9 seconds earlier.
TEST(DateTimeOffsetParse, IsoFormsWithAndWithoutOffset) {
    struct Case {
        const char* text;
        long long utc;
        int offsetMinutes;
    } cases[] = {
        {"2026-12-21T13:05:09Z", Dec21_2026_1305_09Utc, 0},
        {"2026-12-21T13:05:09+00:00", Dec21_2026_1305_09Utc, 0},
        {"2026-12-21T14:05:09+01:00", Dec21_2026_1305_09Utc, 60},
        {"2026-12-21T08:35:09-0430", Dec21_2026_1305_09Utc, -270},
        {"2026-12-21 13:05:09.1234567Z", Dec21_2026_1305_09Utc, 0},
        {"  2026-12-21T13:05Z  ", Dec21_2026_1305_09Utc - 9, 0},
        {"2024-02-29T00:00:00Z", 1709164800, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = ParseDateTimeOffset(c.text, "en-US");
        EXPECT_EQ(UnixSeconds(d), c.utc);
        EXPECT_EQ(d.Offset.count(), c.offsetMinutes);
    }
    // UnixSeconds drops the fraction, so it is checked separately in milliseconds.
    auto frac = ParseDateTimeOffset("2026-12-21T13:05:09.5Z", "en-US");
    EXPECT_EQ(duration_cast<milliseconds>(frac.UtcTime.time_since_epoch()).count() % 1000, 500);
}

TEST(DateTimeOffsetParse, TextWithoutOffsetIsLocalTime) {
    // POSIX counts zones west of UTC as positive, hence the minus for an eastern one.
    Velmo::Testing::EnvVar tz("TZ", "XXX-2");  // two hours east of UTC, no daylight saving
    auto d = ParseDateTimeOffset("2026-12-21T15:05:09", "en-US");
    EXPECT_EQ(UnixSeconds(d), Dec21_2026_1305_09Utc);
    EXPECT_EQ(d.Offset, minutes(120));
    // A date alone means local midnight, not midnight in UTC.
    auto dateOnly = ParseDateTimeOffset("2026-12-21", "en-US");
    EXPECT_EQ(RoundTripText(dateOnly), "2026-12-21T00:00:00.0000000+02:00");
}

TEST(DateTimeOffsetParse, CultureFormsOfTheCurrentCulture) {
    // With UTC as the local zone, the rows without an offset give the same instants as those with
    // +00:00.
    Velmo::Testing::EnvVar tz("TZ", "UTC0");
    struct Case {
        const char* culture;
        const char* text;
        long long utc;
    } cases[] = {
        {"en-US", "12/21/2026 1:05:09 PM +00:00", Dec21_2026_1305_09Utc},
        {"en-US", "12/21/2026 2:05:09 PM +01:00", Dec21_2026_1305_09Utc},
        {"en-US", "12/21/2026 1:05:09 PM", Dec21_2026_1305_09Utc},
        {"en-US", "12/21/2026 1:05 PM", Dec21_2026_1305_09Utc - 9},
        {"en-US", "12/21/2026", Dec21_2026_1305_09Utc - (13 * 3600 + 5 * 60 + 9)},
        {"de-DE", "21.12.2026 13:05:09", Dec21_2026_1305_09Utc},
        {"de-DE", "21.12.2026 14:05:09 +01:00", Dec21_2026_1305_09Utc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UnixSeconds(ParseDateTimeOffset(c.text, c.culture)), c.utc);
    }
    // The call below passes no culture, so the German form is read only if the current culture
    // follows LC_ALL.
    Velmo::Testing::EnvVar lang("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(UnixSeconds(ParseDateTimeOffset("21.12.2026 13:05:09")), Dec21_2026_1305_09Utc);
}

// The texts fail at different stages. "2026-13-01" has the ISO shape and fails on its range,
// "13/21/2026" has no month 13 in en-US, and the dotted date belongs to another culture. The last
// three are well-formed dates outside the clock's range.
TEST(DateTimeOffsetParse, TextsThatAreNoDateAreRejected) {
    for (const char* text : {"", "   ", "tomorrow", "2026-13-01", "2026-02-30T00:00:00Z", "2026-12-21T24:00:00Z",
                             "2026-12-21T13:05:09+15:00", "2026-12-21T13:05:09Zjunk", "12/21/2026 1:05:09 PMx",
                             "13/21/2026", "21.12.2026 13:05:09",
                             // beyond the instants the platform's clock can hold (it counts nanoseconds)
                             "12/21/2626 1:05:09 PM +00:00", "9999-12-31T23:59:59Z", "1600-01-01T00:00:00Z"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseDateTimeOffset(text, "en-US"), DateTimeFormatError);
    }
}

// Ties the parser to the text writer: a change to either one's pattern breaks this. Equality
// covers both instant and offset, here +05:30 and -08:00 besides zero. The value has whole
// seconds.
TEST(DateTimeOffsetParse, ReadsBackTheCulturesOwnGeneralDateAndLongTime) {
    for (const char* culture : {"en-US", "de-DE", "fr-FR", "ja-JP", "nl-NL"}) {
        SCOPED_TRACE(culture);
        for (int offset : {0, 330, -480}) {
            DateTimeOffset value{system_clock::time_point(seconds(Dec21_2026_1305_09Utc)), minutes(offset)};
            EXPECT_EQ(ParseDateTimeOffset(Velmo::Platform::Text::DateTimeWithOffset(value, culture), culture), value);
        }
    }
}

// Seven digits are exactly the 100 ns steps the writer keeps, so nothing is lost on the way back.
TEST(DateTimeOffsetParse, IsoTextRoundTrips) {
    auto d = ParseDateTimeOffset("2026-12-21T08:35:09.1234567-04:30", "en-US");
    EXPECT_EQ(RoundTripText(d), "2026-12-21T08:35:09.1234567-04:30");
    EXPECT_EQ(ParseDateTimeOffset(RoundTripText(d), "en-US"), d);
}
