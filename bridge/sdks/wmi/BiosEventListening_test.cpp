// BIOS event listening against a scripted service: events through the callback while the registration
// runs, its end when the registration is removed, and its failures.
#include "bridge/sdks/wmi/WMIHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "bridge/testing/SdkTestHost.h"
#include "platform/etw/EventProvider.h"

namespace Qx::Bridge::Client::SDKs::WMISDK {
namespace {

using namespace Testing;
using Enums::BiosWmiEventNotificationResult;
using Enums::WMIServiceErrors;
using ::testing::ElementsAre;
using Wmi = WMIHelper;

constexpr const char* Module = "WMIService";

// A registration that pushes one event, then runs until an unregistration arrives.
class BiosEventListeningTest : public SysInfoHostTest {
protected:
    // Command 4 blocks inside its handler and command 8 releases it, which imitates a registration
    // that lasts until it is removed. A test that leaves these handlers in place must send command
    // 8, or waiting for the listening future never ends.
    BiosEventListeningTest() {
        host.On(Module, 4, [this](const std::string&, const ProgressSink& progress) {
            progress(R"({"eventId":24,"eventData":1})");
            // Signals after the event was pushed, so a test that waits on listening knows the
            // handler has already sent its event.
            listening.set_value();
            stopped.get_future().wait();
            return ServiceReply{0, R"({"result":0})"};
        });
        host.On(Module, 8, [this](const std::string&, const ProgressSink&) {
            stopped.set_value();
            return ServiceReply{0, R"({"result":1})"};
        });
    }

    // Both promises can be fulfilled once. A second command 4 or 8 through the fixture's handlers
    // would make set_value throw, so the tests that send several script fixed answers instead.
    std::promise<void> listening;
    std::promise<void> stopped;
};

TEST_F(BiosEventListeningTest, EventsReachTheCallbackUntilTheStopEndsTheListening) {
    // The callback runs on the client's thread while this thread is busy with the stop, so the
    // push is guarded.
    std::mutex mutex;
    std::vector<std::string> events;
    auto listen = Wmi::StartBiosEventListeningAsync<std::int32_t>(
        [&](const std::string& e) {
            std::lock_guard lock(mutex);
            events.push_back(e);
        },
        24);
    // Makes sure the registration has arrived before the stop goes out. Without this wait command
    // 8 could arrive first, and sent[0] below might not be the registration.
    listening.get_future().wait();
    EXPECT_EQ(Wmi::StopBiosEventListeningAsync<std::int32_t>(24).get(),
              BiosWmiEventNotificationResult::SpecifiedEventIdWasRemoved);
    // The handler's result 0 comes back as EventListeningStopped, while the stop above got 1,
    // SpecifiedEventIdWasRemoved. The events are read after this get, when the command has ended
    // and no callback is running.
    EXPECT_EQ(listen.get(), BiosWmiEventNotificationResult::EventListeningStopped);
    EXPECT_THAT(events, ElementsAre(R"({"eventId":24,"eventData":1})"));
    auto sent = Commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Message, R"({"filterEvent":24})");
    EXPECT_EQ(sent[1].Command, 8u);
}

TEST_F(BiosEventListeningTest, TheRawRegistrationHandsBackItsResultAndTheFilterDefaultsToAllEvents) {
    std::vector<std::string> events;
    auto registration = Wmi::RegisterBiosWmiEventNotificationAsync([&](const std::string& e) { events.push_back(e); });
    listening.get_future().wait();
    auto unregistration = Wmi::UnregisterBiosWmiEventNotificationAsync().get();
    EXPECT_EQ(unregistration.Status, 0);
    // The raw form leaves the JSON text unparsed, where the typed stop turns the same reply into
    // the number 1.
    EXPECT_EQ(unregistration.Message, R"({"result":1})");
    auto result = registration.get();
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Message, R"({"result":0})");
    EXPECT_EQ(events.size(), 1u);
    for (const auto& c : Commands()) EXPECT_EQ(c.Message, R"({"filterEvent":0})");
}

TEST_F(BiosEventListeningTest, ResultCodesComeBackAsNumbersAndStatusesAsFailuresOrInTheRawResult) {
    // Replaces the blocking handler with a reply that ends the command at once, so no stop is
    // needed here.
    Answer(Module, 4, 0, R"({"result":2})");
    EXPECT_EQ(Wmi::StartBiosEventListeningAsync<std::int32_t>({}, 0).get(),
              BiosWmiEventNotificationResult::ChangedToAllEventsListening);

    ::Velmo::Platform::Etw::TraceSession session;
    session.EnableProvider("Qx-Bridge-SystemInformation");
    Answer(Module, 4, WMIServiceErrors::BiosWmiEventNotificationAlreadyRegisteredError);
    EXPECT_HSA_FAILURE(Wmi::StartBiosEventListeningAsync<std::int32_t>({}, 20),
                       WMIServiceErrors::BiosWmiEventNotificationAlreadyRegisteredError,
                       "BIOS event notification is already registered");
    // The status that made the typed form throw now sits in the returned result, and get()
    // succeeds.
    EXPECT_EQ(Wmi::RegisterBiosWmiEventNotificationAsync({}, 20).get().Status,
              WMIServiceErrors::BiosWmiEventNotificationAlreadyRegisteredError);
    Answer(Module, 8, WMIServiceErrors::BiosWmiEventNotificationNotRegisteredError);
    EXPECT_HSA_FAILURE(Wmi::StopBiosEventListeningAsync<std::int32_t>(20),
                       WMIServiceErrors::BiosWmiEventNotificationNotRegisteredError,
                       "BIOS event notification is not registered");
    EXPECT_THAT(
        Bridge::Testing::LinesOf(session, "Qx-Bridge-SystemInformation"),
        ::testing::Contains(Bridge::Testing::LogLine{
            "Warn", "UtilHelper.StartBiosEventListeningAsync - BIOS event notification is already registered"}));

    // Status 0 with no text to parse is still a failure for the typed form, since there is no
    // result to convert to T.
    Answer(Module, 4, 0, "");
    EXPECT_EQ(HsaFailureOf(Wmi::StartBiosEventListeningAsync<std::int32_t>({})).Message(), "result message is empty");
}

TEST_F(BiosEventListeningTest, AServiceThatIsDownFailsEveryFormWithTheOpenStatus) {
    host.Stop();
    ::Velmo::Platform::Etw::TraceSession session;
    session.EnableProvider("Qx-Bridge-SystemInformation");
    EXPECT_HSA_FAILURE(Wmi::StartBiosEventListeningAsync<std::int32_t>({}), 1722, "Unable to connect to Server");
    EXPECT_THAT(Bridge::Testing::LinesOf(session, "Qx-Bridge-SystemInformation"),
                ::testing::Contains(Bridge::Testing::LogLine{"Error", "UtilHelper.StartBiosEventListeningAsync - "}));
    // Drops the Error line of the typed start above, so the loop below sees what the raw forms
    // produced and nothing older.
    session.Clear();
    EXPECT_HSA_FAILURE(Wmi::RegisterBiosWmiEventNotificationAsync({}), 1722, "Unable to connect to Server");
    EXPECT_HSA_FAILURE(Wmi::UnregisterBiosWmiEventNotificationAsync(), 1722, "Unable to connect to Server");
    EXPECT_HSA_FAILURE(Wmi::GetWmiClassObjectTextAsync({}, "C"), 1722, "Unable to connect to Server");
    for (const auto& line : Bridge::Testing::LinesOf(session, "Qx-Bridge-SystemInformation"))
        EXPECT_EQ(line.message.find("UtilHelper."), std::string::npos) << line.message;  // the raw forms log nothing
    // Placed after the loop, because a line logged by this typed form must not count against the
    // raw forms.
    EXPECT_HSA_FAILURE(Wmi::StopBiosEventListeningAsync<std::int32_t>(), 1722, "Unable to connect to Server");
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::WMISDK
