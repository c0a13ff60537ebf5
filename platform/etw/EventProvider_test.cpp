/*
 * Checks the path of an event from a provider to the sessions that enable it by name, the JSON
 * line made from a record, and the console's lines as events. Sessions and providers register with
 * a process-wide registry, so each test uses its own provider name and lets scope end its session.
 */
#include <gtest/gtest.h>

#include "platform/core/DiagnosticConsole.h"
#include "platform/etw/EventProvider.h"

using namespace Velmo::Platform;
using namespace Velmo::Platform::Etw;

TEST(EventProvider, DisabledUntilASessionListensAndFiltersByLevel) {
    EventProvider p("Test-Provider-A", "00000000-0000-0000-0000-000000000001");
    EXPECT_FALSE(p.IsEnabled());
    {
        TraceSession s;
        s.EnableProvider("Test-Provider-A", Level::Warning);
        EXPECT_TRUE(p.IsEnabled());
        EXPECT_FALSE(p.IsEnabled(Level::Verbose));
        p.Write(1, Level::Error, "E", {{"message", "kept"}});
        p.Write(2, Level::Verbose, "V", {{"message", "dropped"}});
        auto events = s.Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, 1);
        EXPECT_EQ(events[0].payload["message"], "kept");
        EXPECT_EQ(events[0].providerGuid, "00000000-0000-0000-0000-000000000001");
    }
    // The session's destructor recomputed the provider's level, which fell from Warning back to 0.
    EXPECT_FALSE(p.IsEnabled());
}

// Here the provider's constructor must pick up the level, since EnableProvider ran while no
// provider of that name was registered.
TEST(EventProvider, SessionEnabledBeforeTheProviderExistsStillReceives) {
    TraceSession s;
    s.EnableProvider("Test-Provider-B");
    EventProvider p("Test-Provider-B", "g");
    p.Write(7, Level::Informational, "I", {{"message", "m"}});
    EXPECT_EQ(s.EventsOf("Test-Provider-B").size(), 1u);
    EXPECT_TRUE(s.EventsOf("Other").empty());
}

TEST(EventProvider, EventLineIsOneJsonObject) {
    EventRecord r{"P", "g", 3, Level::Warning, "LogWarning", {{"message", "hi"}}, WallTime{}};
    auto j = ParseJson(EventLine(r));
    EXPECT_EQ(j["provider"], "P");
    EXPECT_EQ(j["id"], 3);
    EXPECT_EQ(j["level"], 3);
    EXPECT_EQ(j["payload"]["message"], "hi");
    EXPECT_FALSE(j.contains("channel"));
    // The same record is written again with a channel, to show that the field appears only when
    // one is set.
    r.channel = Channel::Operational;
    EXPECT_EQ(ParseJson(EventLine(r))["channel"], 17);
}

TEST(DiagnosticConsole, EachLineIsAnEventOfTheConsoleProvider) {
    TraceSession s;
    s.EnableProvider("Velmo-Platform-DiagnosticConsole");
    ::testing::internal::CaptureStderr();
    DiagnosticConsole::WriteLine("Error in LaunchUwp down");
    DiagnosticConsole::WriteLine("bad \xff byte");
    // Standard error gets the raw 0xFF byte, while the event carries U+FFFD in its place;
    // otherwise dump() below would throw on invalid UTF-8.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error in LaunchUwp down\nbad \xff byte\n");
    auto events = s.EventsOf("Velmo-Platform-DiagnosticConsole");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "Line");
    EXPECT_EQ(events[0].level, Level::Informational);
    EXPECT_EQ(events[0].payload, Json({{"message", "Error in LaunchUwp down"}}));
    EXPECT_NO_THROW(events[1].payload.dump()) << "the event carries valid text";
}
