// "AnalyticsModule" through the bridge against a scripted analytics agent.
#include "analytics/modules/AnalyticsModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "analytics/library/AgentTestHost.h"
#include "analytics/library/DataClassSerializers.h"
#include "platform/json/Json.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"

namespace QX::AppFramework::Analytics {
namespace {

using ::testing::ElementsAre;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ServiceReply;

// A user ID in GUID form. The tests below also start sessions with an empty ID, while "abc" is
// rejected.
constexpr const char* kUser = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Runs the module through the JavaScript host while the wrapper looks at the same session from
// outside. That session is shared beyond the fixture's own objects, so it is cleared before and
// after each test to keep one test's events out of the next. The agent is declared before the
// host, so it is constructed first and destroyed last.
class AnalyticsModuleTest : public ::testing::Test {
protected:
    AnalyticsModuleTest() { wrapper.SetSession(nullptr); }
    ~AnalyticsModuleTest() override { wrapper.SetSession(nullptr); }

    ::Velmo::Testing::Answer Call(const std::string& method, Json args = Json::array()) {
        return js.Call("AnalyticsModule", method, std::move(args));
    }
    // For calls expected to resolve. A rejection is recorded as a failure with its error text, and
    // the test goes on with a null value instead of stopping.
    Json Result(const std::string& method, Json args = Json::array()) {
        auto answer = Call(method, std::move(args));
        EXPECT_TRUE(answer.ok()) << answer.error.value_or("");
        return answer.result.value_or(Json());
    }
    // The one collected event's record, parsed.
    Json LastEvent() {
        // Session events are JSON texts keyed by the data class id, and "10.52" is the id AppEvent
        // declares. Only the newest event is read; without events the result is null.
        auto events = wrapper.Session()->Events();
        return events.empty() ? Json() : ParseJson(events.back())["10.52"];
    }

    QX::Analytics::Testing::AgentTestHost agent;
    AnalyticsSessionWrapper wrapper;
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

// Pins what JavaScript and the agent see of this module: the method list, the empty constants and
// the exact registration text.
TEST_F(AnalyticsModuleTest, RegistersFourPromiseMethodsAndTheAppEventClass) {
    EXPECT_EQ(js.Methods("AnalyticsModule"), ParseJson(R"([{"name":"setAnalyticsSession","kind":"promise"},
        {"name":"destroyAnalyticsSession","kind":"promise"},{"name":"sendEvents","kind":"promise"},
        {"name":"collectEvent","kind":"promise"}])"));
    EXPECT_EQ(js.Constants("AnalyticsModule"), Json::object());

    std::string fields;
    const char* rows[][4] = {{"1", "eventid", "false", "64"},     {"2", "eventcategory", "false", "256"},
                             {"3", "eventtype", "false", "256"},  {"4", "eventname", "false", "128"},
                             {"5", "eventparm1", "true", "64"},   {"6", "eventparm2", "true", "64"},
                             {"7", "eventparm3", "true", "64"},   {"8", "eventparm4", "true", "64"},
                             {"9", "eventparm5", "true", "64"},   {"10", "eventparm6", "true", "64"},
                             {"11", "eventparm7", "true", "256"}, {"12", "eventparm8", "true", "256"}};
    // The first row becomes {"id":"1","name":"eventid","nullable":"false","type":"varchar(64)"}.
    // The result is compared as text, so member order, quoting and the missing spaces all count.
    for (const auto& r : rows)
        fields += std::string(fields.empty() ? "" : ",") + "{\"id\":\"" + r[0] + "\",\"name\":\"" + r[1] +
                  "\",\"nullable\":\"" + r[2] + "\",\"type\":\"varchar(" + r[3] + ")\"}";
    const std::string registration =
        "{\"name\":\"Kaviro\",\"id\":\"10.52\",\"version\":\"2.0\",\"fields\":[" + fields + "]}";
    EXPECT_EQ(QX::Analytics::DataClassTypeJsonSerializer::ToJson(AppEvent::Type()), registration);

    // The application name given here does not reach the session, whose record says "Kaviro"
    // below.
    EXPECT_EQ(Result("setAnalyticsSession", {"Ignored", kUser, "1.2.3.0"}), true);
    // ElementsAre also fixes the order and the number of messages: connect first, then one
    // registration, and nothing more.
    EXPECT_THAT(agent.Messages(), ElementsAre("Kaviro::CONNECT_APP::", "Kaviro::REGISTER_DATACLASS::" + registration));
    auto record = wrapper.Session()->Record();
    EXPECT_EQ(record.AppName, "Kaviro");
    EXPECT_EQ(record.UserId, kUser);
    EXPECT_EQ(record.Initiated, "User");
}

TEST_F(AnalyticsModuleTest, WithoutASessionSendingSucceedsAndCollectingFails) {
    // With no session there is nothing to deliver, so sending counts as success, while collecting
    // has nowhere to put the event and answers false. None of the three calls contacts the agent.
    EXPECT_EQ(Result("sendEvents"), true);
    EXPECT_EQ(Result("collectEvent", {{{"EventName", "n"}}}), false);
    EXPECT_EQ(Result("destroyAnalyticsSession"), true);
    EXPECT_TRUE(agent.Messages().empty());
}

TEST_F(AnalyticsModuleTest, ASecondSessionRequestKeepsTheFirstSession) {
    EXPECT_EQ(Result("setAnalyticsSession", {"a", kUser, "1.0"}), true);
    auto first = wrapper.Session();
    EXPECT_EQ(Result("setAnalyticsSession", {"b", "", "2.0"}), true);
    // Compares pointers, so this proves the same session object is kept and not an equal
    // replacement.
    EXPECT_EQ(wrapper.Session(), first);
    EXPECT_EQ(first->Record().AppVersion, "1.0");
    EXPECT_EQ(first->Record().UserId, kUser);
    // The two messages are the first request's connect and registration; the second request adds
    // none.
    EXPECT_EQ(agent.Messages().size(), 2u) << "registered once";
}

TEST_F(AnalyticsModuleTest, EventMembersBecomeTextsByTheHostsReadingRule) {
    ASSERT_EQ(Result("setAnalyticsSession", {"a", "", "1.0"}), true);
    EXPECT_EQ(Result("collectEvent", {{{"EventName", "opened"}}}), true);
    Json event = LastEvent();
    // The form of a random GUID: lower case, the third group starting with 4 and the fourth with
    // 8, 9, a or b.
    EXPECT_THAT(event["1"].get<std::string>(),
                ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    EXPECT_EQ(event["4"], "opened");
    // Members missing from the JavaScript object arrive as the text "null", not as a JSON null and
    // not as a missing key.
    for (const char* id : {"2", "3", "5", "6", "7", "8", "9", "10", "11", "12"}) EXPECT_EQ(event[id], "null") << id;

    // One value of each JavaScript kind. Numbers lose a needless fraction, so 2.0 becomes "2"
    // while 2.5 stays "2.5", and quotes inside a text survive. An object or array reads as empty
    // text, which CollectEvent turns into an absent member.
    EXPECT_EQ(Result("collectEvent", {{{"EventCategory", true},
                                       {"EventType", 2.5},
                                       {"EventName", 5},
                                       {"EventParm1", nullptr},
                                       {"EventParm2", Json::object()},
                                       {"EventParm3", Json::array({1})},
                                       {"EventParm4", 2.0},
                                       {"EventParm5", "\"q\""}}}),
              true);
    event = LastEvent();
    EXPECT_EQ(event["2"], "true");
    EXPECT_EQ(event["3"], "2.5");
    EXPECT_EQ(event["4"], "5");
    EXPECT_EQ(event["5"], "null");
    EXPECT_FALSE(event.contains("6")) << "an object gives the empty text: left out";
    EXPECT_FALSE(event.contains("7"));
    EXPECT_EQ(event["8"], "2");
    EXPECT_EQ(event["9"], "\"q\"");
    // A plain string has no members to read, yet the event is still accepted because "null" is a
    // non-empty text within the field sizes.
    EXPECT_EQ(Result("collectEvent", {"not an object"}), true) << "every member missing: all \"null\"";
    EXPECT_EQ(LastEvent()["4"], "null");
}

// Checks the limits declared in AppEvent::Type. An empty EventName becomes absent, and that field
// is not nullable, so the event is refused. Lengths are tried at the edge: 64 characters fit
// EventParm1 and 65 do not, and 257 are too many for EventCategory.
TEST_F(AnalyticsModuleTest, EventsTheSessionRefusesResolveFalse) {
    ASSERT_EQ(Result("setAnalyticsSession", {"a", "", "1.0"}), true);
    struct Case {
        Json event;
        bool collected;
    } cases[] = {
        {{{"EventName", ""}}, false},
        {{{"EventName", "n"}, {"EventParm1", std::string(65, 'p')}}, false},
        {{{"EventName", "n"}, {"EventParm1", std::string(64, 'p')}}, true},
        {{{"EventName", "n"}, {"EventParm7", std::string(256, 'p')}}, true},
        {{{"EventName", "n"}, {"EventCategory", std::string(257, 'c')}}, false},
        {{{"EventName", std::string(128, 'n')}}, true},
    };
    // Counts the accepted events, three of the six by the end. Comparing it after each case shows
    // that a refused event leaves the stored ones untouched.
    std::size_t kept = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(Result("collectEvent", {c.event}), c.collected) << c.event.dump().substr(0, 60);
        if (c.collected) ++kept;
        EXPECT_EQ(wrapper.Session()->Events().size(), kept);
    }
}

TEST_F(AnalyticsModuleTest, SendingDeliversTheCollectedEventsAndReportsTheAgentsAnswer) {
    ASSERT_EQ(Result("setAnalyticsSession", {"a", "", "1.0"}), true);
    Result("collectEvent", {{{"EventName", "one"}}});
    Result("collectEvent", {{{"EventName", "two"}}});
    EXPECT_EQ(Result("sendEvents"), true);
    auto batch = agent.Messages().back();
    ASSERT_TRUE(batch.starts_with("Kaviro::COLLECT_DATACLASS::"));
    // 27 is the length of the prefix "Kaviro::COLLECT_DATACLASS::", so the rest is the JSON body.
    // Both events travel in one message, in the order they were collected.
    Json data = ParseJson(batch.substr(27))["events"][0]["data"];
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[1]["10.52"]["4"], "two");

    Result("collectEvent", {{{"EventName", "three"}}});
    // Scripts an error answer for the next batch. The one event left afterwards is "three": the
    // first two went with the successful send, and a failed send does not discard its event.
    agent.Reply("::COLLECT_DATACLASS::", "ErrorCode : DataclassNotFollowRegisteredFormat\"");
    EXPECT_EQ(Result("sendEvents"), false);
    EXPECT_EQ(wrapper.Session()->Events().size(), 1u) << "kept for the next send";
}

TEST_F(AnalyticsModuleTest, DestroyingDropsTheEventsAndANewSessionIsAnother) {
    ASSERT_EQ(Result("setAnalyticsSession", {"a", "", "1.0"}), true);
    auto first = wrapper.Session()->Record().SessionId;
    Result("collectEvent", {{{"EventName", "one"}}});
    EXPECT_EQ(Result("destroyAnalyticsSession"), true);
    EXPECT_EQ(wrapper.Session(), nullptr);
    // After destroying, collecting fails just as it does before the first session.
    EXPECT_EQ(Result("collectEvent", {{{"EventName", "two"}}}), false);
    EXPECT_EQ(Result("setAnalyticsSession", {"a", "", "1.0"}), true);
    // The arguments are the same as before, so the differing ID shows that a new session was made.
    EXPECT_NE(wrapper.Session()->Record().SessionId, first);
    EXPECT_TRUE(wrapper.Session()->Events().empty());
}

TEST_F(AnalyticsModuleTest, BadSessionArgumentsRejectWithTheStartMessage) {
    auto answer = Call("setAnalyticsSession", {"a", "", ""});
    // The error is built from the outside in: the prefix given at registration, the library's own
    // prefix, then the exception's type and message. An empty version is reported like a null one.
    EXPECT_EQ(answer.error,
              "QX.AppFramework.Analytics AnalyticsModule.SetAnalyticsSession error: QX.AppFramework.Analytics "
              "AnalyticsLibrary.StartAnalytics error: QX.Analytics.ArgumentNullException: Value cannot be null. "
              "(Parameter 'Version')");
    // A null user ID is not treated like the empty one that other tests pass: it fails the GUID
    // check.
    answer = Call("setAnalyticsSession", {"a", nullptr, "1.0"});
    EXPECT_EQ(answer.error,
              "QX.AppFramework.Analytics AnalyticsModule.SetAnalyticsSession error: QX.AppFramework.Analytics "
              "AnalyticsLibrary.StartAnalytics error: QX.Analytics.ArgumentException: UserID must be a GUID");
    answer = Call("setAnalyticsSession", {"a", "abc", "1.0"});
    EXPECT_THAT(answer.error.value_or(""), ::testing::EndsWith("UserID must be a GUID"));
    EXPECT_EQ(wrapper.Session(), nullptr);
    EXPECT_TRUE(agent.Messages().empty());
    // A successful Wait takes the semaphore, so the Release below must give it back or later
    // session requests would find it held.
    EXPECT_TRUE(AnalyticsLibrary::AnaLibLock().Wait(std::chrono::milliseconds(0))) << "released after a failure";
    AnalyticsLibrary::AnaLibLock().Release();
}

TEST_F(AnalyticsModuleTest, AnUnreachableAgentResolvesFalseAndTheSessionStays) {
    // With the agent stopped, the session request resolves false but still leaves a session behind
    // that can collect events.
    agent.Host().Stop();
    EXPECT_EQ(Result("setAnalyticsSession", {"a", "", "1.0"}), false);
    ASSERT_NE(wrapper.Session(), nullptr);
    EXPECT_EQ(Result("collectEvent", {{{"EventName", "n"}}}), true);
    EXPECT_EQ(Result("sendEvents"), false);
    agent.Host().Start();
    // The repeated request finds the existing session and now reaches the agent, so the event
    // collected while it was stopped can be delivered.
    EXPECT_EQ(Result("setAnalyticsSession", {"a", "", "1.0"}), true);
    EXPECT_EQ(Result("sendEvents"), true);
    EXPECT_THAT(agent.Messages(),
                ElementsAre("Kaviro::CONNECT_APP::", ::testing::StartsWith("Kaviro::COLLECT_DATACLASS::")))
        << "not registered again";
}

TEST_F(AnalyticsModuleTest, ASessionRequestThatCannotTakeTheSemaphoreInTimeChangesNothing) {
    ::Velmo::Testing::ManualClockScope clock;
    // The test holds the semaphore itself, so the session request below has to wait for it.
    ASSERT_TRUE(AnalyticsLibrary::AnaLibLock().Wait(std::chrono::milliseconds(0)));
    // Read before the request starts, so that the loop below can notice the timer it adds.
    auto pending = clock->PendingCount();
    // The call blocks while it waits, so it runs on another thread and leaves this one free to
    // move the clock.
    auto answer = std::async(std::launch::async, [&] { return Call("setAnalyticsSession", {"a", "", "1.0"}); });
    while (clock->PendingCount() == pending) std::this_thread::yield();  // the wait's timer is set
    // The limit is 1000 ms: at 999 the call is still waiting, and one more millisecond makes it
    // resolve false.
    clock->Advance(std::chrono::milliseconds(999));
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    clock->Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(answer.get().result, false);
    EXPECT_EQ(wrapper.Session(), nullptr);
    EXPECT_TRUE(agent.Messages().empty());
    // Had the timed-out request released a semaphore it never took, this Wait would succeed.
    EXPECT_FALSE(AnalyticsLibrary::AnaLibLock().Wait(std::chrono::milliseconds(0))) << "still the test's count";
    AnalyticsLibrary::AnaLibLock().Release();
}

}  // namespace
}  // namespace QX::AppFramework::Analytics
