/*
 * Launches two addresses and checks that both are accepted, recorded in order and written to the
 * diagnostic console, whose lines are captured through a trace session.
 */
#include <gtest/gtest.h>

#include "platform/etw/EventProvider.h"
#include "platform/winrt/Launcher.h"

using namespace Velmo::Platform;
using namespace Velmo::Platform::WinRT;

TEST(Launcher, RecordsEachRequestAndWritesItToTheConsoleStartingNothing) {
    Launcher::ResetForTesting();
    // The session must be listening before the first launch, or that launch's console line would
    // be missing from its events.
    Etw::TraceSession session;
    session.EnableProvider("Velmo-Platform-DiagnosticConsole");

    auto first = Launcher::LaunchUriAsync(Uri("https://example.com/help?q=1"));
    auto second = Launcher::LaunchUriAsync(Uri("mailto:someone@example.com"));
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());

    EXPECT_EQ(Launcher::Requests(),
              (std::vector<std::string>{"https://example.com/help?q=1", "mailto:someone@example.com"}));
    std::vector<std::string> lines;
    for (const auto& e : session.Events()) lines.push_back(e.payload["message"].get<std::string>());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"launch https://example.com/help?q=1", "launch mailto:someone@example.com"}));
    // The list is process-wide, so the reset also leaves it empty for later tests.
    Launcher::ResetForTesting();
    EXPECT_TRUE(Launcher::Requests().empty());
}
