// The simulator's analytics agent: its protocol, its checks of registrations and batches, its consent
// record, and the analytics library and module against it.
#include "tools/services/AnalyticsAgent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/library/AnalyticsSession.h"
#include "analytics/library/DataEmitters.h"
#include "analytics/modules/AnalyticsModule.h"
#include "platform/etw/EventProvider.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"
#include "tools/services/ServiceTestSupport.h"

namespace Velmo::Tools::Services {
namespace {

using namespace Testing;
using QX::Analytics::AnalyticsResult;
using QX::Analytics::DataEmitterType;
using QX::Analytics::RpcDataEmitter;
using QX::Analytics::Session::AnalyticsSession;
using Qx::Bridge::Client::RpcClient;
using ::testing::ElementsAre;
namespace Consent = QX::Analytics::Consent;

// Class "1.1" with a required varchar(3) field "1" and an optional integer field "2"; the batch
// cases below depend on these limits. The first part needs the x delimiter, because the )" after
// varchar(3 would end a plain raw string.
constexpr const char* kClass =
    R"x({"name":"C","id":"1.1","version":"1","fields":[{"id":"1","name":"a","nullable":"false","type":"varchar(3)"},)x"
    R"({"id":"2","name":"b","nullable":"true","type":"integer"}]})";

class AnalyticsAgentTest : public SimulatorTest {
protected:
    // Serves the data as the profile's "TA" section and then looks up the agent through Of, so
    // tests also cover installation from a profile.
    void ServeAgent(const Json& data = Json::object()) {
        Serve("TA", data);
        agent = SimulatedAnalyticsAgent::Of(simulator->Host());
        ASSERT_NE(agent, nullptr);
    }
    // One message on the analytics endpoint's client, as it stands; the raw reply ("" for none).
    std::string Send(const std::string& message) {
        // Expects status 0 even when the agent refuses a message, as its errors are reply text. A
        // scripted status therefore cannot be tested through this helper. The agent remembers
        // connected applications by name, so a CONNECT_APP sent here also counts for later calls.
        auto client = RpcClient::GetClientForEndpoint(RpcClient::AnalyticsEndpoint);
        EXPECT_EQ(client->OpenConnection(), 0);
        std::optional<std::string> reply;
        EXPECT_EQ(client->ExecuteCommand("TA", 0, message, reply), 0);
        return reply.value_or("");
    }
    // Both arguments are pasted in as raw JSON, so a test can build faulty batches. An empty data
    // argument gives "data":[].
    static std::string Batch(const std::string& appsession, const std::string& data) {
        return R"({"events":[{"appsession":)" + appsession + R"(,"data":[)" + data + "]}]}";
    }

    // Set by ServeAgent; a test that serves a profile in another way has to fetch it itself.
    std::shared_ptr<SimulatedAnalyticsAgent> agent;
};

TEST_F(AnalyticsAgentTest, ApplicationsConnectBeforeAnythingElseAndOnlyWhenAllowed) {
    ServeAgent();
    // The order of the cases matters, as they share one agent: the first GET_CONSENT is refused
    // because Kaviro connects only two cases later, and the registrations need that connection.
    // "QX OOBE" is on the default list but never connects, so being allowed is not enough.
    struct Case {
        std::string message, reply;
    } cases[] = {
        {"Kaviro::GET_CONSENT::", "ErrorCode : ApplicationIsNotConnected\""},
        {"Intruder::CONNECT_APP::", "ErrorCode : ApplicationIsNotAuthorizedToConnect\""},
        {"Kaviro::CONNECT_APP::", "Kaviro::ACK::"},
        {"Kaviro::HELLO::", "ErrorCode : MalformedOrUnknownMessage\""},
        {"no marker at all", "ErrorCode : MalformedOrUnknownMessage\""},
        {"Kaviro::REGISTER_DATACLASS::{", "ErrorCode : MalformedJson\""},
        {"Kaviro::REGISTER_DATACLASS::{}", "ErrorCode : InvalidDataclassRegistration\""},
        {R"(Kaviro::REGISTER_DATACLASS::{"name":"C","id":"1.1","version":"1","fields":[{"id":"V","name":"v",)"
         R"("nullable":"false","type":"integer"}]})",
         "ErrorCode : InvalidDataclassRegistration\""},
        {R"(Kaviro::REGISTER_DATACLASS::{"name":"C","id":"1.1","version":"1","fields":[{"id":"1","name":"a",)"
         R"("nullable":"no","type":"integer"}]})",
         "ErrorCode : InvalidDataclassRegistration\""},
        {std::string("Kaviro::REGISTER_DATACLASS::") + kClass, "Kaviro::ACK::"},
        {"Kaviro::GET_PRIVACY_DOCUMENTS::",
         R"(Kaviro::PRIVACY_DOCUMENTS::{"privacyurl":"https://www.example.com/privacy",)"
         R"("warrantyurl":"https://www.example.com/warranty","telemetryurl":"https://www.example.com/telemetry"})"},
        {"QX OOBE::GET_CONSENT::", "ErrorCode : ApplicationIsNotConnected\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Send(c.message), c.reply) << c.message;
    // Five registrations were sent: broken JSON, an empty object, one with the reserved id "V",
    // one with "no" for nullable, and kClass. Only the last is kept.
    ASSERT_EQ(agent->Registrations().size(), 1u);
    EXPECT_EQ(agent->Registrations()[0].Application, "Kaviro");
    // Refused and malformed messages are recorded too, so the count equals the number of cases.
    EXPECT_EQ(agent->Messages().size(), std::size(cases));
}

TEST_F(AnalyticsAgentTest, BatchesFollowTheirApplicationsRegistrations) {
    ServeAgent();
    ::Velmo::Platform::Etw::TraceSession trace;
    // Has to come before the first registration, because the agent writes trace events only while
    // its provider is enabled.
    trace.EnableProvider(SimulatedAnalyticsAgent::TraceProvider);
    Send("Kaviro::CONNECT_APP::");
    Send(std::string("Kaviro::REGISTER_DATACLASS::") + kClass);
    // Of the session's members only "DT" is checked; "V" and "1" can hold other values.
    const std::string session = R"({"V":"2.0","DT":"20240105T093000","1":"Kaviro"})";
    // A bare member without braces, to be pasted into the records below.
    const std::string dt = R"("DT":"20240105T093001")";
    // The first two batches pass, and each later one breaks a single rule. "abcd" has four
    // characters for a varchar(3), and the text "1" is not an integer. The record with only "2"
    // lacks the required "1". "20240105 093001" has the right length but no "T", and
    // "20241305T093001" has month 13.
    struct Case {
        std::string batch, reply;
    } cases[] = {
        {Batch(session, R"({"1.1":{"V":"1",)" + dt + R"(,"1":"abc","2":-4}})"), "::SUCCESS::"},
        {Batch(session, ""), "::SUCCESS::"},
        {Batch(session, R"({"9.9":{)" + dt + R"(,"1":"a"}})"), "ErrorCode : UnregisteredDataclass\""},
        {Batch(session, R"({"1.1":{)" + dt + R"(,"1":"a","3":"x"}})"),
         "ErrorCode : DataclassNotFollowRegisteredFormat\""},
        {Batch(session, R"({"1.1":{)" + dt + R"(,"2":1}})"), "ErrorCode : DataclassNotFollowRegisteredFormat\""},
        {Batch(session, R"({"1.1":{)" + dt + R"(,"1":"abcd"}})"), "ErrorCode : DataclassNotFollowRegisteredFormat\""},
        {Batch(session, R"({"1.1":{)" + dt + R"(,"1":"a","2":"1"}})"),
         "ErrorCode : DataclassNotFollowRegisteredFormat\""},
        {Batch(session, R"({"1.1":{"1":"a"}})"), "ErrorCode : DateTimeFieldIsRequired\""},
        {Batch(session, R"({"1.1":{"DT":"20240105 093001","1":"a"}})"), "ErrorCode : InvalidDatetimeFormat\""},
        {Batch(session, R"({"1.1":{"DT":"20241305T093001","1":"a"}})"), "ErrorCode : InvalidDatetimeFormat\""},
        {Batch(R"({"V":"2.0"})", ""), "ErrorCode : DateTimeFieldIsRequired\""},
        {R"({"events":{}})", "ErrorCode : MalformedDataclass\""},
        {"not json", "ErrorCode : MalformedJson\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Send("Kaviro::COLLECT_DATACLASS::" + c.batch), c.reply) << c.batch;
    Send("QX OOBE::CONNECT_APP::");
    // The same batch was accepted from Kaviro. Here it fails only because QX OOBE has registered
    // no class of its own.
    EXPECT_EQ(Send("QX OOBE::COLLECT_DATACLASS::" + cases[0].batch), "ErrorCode : UnregisteredDataclass\"")
        << "another application's classes are its own";

    auto batches = agent->Batches();
    // Only the first two cases were accepted; a refused batch leaves no entry.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].Events, ParseJson(cases[0].batch));
    auto traced = trace.EventsOf(SimulatedAnalyticsAgent::TraceProvider);
    // One registration and two batches. Connecting and refused messages write no trace event.
    ASSERT_EQ(traced.size(), 3u);
    EXPECT_EQ(traced[0].name, "Registration");
    EXPECT_EQ(traced[1].name, "Batch");
    EXPECT_EQ(traced[1].payload["application"], "Kaviro");
}

// The emitter connects by itself before it registers, so one call sends two commands. Both must
// carry the same session, and the host must have seen one open and have no session left at the
// end.
TEST_F(AnalyticsAgentTest, AnExchangeIsOneConnectionFromOpenToClose) {
    ServeAgent();
    RpcDataEmitter emitter;
    EXPECT_EQ(emitter.SendRegistration("Kaviro", {kClass}), AnalyticsResult::Success);
    auto& host = simulator->Host();
    ASSERT_EQ(host.Opens().size(), 1u);
    auto commands = host.Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].Message, "Kaviro::CONNECT_APP::");
    EXPECT_EQ(commands[1].Session, commands[0].Session);
    EXPECT_TRUE(host.Sessions().empty()) << "closed at the end";
}

TEST_F(AnalyticsAgentTest, ConsentIsTheProfilesRecordAndChangesOnlyOnAnUnmanagedDevice) {
    ::Velmo::Testing::ManualClockScope clock;
    // Pins the agent's clock, so the timestamp written by SET_CONSENT can be compared exactly:
    // March 4, 2025 plus five hours becomes "20250304T050000Z".
    clock->SetWallTime(std::chrono::sys_days(std::chrono::year(2025) / 3 / 4) + std::chrono::hours(5));
    // There is no "documents" member, so GET_PRIVACY_DOCUMENTS answers with the record's own
    // "privacy_documents". The permissions start with three different values, which shows whether
    // a later change replaces all of them.
    ServeAgent({{"consent",
                 {{"device_serial_number", "SN"},
                  {"timestamp", "20211118T153000Z"},
                  {"country_code", "DE"},
                  {"process_data", true},
                  {"managed", false},
                  {"tenant", "t"},
                  {"consent_source", "s"},
                  {"privacy_documents", {{"privacyurl", "p"}, {"warrantyurl", "w"}, {"telemetryurl", "t"}}},
                  {"processing_permissions",
                   {{"marketing", "Unknown"}, {"product_enhancement", "Rejected"}, {"support", "Accepted"}}}}}});
    // The name has to be on the agent's default list of allowed applications, since this profile
    // sets no list.
    AnalyticsSession session("QX Privacy Settings", "1.0", DataEmitterType::RPC, "", "initiated_default_setting");
    std::optional<Consent::ConsentObject> record;
    ASSERT_EQ(session.GetConsent(record), AnalyticsResult::Success);
    // Stops the test before the lines below dereference an empty optional.
    ASSERT_TRUE(record && record->ProcessingPermissions && record->PrivacyDocuments);
    EXPECT_EQ(record->CountryCode, "DE");
    EXPECT_EQ(record->ProcessingPermissions->Support, Consent::ProcessingPermissionValue::Accepted);
    EXPECT_EQ(record->PrivacyDocuments->WarrantyDocumentURL, "w");

    Consent::ProcessingPermissions permissions;
    // Only marketing is set, and in lower case. The record must then hold "Accepted", the one
    // spelling the agent takes, and the other two go from "Rejected" and "Accepted" to "Unknown",
    // because SET_CONSENT replaces all three.
    permissions.SetMarketingString("accepted");
    EXPECT_EQ(session.SetConsent(permissions), AnalyticsResult::Success);
    EXPECT_EQ(agent->ConsentRecord()["processing_permissions"],
              ParseJson(R"({"marketing":"Accepted","product_enhancement":"Unknown","support":"Unknown"})"));
    EXPECT_EQ(agent->ConsentRecord()["timestamp"], "20250304T050000Z");
    // The application is already connected through the session above, so the message gets as far
    // as the body check, where "yes" is not a permission word.
    EXPECT_EQ(Send("QX Privacy Settings::SET_CONSENT::{\"marketing\":\"yes\"}"), "ErrorCode : MalformedJson\"");

    // ConsentRecord returns a copy, so the change takes effect only once SetConsentRecord puts it
    // back.
    Json managed = agent->ConsentRecord();
    managed["managed"] = true;
    agent->SetConsentRecord(managed);
    EXPECT_EQ(session.SetConsent(permissions), AnalyticsResult::UnableToSetConsentForManagedDevice);
    std::optional<Consent::PrivacyDocuments> documents;
    // A managed device refuses changes but still lets its documents be read.
    EXPECT_EQ(session.GetPrivacyDocuments(documents), AnalyticsResult::Success);
    EXPECT_EQ(documents->PrivacyDocumentURL, "p");
}

TEST_F(AnalyticsAgentTest, TheProfileCanScriptTheRepliesOfAMarker) {
    ServeAgent({{"replies",
                 {{"CONNECT_APP", "Max number of concurrent connections was reached."},
                  {"GET_CONSENT", {{"$status", 1726}}}}}});
    RpcDataEmitter emitter;
    // The scripted text answers the emitter's CONNECT_APP, and the library has to turn it into its
    // own result code.
    EXPECT_EQ(emitter.SendEvents("Kaviro", "{}"), AnalyticsResult::MaxNumberOfClientConnectionsReached);
    EXPECT_EQ(Send("Kaviro::CONNECT_APP::"), "Max number of concurrent connections was reached.");
    auto client = RpcClient::GetClientForEndpoint(RpcClient::AnalyticsEndpoint);
    std::optional<std::string> reply;
    // Kaviro never connected, since a scripted CONNECT_APP does not register the application. The
    // status still arrives instead of ApplicationIsNotConnected, because scripted replies come
    // before that check.
    EXPECT_EQ(client->ExecuteCommand("TA", 0, "Kaviro::GET_CONSENT::", reply), 1726);
}

TEST_F(AnalyticsAgentTest, AProfileItCannotServeIsRefused) {
    // Each text breaks one check in Install: a list that is not a list, a name that is not text, a
    // consent record or documents of the wrong type, a reply that is neither text nor status, and
    // data that is not an object.
    for (const char* data : {R"({"allowedApplications":"Kaviro"})", R"({"allowedApplications":[1]})",
                             R"({"consent":[]})", R"({"documents":"x"})", R"({"replies":{"GET_CONSENT":5}})", "[]"}) {
        Json profile{{"services", {{"TA", ParseJson(data)}}}};
        // The error must come from the simulator's constructor, so a faulty profile fails at
        // startup and not at the first message.
        EXPECT_THROW(ServiceSimulator{profile}, std::invalid_argument) << data;
    }
}

// As a user meets it: the module against the sample profile's agent.
TEST_F(AnalyticsAgentTest, TheModuleSendsItsEventsToTheSampleProfilesAgent) {
    ServeFile(VELMO_SAMPLE_PROFILE);
    agent = SimulatedAnalyticsAgent::Of(simulator->Host());
    ASSERT_NE(agent, nullptr);
    // Cleared here and again after the calls, so that no session carries over from or into another
    // test.
    QX::AppFramework::Analytics::AnalyticsSessionWrapper().SetSession(nullptr);
    ::Velmo::Testing::HostHarness js{{QX::AppFramework::Analytics::MakeReactPackageProvider()}};
    EXPECT_EQ(js.Call("AnalyticsModule", "setAnalyticsSession", {"Velmo", "", "1.2.3.0"}).result, true);
    // EventParm1 is passed as a number; the check of field "5" below expects it to arrive as the
    // text "3".
    EXPECT_EQ(js.Call("AnalyticsModule", "collectEvent",
                      {{{"EventCategory", "ui"}, {"EventType", "click"}, {"EventName", "home"}, {"EventParm1", 3}}})
                  .result,
              true);
    EXPECT_EQ(js.Call("AnalyticsModule", "sendEvents").result, true);
    QX::AppFramework::Analytics::AnalyticsSessionWrapper().SetSession(nullptr);

    // A batch is listed only if its class was registered and each record fitted it, so this one
    // entry also shows that the module's registration and its events agree.
    ASSERT_EQ(agent->Batches().size(), 1u);
    Json event = agent->Batches()[0].Events["events"][0]["data"][0]["10.52"];
    EXPECT_EQ(event["4"], "home");
    EXPECT_EQ(event["5"], "3");
    EXPECT_EQ(agent->Registrations().at(0).DataClass["name"], "Kaviro");
}

}  // namespace
}  // namespace Velmo::Tools::Services
