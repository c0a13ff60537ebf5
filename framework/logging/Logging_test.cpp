/*
 * Tests both directions of logging: JavaScript into event tracing, observed by a trace session,
 * and native code into JavaScript, observed as events at the host. The native side caches its
 * module for the whole process, so the fixture resets that cache before and after each test.
 */
#include <gtest/gtest.h>

#include "framework/logging/LoggingModule.h"
#include "framework/logging/LoggingTransportModule.h"
#include "platform/etw/EventProvider.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"

using namespace QX::AppFramework::Logging;
using ::Velmo::Platform::Json;
using ::Velmo::Testing::HostHarness;

namespace {
// Resetting on both sides makes the tests independent of their order; the test that logs before
// any Initialize relies on it.
struct LoggingTest : ::testing::Test {
    LoggingTest() { LoggingModule::ResetForTesting(); }
    ~LoggingTest() override { LoggingModule::ResetForTesting(); }
};
}  // namespace

TEST_F(LoggingTest, LogLevelsBecomeEventsOneToFourAtTheirLevels) {
    ::Velmo::Platform::Etw::TraceSession session;
    // Enabled before the first log call, because the source writes nothing while no session
    // listens.
    session.EnableProvider("QX.AppFramework.Logging");
    HostHarness host({EtwTransport::MakeReactPackageProvider()});
    for (const char* level : {"debug", "info", "warn", "error"})
        EXPECT_TRUE(host.Call("LoggingTransportModule", "log", {level, level}).ok());
    auto events = session.EventsOf("QX.AppFramework.Logging");
    // An assertion that stops the test, since the loop below indexes four events.
    ASSERT_EQ(events.size(), 4u);
    // The ids rise from 1 to 4 while the level numbers fall: debug is event 1 at level 5, error is
    // event 4 at level 2.
    const int levels[] = {5, 4, 3, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].id, static_cast<int>(i) + 1);
        EXPECT_EQ(static_cast<int>(events[i].level), levels[i]);
    }
    EXPECT_EQ(events[3].payload, Json({{"message", "error"}}));
    EXPECT_EQ(events[0].providerGuid, "80a13e02-138d-4c6a-9707-42e7bfb83f83");
}

TEST_F(LoggingTest, UnknownLevelIsRejectedWithTheExactTextAndWritesNothing) {
    ::Velmo::Platform::Etw::TraceSession session;
    session.EnableProvider("QX.AppFramework.Logging");
    HostHarness host({EtwTransport::MakeReactPackageProvider()});
    // The capital letter alone makes the level unknown. The double colon in the expected text
    // arises because the module's prefix already ends in a colon and another is added before the
    // reason.
    auto a = host.Call("LoggingTransportModule", "log", {"Warn", "m"});
    EXPECT_EQ(*a.error,
              "LoggingTransportModule.Log error:: LoggingTransportModule error: the Level Warn provided is invalid. "
              "Please use either debug, info, warn, or error");
    EXPECT_TRUE(session.Events().empty());
}

// No session exists here, so the write is skipped, yet the promise must still resolve.
TEST_F(LoggingTest, WithoutListenerLogStillResolves) {
    HostHarness host({EtwTransport::MakeReactPackageProvider()});
    EXPECT_TRUE(host.Call("LoggingTransportModule", "log", {"info", "nobody listens"}).ok());
}

TEST_F(LoggingTest, NativeLogReachesJavaScriptAsHandleLoggingRecord) {
    ::Velmo::Testing::ManualClockScope clock;
    HostHarness host({MakeReactPackageProvider()});
    EXPECT_EQ(host.Constants("LoggingModule"), Json({{"LoggingEventName", "handleLogging"}}));
    LoggingInstance::Warn("FeatureSwitch", "text");
    // With a minute between the two lines, a time taken per line would differ, and the comparison
    // of loggedTime below would fail.
    clock->Advance(std::chrono::minutes(1));
    LoggingInstance::Info("", "");
    // Delivery to JavaScript is asynchronous, so the test waits for both events before it reads
    // them.
    auto events = host.WaitForEvents("handleLogging", 2);
    EXPECT_EQ(events[0].emitter, "RCTDeviceEventEmitter");
    const Json& record = events[0].args[0];
    // The keys are collected into a vector because their order counts here, not only their
    // presence.
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"loggedTime", "extension", "severity", "logMessage"}));
    EXPECT_EQ(record["extension"], "FeatureSwitch");
    EXPECT_EQ(record["severity"], "WARN");
    EXPECT_EQ(record["logMessage"], "text");
    // The time is the module's construction time, whenever the line was logged.
    EXPECT_EQ(events[1].args[0]["loggedTime"], record["loggedTime"]);
    EXPECT_EQ(events[1].args[0]["extension"], "");
    EXPECT_EQ(events[1].args[0]["severity"], "INFO");
}

TEST_F(LoggingTest, BeforeInitializeTheFacadeRaises) {
    EXPECT_THROW(LoggingInstance::Info("x", "y"), std::logic_error);
}

TEST_F(LoggingTest, AfterReloadTheFirstCachedModuleStays) {
    HostHarness host({MakeReactPackageProvider()});
    // This call fills the process-wide cache; without it the reload would leave the new module to
    // be found first.
    auto first = LoggingModule::Instance();
    host.Instance().Reload();
    EXPECT_EQ(LoggingModule::Instance(), first);
    LoggingInstance::Error("x", "dropped with the old context");  // must not reach freed memory
    // The new context's bag holds the module made by the reload, while Instance still returns the
    // old one.
    auto fresh = PropertyBagLogHelper::GetLoggingModule(host.Instance().Context());
    EXPECT_NE(fresh, first);
}
