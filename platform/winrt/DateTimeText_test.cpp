/*
 * Pins the exact texts written for a date and time in several cultures, and the offset a time zone
 * gives at an instant. Values are built from the local time a reader would see, so each expected
 * text can be compared with its input directly. The last two tests change environment variables of
 * the whole process and confine them to a scope.
 */
#include "platform/core/DateTimeText.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/winrt/testhelper/TestEnvironment.h"

namespace Velmo::Platform {
namespace {

using namespace std::chrono;
using WinRT::Testing::ScopedEnv;

// The value whose local time at `offset` is `day` + `timeOfDay`.
DateTimeOffset At(sys_days day, seconds timeOfDay, minutes offset = minutes{0}) {
    // The struct stores UTC, so the offset is taken off: 23:30 on 9 March at -02:00 is stored as
    // 01:30 on 10 March.
    return DateTimeOffset{day + timeOfDay - offset, offset};
}

// Midnight and noon are both written as 12, told apart by AM and PM. Month, day and hour carry no
// leading zero.
TEST(DateTimeText, EnUsGeneralDateLongTimeWithOffset) {
    struct Case {
        DateTimeOffset value;
        const char* text;
    };
    const Case cases[] = {
        {At(2026y / 12 / 21, 13h + 5min + 9s), "12/21/2026 1:05:09 PM +00:00"},
        {At(2026y / 1 / 2, 0h + 0min + 0s), "1/2/2026 12:00:00 AM +00:00"},
        {At(2026y / 7 / 4, 23h + 59min + 59s, 5h + 30min), "7/4/2026 11:59:59 PM +05:30"},
        {At(1999y / 12 / 31, 12h, -8h), "12/31/1999 12:00:00 PM -08:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::DateTimeWithOffset(c.value, "en-US"), c.text);
}

TEST(DateTimeText, EnUsShortDateIsTheLocalDateAtTheOffset) {
    EXPECT_EQ(Text::ShortDate(At(2026y / 12 / 21, 13h + 5min + 9s), "en-US"), "12/21/2026");
    // 23:30 at -02:00 is the next day in UTC; the date shown is the one at the offset.
    EXPECT_EQ(Text::ShortDate(At(2026y / 3 / 9, 23h + 30min, -2h), "en-US"), "3/9/2026");
}

// The value is stored as 12:05:09 UTC; the text shows the hour at +01:00 on a 24-hour clock.
TEST(DateTimeText, GermanUsesItsOwnPatterns) {
    auto v = At(2026y / 12 / 21, 13h + 5min + 9s, 1h);
    EXPECT_EQ(Text::DateTimeWithOffset(v, "de-DE"), "21.12.2026 13:05:09 +01:00");
    EXPECT_EQ(Text::ShortDate(v, "de-DE"), "21.12.2026");
}

// The date is padded with zeros and the hour is not. Hours 0 and 12 both appear as 12.
TEST(DateTimeText, SortableDateWithTwelveHourTimeAndTheCulturesDesignator) {
    EXPECT_EQ(Text::DateTimeWithDesignator(At(2026y / 12 / 21, 13h + 5min + 9s), "en-US"), "2026-12-21 1:05:09 PM");
    EXPECT_EQ(Text::DateTimeWithDesignator(At(2026y / 1 / 2, 0h), "en-US"), "2026-01-02 12:00:00 AM");
    EXPECT_EQ(Text::DateTimeWithDesignator(At(2026y / 7 / 4, 12h + 7s, 5h + 30min), "en-US"), "2026-07-04 12:00:07 PM");
    // The designator is the culture's; the digits and the separators are not.
    EXPECT_EQ(Text::DateTimeWithDesignator(At(2026y / 12 / 21, 9h), "ko-KR"), "2026-12-21 9:00:00 \uC624\uC804");
}

TEST(DateTimeText, DefaultIsTheCurrentCulture) {
    auto v = At(2026y / 12 / 21, 13h + 5min + 9s);
    {
        ScopedEnv culture("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(Text::DateTimeWithOffset(v), "21.12.2026 13:05:09 +00:00");
    }
    // The "C" locale names no culture, and the en-US forms are expected for it.
    ScopedEnv culture("LC_ALL", "C");
    EXPECT_EQ(Text::DateTimeWithOffset(v), "12/21/2026 1:05:09 PM +00:00");
    EXPECT_EQ(Text::ShortDate(v), "12/21/2026");
}

TEST(DateTimeOffset, FromLocalTakesTheTimeZonesOffsetAtThatInstant) {
    auto winter = sys_days{2026y / 1 / 15} + 12h;
    auto summer = sys_days{2026y / 7 / 15} + 12h;
    {
        // One hour east of UTC, with summer time from the last Sunday of March to the last Sunday
        // of October. Noon UTC in July is therefore 2 PM local.
        ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        ScopedEnv culture("LC_ALL", "C");
        tzset();
        // The argument is already an instant: it comes back unchanged, with just the offset added.
        EXPECT_EQ(DateTimeOffset::FromLocal(winter), (DateTimeOffset{winter, 60min}));
        EXPECT_EQ(DateTimeOffset::FromLocal(summer), (DateTimeOffset{summer, 120min}));
        EXPECT_EQ(Text::DateTimeWithOffset(DateTimeOffset::FromLocal(summer)), "7/15/2026 2:00:00 PM +02:00");
    }
    // Runs after both ScopedEnv objects are gone, so that the C library reads TZ again and does
    // not keep this zone.
    tzset();
}

}  // namespace
}  // namespace Velmo::Platform
