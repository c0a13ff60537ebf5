// The analytics session against a scripted agent: registration, collection, batches and their periods,
// consent, and the session record.
#include "analytics/library/AnalyticsSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "analytics/library/AgentTestHost.h"
#include "analytics/library/AnalyticsExceptions.h"
#include "platform/json/Json.h"
#include "platform/winrt/AnalyticsInfo.h"
#include "testing/TestSupport.h"

namespace QX::Analytics::Session {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using R = AnalyticsResult;

// Fixes the version digit to 4 and the variant digit to 8, 9, a or b, the marks of a random GUID,
// and allows lower case only.
constexpr const char* kGuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";

// The well-formed sample class: its id "10.52" is the key of each event, and varchar(4) gives the
// tests a length limit to cross.
class Click : public BaseDataClass {
public:
    Click() : BaseDataClass(Type()) {}
    explicit Click(std::string name) : Click() { Name = std::move(name); }
    static const DataClassType& Type() {
        static const DataClassType type{
            "QX.Analytics.Tests.Click",
            DataClassInfo{"Click", "10.52", "2.0"},
            &BaseDataClass::Type(),
            {Member("Name", &Click::Name, DataClassFieldInfo{.Id = "1", .Name = "name", .Type = "varchar(4)"})}};
        return type;
    }
    std::optional<std::string> Name;
};

// Its metadata is complete except that "text" is not an accepted field type, so it counts as a
// data class but fails metadata validation.
class Untyped : public BaseDataClass {
public:
    static const DataClassType& Type() {
        static const DataClassType type{
            "QX.Analytics.Tests.Untyped",
            DataClassInfo{"U", "1.1", "1.0"},
            &BaseDataClass::Type(),
            {Member("Name", &Untyped::Name, DataClassFieldInfo{.Id = "1", .Type = "text"})}};
        return type;
    }
    std::optional<std::string> Name;
};

// Gives each test a session talking to a scripted agent, with a clock that moves when the test
// advances it. The fixed time and Windows version make whole messages comparable as text.
class SessionTest : public ::testing::Test {
protected:
    // The device-family version packs four 16-bit parts into one number: 10, 0, 19045 and 7, which
    // the record shows as "10.0.19045.7". The wall time appears in messages as "20211118T153000".
    SessionTest() {
        clock->SetWallTime(MakeLocalDateTime(2021, 11, 18, 15, 30, 0));
        ::Velmo::Platform::WinRT::AnalyticsInfo::SetDeviceFamilyVersionForTesting(
            std::to_string((10ull << 48) | (19045ull << 16) | 7ull));
    }
    // Removes the version override, which is set through a static function and would otherwise
    // outlast this fixture.
    ~SessionTest() override { ::Velmo::Platform::WinRT::AnalyticsInfo::SetDeviceFamilyVersionForTesting(std::nullopt); }

    // The default empty user asks for a random one; passing nullopt would make the constructor
    // throw.
    std::unique_ptr<AnalyticsSession> NewSession(std::optional<std::string> user = "") {
        return std::make_unique<AnalyticsSession>("Kaviro", "1.2.3.0", DataEmitterType::RPC, user, "User");
    }
    // The body of the last batch the agent got, parsed.
    Json LastBatch() {
        // Searched from the newest message back, since other kinds of message may follow a batch.
        // The offset 21 is the length of "::COLLECT_DATACLASS::", so parsing starts at the JSON
        // body.
        auto messages = agent.Messages();
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (auto at = it->find("::COLLECT_DATACLASS::"); at != std::string::npos)
                return ParseJson(it->substr(at + 21));
        // ADD_FAILURE is used because the fatal assertion macros cannot be used in a function that
        // returns a value.
        ADD_FAILURE() << "no batch";
        return {};
    }

    Velmo::Testing::ManualClockScope clock;
    Testing::AgentTestHost agent;
};

TEST_F(SessionTest, ABatchIsTheSessionRecordAndTheCollectedEventsInOrder) {
    auto session = NewSession();
    // The quote in the second name checks that JSON escaping survives the assembly of the batch.
    Click a("a"), b("b\"");
    ASSERT_EQ(session->CollectEvent(&a), R::Success);
    ASSERT_EQ(session->CollectEvent(&b), R::Success);
    // 75.5 seconds pass, and the expected record shows 75 because the fraction is dropped.
    clock->Advance(75500ms);
    // Read before sending: an accepted batch replaces both random ids, and the expected text needs
    // the ones that were sent.
    auto record = session->Record();
    EXPECT_EQ(session->SendEvents(), R::Success);

    std::string message = agent.Messages().back();
    std::string expected =
        "Kaviro::COLLECT_DATACLASS::{\"events\":[{\"appsession\":{\"V\":\"2.0\",\"DT\":\"20211118T153000\","
        "\"1\":\"Kaviro\",\"2\":\"1.2.3.0\",\"3\":\"" +
        *record.SessionId + "\",\"4\":75,\"5\":\"" + *record.UserId +
        "\",\"6\":\"10.0.19045.7\",\"7\":\"Production\",\"8\":\"User\"},\"data\":["
        "{\"10.52\":{\"V\":\"2.0\",\"DT\":\"20211118T153000\",\"1\":\"a\"}},"
        "{\"10.52\":{\"V\":\"2.0\",\"DT\":\"20211118T153000\",\"1\":\"b\\\"\"}}]}]}";
    EXPECT_EQ(message, expected);
    EXPECT_THAT(*record.SessionId, MatchesRegex(kGuid));
    EXPECT_TRUE(session->Events().empty());
}

// Covers what RefreshSession changes after a success: session id, start and random user are new, a
// supplied user is kept.
TEST_F(SessionTest, EachAcceptedBatchStartsANewPeriodAndAGivenUserStays) {
    auto session = NewSession();
    auto first = session->Record();
    EXPECT_EQ(session->SendEvents(), R::Success);
    EXPECT_EQ(LastBatch()["events"][0]["data"], Json::array()) << "sent even without events";
    // The first batch restarted the period at the same clock reading, so the second has an
    // unchanged DT and a duration of exactly 10.
    clock->Advance(10s);
    EXPECT_EQ(session->SendEvents(), R::Success);
    auto second = LastBatch()["events"][0]["appsession"];
    EXPECT_NE(second["3"], *first.SessionId);
    EXPECT_NE(second["5"], *first.UserId) << "a random user changes with each period";
    EXPECT_EQ(second["4"], 10);
    EXPECT_EQ(second["DT"], "20211118T153000");

    // Upper-case digits show that a supplied GUID is sent as given, without normalization.
    const std::string user = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    auto own = NewSession(user);
    EXPECT_EQ(own->SendEvents(), R::Success);
    // The second send is the one that counts: it follows a refresh, where a random user would have
    // been replaced.
    EXPECT_EQ(own->SendEvents(), R::Success);
    EXPECT_EQ(LastBatch()["events"][0]["appsession"]["5"], user);
}

// Walks one period through two failures and a success at 5, 10 and 15 seconds. The two failures
// differ: first the agent answers with an error, then it cannot be reached.
TEST_F(SessionTest, ARefusedOrFailedBatchKeepsItsEventsAheadOfLaterOnesAndItsPeriod) {
    auto session = NewSession();
    Click a("a"), b("b"), c("c");
    session->CollectEvent(&a);
    session->CollectEvent(&b);
    // Kept to compare ids later: the period must survive both failures and end with the accepted
    // batch.
    auto period = session->Record();
    agent.Reply("::COLLECT_DATACLASS::", "ErrorCode : QuotaExceeded\"");
    clock->Advance(5s);
    EXPECT_EQ(session->SendEvents(), R::QuotaExceeded);
    EXPECT_EQ(session->Events().size(), 2u);
    // Collected after the first failure, so it must come behind the two events that were put back.
    session->CollectEvent(&c);

    // With the host stopped there is no reply to parse, and the send ends as GenericError with all
    // three events still held.
    agent.Host().Stop();
    clock->Advance(5s);
    EXPECT_EQ(session->SendEvents(), R::GenericError);
    EXPECT_EQ(session->Events().size(), 3u);
    agent.Host().Start();

    agent.Reply("::COLLECT_DATACLASS::", "::SUCCESS::");
    clock->Advance(5s);
    EXPECT_EQ(session->SendEvents(), R::Success);
    Json batch = LastBatch()["events"][0];
    EXPECT_EQ(batch["appsession"]["3"], *period.SessionId) << "the same period, longer";
    // Failed sends do not reset DT, so the duration covers all three advances of 5 seconds.
    EXPECT_EQ(batch["appsession"]["4"], 15);
    std::vector<std::string> names;
    for (const auto& e : batch["data"]) names.push_back(e["10.52"]["1"]);
    EXPECT_THAT(names, ElementsAre("a", "b", "c"));
    EXPECT_TRUE(session->Events().empty());
    // The accepted batch finally starts a new period, visible as a new session id.
    EXPECT_NE(session->Record().SessionId, period.SessionId);
}

TEST_F(SessionTest, ASessionRecordWithoutARequiredTextSendsNothing) {
    auto session = NewSession();
    Click a("a");
    session->CollectEvent(&a);
    // An empty text, unlike a filled one, makes serializing the record fail, so the batch is never
    // built.
    session->SetAppSessionInitiated("");
    EXPECT_EQ(session->SendEvents(), R::GenericError);
    EXPECT_EQ(session->Events().size(), 1u);
    // Not even the CONNECT_APP message was sent: the failure comes before the emitter is used.
    EXPECT_TRUE(agent.Messages().empty());
}

TEST_F(SessionTest, CollectionValidatesEachEventAndKeepsOnlyTheGoodOnes) {
    auto session = NewSession();
    // The limit is four characters: "12345" is one too long and "1234" just fits.
    Click tooLong("12345"), noName, fits("1234");
    // The field is not nullable, so an absent value is an argument error, not an empty string in
    // the event.
    noName.Name.reset();
    EXPECT_EQ(session->CollectEvent(&tooLong), R::StringTooLong);
    EXPECT_EQ(session->CollectEvent(&noName), R::ArgumentError);
    EXPECT_EQ(session->CollectEvent(nullptr), R::ArgumentError);
    EXPECT_EQ(session->CollectEvent(&fits), R::Success);
    EXPECT_THAT(session->Events(),
                ElementsAre("{\"10.52\":{\"V\":\"2.0\",\"DT\":\"20211118T153000\",\"1\":\"1234\"}}"));
}

// The refused lists come first, so that the empty message log proves that none of them reached the
// agent.
TEST_F(SessionTest, RegistrationChecksEveryClassBeforeOneExchangeSendsThemAll) {
    auto session = NewSession();
    EXPECT_EQ(session->RegisterDataClass(nullptr), R::ArgumentError);
    // A valid class beside the base class: one entry that is no data class is enough to refuse the
    // list.
    std::vector<const DataClassType*> withBase{&Click::Type(), &BaseDataClass::Type()};
    EXPECT_EQ(session->RegisterDataClass(&withBase), R::ArgumentError);
    std::vector<const DataClassType*> withNull{nullptr};
    EXPECT_EQ(session->RegisterDataClass(&withNull), R::ArgumentError);
    // Passes the data-class check and fails later in metadata validation, hence the more specific
    // status and not ArgumentError.
    EXPECT_EQ(session->RegisterDataClass(Untyped::Type()), R::StringTypeInvalid);
    EXPECT_TRUE(agent.Messages().empty());

    // Listing the same class twice is allowed; nothing removes duplicates, so the agent gets its
    // registration twice.
    std::vector<const DataClassType*> two{&Click::Type(), &Click::Type()};
    EXPECT_EQ(session->RegisterDataClass(&two), R::Success);
    const std::string registration =
        "Kaviro::REGISTER_DATACLASS::{\"name\":\"Click\",\"id\":\"10.52\",\"version\":\"2.0\",\"fields\":[{\"id\":"
        "\"1\","
        "\"name\":\"name\",\"nullable\":\"false\",\"type\":\"varchar(4)\"}]}";
    // One CONNECT_APP precedes both registrations, and each class travels as its own message.
    EXPECT_THAT(agent.Messages(), ElementsAre("Kaviro::CONNECT_APP::", registration, registration));
    agent.Reply("::REGISTER_DATACLASS::", "ErrorCode : InvalidDataclassRegistration\"");
    EXPECT_EQ(session->RegisterDataClass(Click::Type()), R::InvalidDataclassRegistration);
}

// Each row breaks one argument and expects the exact exception text.
TEST_F(SessionTest, CreationChecksItsArguments) {
    struct Case {
        // The Console row passes an absent user, which is refused like malformed text, while the
        // empty user in other rows is accepted. The NamedPipe and File rows fail on the emitter
        // kind alone.
        std::optional<std::string> app, version, user;
        DataEmitterType kind;
        std::string message;
    } cases[] = {
        {"", "1", "", DataEmitterType::RPC, "Value cannot be null. (Parameter 'appName')"},
        {"a", std::nullopt, "", DataEmitterType::RPC, "Value cannot be null. (Parameter 'appVersion')"},
        {"a", "1", "abc", DataEmitterType::RPC, "UserID must be a GUID"},
        {"a", "1", std::nullopt, DataEmitterType::Console, "UserID must be a GUID"},
        {"a", "1", "", DataEmitterType::NamedPipe, "DataEmitterType.NamedPipe is not supported on UAP applications"},
        {"a", "1", "", DataEmitterType::File, "DataEmitterType.FileDataEmitter is not supported on UAP applications"},
    };
    for (const auto& c : cases) {
        try {
            AnalyticsSession session(c.app, c.version, c.kind, c.user, "User");
            ADD_FAILURE() << c.message;
        } catch (const std::exception& e) {
            // Compares contents, not pointers, because the expected message is a std::string.
            EXPECT_EQ(e.what(), c.message);
            if (c.message == "UserID must be a GUID") {
                // The same exception, passed through the mapper, must give the status that callers
                // of the non-throwing methods would see.
                EXPECT_EQ(ExceptionToErrorCode::Map(e), R::ArgumentError);
            }
        }
    }
    // One sample for each accepted form: bare digits, braces, parentheses, and the hyphenated form
    // with white space around it.
    for (const char* guid : {"0f8fad5bd9cb469fa16570867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
                             "(0f8fad5b-d9cb-469f-a165-70867728950e)", " 0f8fad5b-d9cb-469f-a165-70867728950e "})
        EXPECT_TRUE(AnalyticsSession::ValidateUserIdIsGuid(std::string(guid))) << guid;
    // In order: a last group one digit short, an underscore in place of a hyphen, brackets that do
    // not match, and a letter that is no hexadecimal digit.
    for (const char* bad : {"0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b_d9cb-469f-a165-70867728950e",
                            "{0f8fad5b-d9cb-469f-a165-70867728950e)", "0f8fad5g-d9cb-469f-a165-70867728950e"})
        EXPECT_THROW(AnalyticsSession::ValidateUserIdIsGuid(std::string(bad)), ArgumentException) << bad;
}

TEST_F(SessionTest, StartAndEndTimesMoveThePeriodWithinNow) {
    auto session = NewSession();
    auto dt = session->Record().DateTime;
    EXPECT_EQ(session->SetEndTime(dt - 1s), R::NegativeSessionDurationError);
    // Truncation makes -500 ms count as 0 seconds. The end stored here is replaced by the later
    // SetEndTime call.
    EXPECT_EQ(session->SetEndTime(dt - 500ms), R::Success) << "not a whole second before";
    // A refused start leaves DT as it was, so the following calls still work from the original
    // time.
    EXPECT_EQ(session->SetStartTime(dt + 1min), R::FutureSessionStartNotAllowed);
    EXPECT_EQ(session->SetStartTime(dt - 1h), R::Success);
    EXPECT_EQ(session->SetEndTime(dt + 90s), R::Success);
    EXPECT_EQ(session->SendEvents(), R::Success);
    // The start moved back 3600 seconds and the end lies 90 seconds after the old DT, which makes
    // 3690 although the clock never advanced.
    EXPECT_EQ(LastBatch()["events"][0]["appsession"]["4"], 3690);
}

TEST_F(SessionTest, ConsentIsReadAndWrittenThroughTheAgent) {
    auto session = NewSession();
    agent.SetConsentRecord(R"({"managed":false,"processing_permissions":{"marketing":"Accepted"}})");
    std::optional<Consent::ConsentObject> consent;
    EXPECT_EQ(session->GetConsent(consent), R::Success);
    ASSERT_TRUE(consent && consent->ProcessingPermissions);
    EXPECT_EQ(consent->ProcessingPermissions->Marketing, Consent::ProcessingPermissionValue::Accepted);

    // "managed" holds a string where the readable record above has a boolean. The exchange itself
    // succeeds, so the status is Success and the object is empty.
    agent.SetConsentRecord("{\"managed\":\"no\"}");
    EXPECT_EQ(session->GetConsent(consent), R::Success);
    EXPECT_FALSE(consent) << "an unreadable record";
    // Here the agent refuses the request, so the status carries the error and the object stays
    // empty.
    agent.Reply("::GET_CONSENT::", "ErrorCode : GenericError\"");
    EXPECT_EQ(session->GetConsent(consent), R::GenericError);
    EXPECT_FALSE(consent);

    std::optional<Consent::PrivacyDocuments> documents;
    EXPECT_EQ(session->GetPrivacyDocuments(documents), R::Success);
    EXPECT_TRUE(documents);
    // Default-constructed permissions are still written out in full text, with marketing as
    // "Unknown", and are not skipped.
    EXPECT_EQ(session->SetConsent(Consent::ProcessingPermissions{}), R::Success);
    EXPECT_THAT(agent.Messages().back(), ::testing::StartsWith("Kaviro::SET_CONSENT::{\"marketing\":\"Unknown\""));
}

}  // namespace
}  // namespace QX::Analytics::Session
