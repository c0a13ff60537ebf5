/*
 * Checks the logger from the listener's side: a trace session enables the provider by name, the
 * tests log through the shared instance, and the recorded events are compared. The cases cover
 * filtering by level, the id, level and channel of each operation, and the single instance under
 * concurrent first use. All tests use the same process-wide logger, so what is heard depends on
 * the session each test opens.
 */
#include "analytics/consent-ui/Logger.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using QXConsentManager::Logger;
using namespace Velmo::Platform::Etw;
using Velmo::Platform::Json;

TEST(ConsentLogger, WritesOnlyWhatAListeningSessionAdmits) {
    auto& log = Logger::Instance();
    log.LogError("unheard");  // no session: nothing, and no failure
    EXPECT_FALSE(log.Provider().IsEnabled());

    TraceSession session;
    // Enabling at Error admits LogError but not the less severe LogInfo, which is why exactly one
    // event is expected below.
    session.EnableProvider("QXPrivacyConsentUI", Level::Error);
    log.LogInfo("dropped");
    // Passing true shows that the flag changes nothing in the event.
    log.LogError("Error in X - boom", true);
    auto events = session.EventsOf("QXPrivacyConsentUI");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 4);
    EXPECT_EQ(events[0].level, Level::Error);
    EXPECT_EQ(events[0].providerGuid, "ebddf505-b2c5-48c5-811a-ae27cf6b8cd5");
    EXPECT_EQ(events[0].payload, (Json{{"message", "Error in X - boom"}}));
    EXPECT_EQ(events[0].channel, Channel::None);
}

TEST(ConsentLogger, EachOperationHasItsIdLevelAndChannel) {
    TraceSession session;
    session.EnableProvider("QXPrivacyConsentUI", Level::Verbose);
    auto& log = Logger::Instance();
    log.LogVerbose("1");
    log.LogInfo("2");
    log.LogWarning("3");
    log.LogError("4");
    log.LogInEventViewerOperational("5");
    log.LogInEventViewerAdmin("6");
    struct Row {
        int id;
        Level level;
        Channel channel;
    };
    const Row expected[] = {{1, Level::Verbose, Channel::None},
                            {2, Level::Informational, Channel::None},
                            {3, Level::Warning, Channel::None},
                            {4, Level::Error, Channel::None},
                            {5, Level::Informational, Channel::Operational},
                            {6, Level::Informational, Channel::Admin}};
    auto events = session.EventsOf("QXPrivacyConsentUI");
    ASSERT_EQ(events.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(events[i].id, expected[i].id);
        EXPECT_EQ(events[i].level, expected[i].level) << i;
        EXPECT_EQ(static_cast<int>(events[i].channel), static_cast<int>(expected[i].channel)) << i;
        // The texts were logged as "1" to "6" in call order, so index 0 must hold "1"; this also
        // pins the order of delivery.
        EXPECT_EQ(events[i].payload["message"], std::to_string(i + 1));
    }
    EXPECT_EQ(static_cast<int>(Channel::Operational), 17);
    EXPECT_EQ(static_cast<int>(Channel::Admin), 16);
}

TEST(ConsentLogger, OneInstanceEvenWhenFirstUsedFromManyThreads) {
    std::vector<const Logger*> seen(8);
    std::vector<std::thread> threads;
    // The vector has its full size before any thread starts and each thread writes just its own
    // slot, so no lock is needed; the joins must come before the slots are read.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &Logger::Instance(); });
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(p, &Logger::Instance());
}
