// The agent protocol: how replies become statuses, and the exchanges of the RPC and console emitters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "analytics/library/AgentTestHost.h"
#include "analytics/library/AnalyticsResult.h"
#include "analytics/library/ConsentRecords.h"
#include "analytics/library/DataEmitters.h"

namespace QX::Analytics {
namespace {

using ::testing::ElementsAre;
using R = AnalyticsResult;
using Testing::AgentTestHost;
using ::Velmo::Platform::NativeRpc::ServiceReply;

// Each row is one reply and the status it must give. Success markers count anywhere in the text,
// whereas the connection limit text must match whole, so one trailing space turns it into
// GenericError. After "ErrorCode :" the name is cut at the next quote, trimmed and matched with
// its case; a number is taken as the status value itself, so 99 stays 99, while 99999999999 does
// not fit 32 bits and becomes GenericError. An error reply naming "Success" still fails.
TEST(AnalyticsResultMethods, RepliesBecomeStatuses) {
    struct Case {
        std::string reply;
        R status;
    } cases[] = {
        {"Kaviro::ACK::", R::Success},
        {"x::SUCCESS::y", R::Success},
        {"Other::CONSENT_RECORD::{}", R::Success},
        {"::PRIVACY_DOCUMENTS::", R::Success},
        {"ErrorCode : MalformedJson\"", R::MalformedJson},
        {"Kaviro ErrorCode :  QuotaExceeded \" and more", R::QuotaExceeded},
        {"ErrorCode : QuotaExceeded", R::QuotaExceeded},  // no closing quote: the name runs to the end
        {"ErrorCode : malformedjson\"", R::GenericError},
        {"ErrorCode : TAClientNotRunning\"", R::GenericError},
        {"ErrorCode : Success\"", R::GenericError},
        {"ErrorCode : 99\"", static_cast<R>(99)},
        {"ErrorCode : 99999999999\"", R::GenericError},
        {"ErrorCode : \"", R::GenericError},
        {"ErrorCode : A ErrorCode : MalformedJson\"", R::GenericError},  // the piece after the first marker
        {"Max number of concurrent connections was reached.", R::MaxNumberOfClientConnectionsReached},
        {"Max number of concurrent connections was reached. ", R::GenericError},
        {"Certification validation failed for this peer", R::ApplicationNotSigned},
        {"", R::GenericError},
        {"anything else", R::GenericError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnalyticsResultMethods::MessageToStatusCode(c.reply), c.status) << "'" << c.reply << "'";
    // The piece between the marker and the quote is " \tMalformedJson ", so tabs are trimmed as
    // well as spaces, and the text before the marker plays no part.
    EXPECT_EQ(AnalyticsResultMethods::ParseErrorCode("a ErrorCode : \tMalformedJson \"b\""), "MalformedJson");
    EXPECT_EQ(AnalyticsResultMethods::ParseErrorCode("no error"), "");
}

// Checks the map in both directions, so an entry whose name and value disagree with the parser or
// with AnalyticsResultName fails here.
TEST(AnalyticsResultMethods, EveryAgentErrorNameStandsForItsStatusAndEveryStatusHasItsName) {
    for (const auto& error : TaOutputErrorMap()) {
        EXPECT_EQ(AnalyticsResultMethods::MessageToStatusCode("ErrorCode : " + std::string(error.Name) + "\""),
                  error.Value);
        EXPECT_EQ(AnalyticsResultName(error.Value), error.Name);
    }
    // Pins the size of the map: an added or removed error name has to be matched by a change here.
    EXPECT_EQ(TaOutputErrorMap().size(), 19u);
    EXPECT_EQ(AnalyticsResultName(R::RPCAccessDenied), "RPCAccessDenied");
    // A value without a name is written as its decimal number, negative ones included, so printing
    // an unknown status still tells which one it was.
    EXPECT_EQ(AnalyticsResultName(static_cast<R>(34)), "34");
    EXPECT_EQ(AnalyticsResultName(static_cast<R>(-1)), "-1");
}

class RpcEmitterTest : public ::testing::Test {
protected:
    // Declared before the emitter because members are built in order and destroyed in reverse: the
    // host is up before the emitter takes its client and goes away after it.
    AgentTestHost agent;
    RpcDataEmitter emitter;
};

TEST_F(RpcEmitterTest, AnExchangeOpensAnnouncesWorksAndClosesOnOneConnection) {
    EXPECT_EQ(emitter.RpcEndpointName(), "QXAnalyticsRpcEndpoint");
    EXPECT_EQ(emitter.SendEvents("Kaviro", "{\"events\":[]}"), R::Success);
    EXPECT_THAT(agent.Messages(), ElementsAre("Kaviro::CONNECT_APP::", "Kaviro::COLLECT_DATACLASS::{\"events\":[]}"));
    auto commands = agent.Host().Commands();
    EXPECT_EQ(agent.Host().Opens().size(), 1u);
    // One open and the same session number on both commands show that the announcement and the
    // batch travelled over a single connection.
    EXPECT_EQ(commands[0].Session, commands[1].Session);
    EXPECT_TRUE(agent.Host().Sessions().empty()) << "closed";
    EXPECT_EQ(commands[0].Module, "TA");
    EXPECT_EQ(commands[0].Command, 0u);
}

TEST_F(RpcEmitterTest, RegistrationStopsAtTheFirstRefusedClass) {
    // Counts the registrations the agent sees: the first is acknowledged, the second is refused,
    // and the message list below shows that the third class was not sent.
    int registrations = 0;
    agent.On("::REGISTER_DATACLASS::", [&](const std::string& app, const std::string&) {
        return ++registrations == 2 ? ServiceReply{0, "ErrorCode : InvalidDataclassRegistration\""}
                                    : ServiceReply{0, app + "::ACK::"};
    });
    EXPECT_EQ(emitter.SendRegistration("Kaviro", {"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"}),
              R::InvalidDataclassRegistration);
    EXPECT_THAT(agent.Messages(), ElementsAre("Kaviro::CONNECT_APP::", "Kaviro::REGISTER_DATACLASS::{\"a\":1}",
                                              "Kaviro::REGISTER_DATACLASS::{\"b\":2}"));
    EXPECT_TRUE(agent.Host().Sessions().empty()) << "an announced exchange closes even when its work failed";
}

TEST_F(RpcEmitterTest, ConsentReadsTakeTheRecordAfterTheirOwnPrefix) {
    agent.SetConsentRecord("{\"managed\":false}");
    // The same string is reused for the reads below, so each check also shows that the call
    // replaced what the previous one left there.
    std::string record;
    EXPECT_EQ(emitter.GetConsent("Kaviro", record), R::Success);
    EXPECT_EQ(record, "{\"managed\":false}");
    // The status is still Success because the marker counts wherever it stands, but only
    // "Kaviro::CONSENT_RECORD::" would be taken off, so the reply comes back untouched.
    agent.Reply("::GET_CONSENT::", "Other::CONSENT_RECORD::{}");
    EXPECT_EQ(emitter.GetConsent("Kaviro", record), R::Success);
    EXPECT_EQ(record, "Other::CONSENT_RECORD::{}") << "another application's prefix stays";
    agent.Reply("::GET_CONSENT::", "ErrorCode : NotRightAccessToWrite\"");
    EXPECT_EQ(emitter.GetConsent("Kaviro", record), R::NotRightAccessToWrite);
    EXPECT_EQ(record, "");

    // The application's own prefix appears twice, before and after the JSON, and both occurrences
    // must be gone from the result.
    agent.Reply("::GET_PRIVACY_DOCUMENTS::",
                "Kaviro::PRIVACY_DOCUMENTS::{\"privacyurl\":\"p\"}Kaviro::PRIVACY_DOCUMENTS::");
    EXPECT_EQ(emitter.GetPrivacyDocuments("Kaviro", record), R::Success);
    EXPECT_EQ(record, "{\"privacyurl\":\"p\"}");

    Consent::ProcessingPermissions permissions;
    // Only one permission is set; the other two still go out, as "Unknown", so the agent gets all
    // three keys in each message.
    permissions.Marketing = Consent::ProcessingPermissionValue::Accepted;
    EXPECT_EQ(emitter.SetConsent("Kaviro", permissions), R::Success);
    EXPECT_EQ(agent.Messages().back(),
              "Kaviro::SET_CONSENT::{\"marketing\":\"Accepted\",\"product_enhancement\":\"Unknown\",\"support\":"
              "\"Unknown\"}");
    agent.Reply("::SET_CONSENT::", "ErrorCode : UnableToSetConsentForManagedDevice\"");
    EXPECT_EQ(emitter.SetConsent("Kaviro", permissions), R::UnableToSetConsentForManagedDevice);
}

TEST_F(RpcEmitterTest, CollectTakesSuccessOnlyFromTheSuccessMarkerAndAFailedCommandIsStatusOne) {
    agent.Reply("::COLLECT_DATACLASS::", "ErrorCode : UnregisteredDataclass\"");
    EXPECT_EQ(emitter.SendEvents("Kaviro", "{}"), R::UnregisteredDataclass);
    agent.Reply("::COLLECT_DATACLASS::", "Kaviro::ACK::");
    EXPECT_EQ(emitter.SendEvents("Kaviro", "{}"), R::Success);
    // A nonzero bridge status with no reply text. The number is not passed on: the caller sees
    // GenericError, whatever the bridge reported.
    agent.On("::COLLECT_DATACLASS::", [](const std::string&, const std::string&) {
        return ServiceReply{0x20000002, std::nullopt};
    });
    EXPECT_EQ(emitter.SendEvents("Kaviro", "{}"), R::GenericError);
    // Starts as Success so that the check below proves that Send itself wrote the failure.
    R sendStatus = R::Success;
    EXPECT_EQ(emitter.Send("Kaviro::COLLECT_DATACLASS::{}", sendStatus), "");
    EXPECT_EQ(sendStatus, R::GenericError);
    // The direct Send ran outside a Channel, so no destructor closes its connection and the test
    // does it.
    emitter.Close();
}

// Three exchanges in a row, of which two are refused at the announcement. Channel marks Success
// only after an accepted announcement, and its destructor closes only when marked, so the session
// from the first open serves all three.
TEST_F(RpcEmitterTest, ARefusedAnnouncementEndsTheExchangeAndLeavesTheConnectionOpen) {
    agent.Reply("::CONNECT_APP::", "ErrorCode : ApplicationIsNotAuthorizedToConnect\"");
    EXPECT_EQ(emitter.SendEvents("Kaviro", "{}"), R::ApplicationIsNotAuthorizedToConnect);
    EXPECT_EQ(agent.Host().Sessions().size(), 1u) << "left open";
    agent.Reply("::CONNECT_APP::", "Max number of concurrent connections was reached.");
    EXPECT_EQ(emitter.SendRegistration("Kaviro", {"{}"}), R::MaxNumberOfClientConnectionsReached);
    agent.Reply("::CONNECT_APP::", "Kaviro::ACK::");
    EXPECT_EQ(emitter.SendEvents("Kaviro", "{}"), R::Success);
    // Three announcements but one open, and only the third exchange got as far as its
    // COLLECT_DATACLASS message.
    EXPECT_EQ(agent.Host().Opens().size(), 1u) << "the next exchange's open found the connection open";
    EXPECT_THAT(agent.Messages(), ElementsAre("Kaviro::CONNECT_APP::", "Kaviro::CONNECT_APP::", "Kaviro::CONNECT_APP::",
                                              "Kaviro::COLLECT_DATACLASS::{}"));
}

TEST_F(RpcEmitterTest, ARefusedOpenSendsNothing) {
    // Only open status 5 has a status of its own; the other two both collapse into GenericError.
    struct Case {
        std::int32_t openStatus;
        R status;
    } cases[] = {{5, R::RPCAccessDenied}, {2, R::GenericError}, {0x60000002, R::GenericError}};
    for (const auto& c : cases) {
        agent.Host().SetOpenStatus(c.openStatus);
        // Filled beforehand so that the check after GetConsent shows the output is emptied even
        // when the exchange never got past its open.
        std::string record = "stale";
        EXPECT_EQ(emitter.SendEvents("Kaviro", "{}"), c.status) << c.openStatus;
        EXPECT_EQ(emitter.SendRegistration("Kaviro", {"{}"}), c.status);
        EXPECT_EQ(emitter.GetConsent("Kaviro", record), c.status);
        EXPECT_EQ(record, "");
        EXPECT_EQ(emitter.SetConsent("Kaviro", {}), c.status);
        EXPECT_EQ(emitter.GetPrivacyDocuments("Kaviro", record), c.status);
    }
    // Five operations under each of three open statuses, and not even an announcement was sent: a
    // failed open ends the exchange before its first message.
    EXPECT_TRUE(agent.Messages().empty());
}

TEST_F(RpcEmitterTest, AnUnreachableAgentIsStatusOne) {
    agent.Host().Stop();
    EXPECT_EQ(emitter.SendEvents("Kaviro", "{}"), R::GenericError);
    // Calling Open directly gives the same status as the whole exchange above, which passes the
    // open's status on unchanged.
    EXPECT_EQ(emitter.Open(), R::GenericError);
}

// Exchanges of several threads on the shared client: each runs whole, open to close, on a connection of
// its own, so no close ends another's command.
TEST_F(RpcEmitterTest, ExchangesOfSeveralThreadsNeverShareAConnection) {
    // 4 threads with 25 exchanges each make 100 exchanges, hence the 200 commands and 100 distinct
    // sessions expected below.
    constexpr int kThreads = 4, kExchanges = 25;
    std::vector<std::future<int>> failures;
    for (int t = 0; t < kThreads; ++t)
        failures.push_back(std::async(std::launch::async, [t] {
            // Each thread has its own emitter, but the default constructor takes the process-wide
            // client, so the threads do compete for one connection.
            RpcDataEmitter own;
            int failed = 0;
            for (int i = 0; i < kExchanges; ++i)
                if (own.SendEvents("App" + std::to_string(t), "{}") != R::Success) ++failed;
            // Failures are counted and handed back through the future, so the assertions run on
            // the test's own thread, and get() also rethrows anything thrown in a worker.
            return failed;
        }));
    for (auto& f : failures) EXPECT_EQ(f.get(), 0);
    auto commands = agent.Host().Commands();
    // Fatal on purpose: the loop below reads commands in pairs, and an odd count would take i + 1
    // past the end.
    ASSERT_EQ(commands.size(), 2u * kThreads * kExchanges);
    std::set<std::uint64_t> sessions;
    // Stepping by two works only if exchanges never interleave: each even entry must be an
    // announcement and the next one its batch.
    for (std::size_t i = 0; i < commands.size(); i += 2) {
        EXPECT_EQ(commands[i].Session, commands[i + 1].Session);
        EXPECT_TRUE(commands[i].Message.ends_with("::CONNECT_APP::"));
        // The text before the first "::" is the application's name, "App2" in
        // "App2::CONNECT_APP::", so both messages of a pair must come from the same thread.
        EXPECT_EQ(commands[i + 1].Message.substr(0, commands[i + 1].Message.find("::")),
                  commands[i].Message.substr(0, commands[i].Message.find("::")));
        sessions.insert(commands[i].Session);
    }
    // A set drops duplicates, so reaching the full 100 proves that no session served two
    // exchanges.
    EXPECT_EQ(sessions.size(), static_cast<std::size_t>(kThreads * kExchanges));
}

TEST(ConsoleEmitter, EveryOperationSucceedsAndWritesItsMessagesToTheDiagnosticConsole) {
    ConsoleDataEmitter emitter;
    ::testing::internal::CaptureStderr();
    // Both start filled: the console answers a bare "::ACK::", which counts as success but carries
    // no record, so the reads must leave them empty.
    std::string record = "stale", documents = "stale";
    EXPECT_EQ(emitter.SendRegistration("App", {"{\"r\":1}"}), R::Success);
    EXPECT_EQ(emitter.SendEvents("App", "{}"), R::Success);
    EXPECT_EQ(emitter.GetConsent("App", record), R::Success);
    EXPECT_EQ(emitter.GetPrivacyDocuments("App", documents), R::Success);
    EXPECT_EQ(emitter.SetConsent("App", {}), R::Success);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(record, "");
    EXPECT_EQ(documents, "");
    // The four lines must be adjacent and in order, which shows that each operation announces the
    // application again instead of relying on the one before.
    EXPECT_THAT(err, ::testing::HasSubstr("App::CONNECT_APP::\nApp::REGISTER_DATACLASS::{\"r\":1}\nApp::CONNECT_APP::\n"
                                          "App::COLLECT_DATACLASS::{}\n"));
    EXPECT_THAT(err, ::testing::HasSubstr("App::GET_CONSENT::\n"));
}

TEST(DataEmitterKinds, OnlyConsoleAndRpcExist) {
    EXPECT_NE(dynamic_cast<ConsoleDataEmitter*>(MakeDataEmitter(DataEmitterType::Console).get()), nullptr);
    // 7 is outside the enumerators and falls back to the console, unlike the two named but
    // unsupported kinds below, which throw.
    EXPECT_NE(dynamic_cast<ConsoleDataEmitter*>(MakeDataEmitter(static_cast<DataEmitterType>(7)).get()), nullptr);
    EXPECT_NE(dynamic_cast<RpcDataEmitter*>(MakeDataEmitter(DataEmitterType::RPC).get()), nullptr);
    // Caught by hand instead of with EXPECT_THROW because the exact text matters; ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        MakeDataEmitter(DataEmitterType::NamedPipe);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DataEmitterType.NamedPipe is not supported on UAP applications");
    }
    try {
        MakeDataEmitter(DataEmitterType::File);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        // The text says "FileDataEmitter" although the enumerator is File, so it cannot be built
        // from the enumerator's name.
        EXPECT_STREQ(e.what(), "DataEmitterType.FileDataEmitter is not supported on UAP applications");
    }
}

}  // namespace
}  // namespace QX::Analytics
