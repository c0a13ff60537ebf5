/*
 * Checks how a member of a JSON reply becomes a C++ value, first through ConvertResultValue and
 * then through JsonUtils::GetResultFromResponse. The conversion half walks a table whose rows give
 * a member, a target kind and either the expected JSON text or FAIL. The reply half uses a fixture
 * that wraps a reply text in an RpcClientResult and reads it with a recording event source, so
 * that the tests can check the value, the exception and the logged warnings. Both halves also
 * check that a failure text does not repeat what the reply contained.
 */
#include "bridge/JsonUtils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bridge/HsaClientException.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "platform/core/Text.h"

namespace {

using namespace Qx::Bridge::Client;
using namespace Qx::Bridge::Client::Utils;
using Qx::Bridge::Client::Exceptions::HsaClientException;
using Qx::Bridge::Testing::LogLine;
using Qx::Bridge::Testing::RecordingEventSource;
using Velmo::Platform::Json;
using Velmo::Platform::ParseJson;

// One row per (member, kind): the expected converted value as JSON text, or "FAIL".
struct Row {
    // JSON source text, so a string member carries its own quotes: "12" with quotes and 12 without
    // them test different conversions.
    const char* member;
    ResultKind kind;
    // An expected string also carries quotes, so the bare word FAIL cannot be mistaken for one.
    const char* expected;
};

const Row kConversions[] = {
    // string ->
    {R"("abc")", ResultKind::Text, R"("abc")"},
    {R"("12")", ResultKind::Int32, "12"},
    {R"(" -12 ")", ResultKind::Int32, "-12"},
    {R"("+7")", ResultKind::Int64, "7"},
    {"\"\\t12\\n\"", ResultKind::Int32, "12"},
    {R"("2147483648")", ResultKind::Int32, "FAIL"},
    {R"("-2147483648")", ResultKind::Int32, "-2147483648"},
    {R"("-1")", ResultKind::UInt32, "FAIL"},
    {R"("-0")", ResultKind::UInt8, "0"},
    {R"("18446744073709551615")", ResultKind::UInt64, "18446744073709551615"},
    {R"("18446744073709551616")", ResultKind::UInt64, "FAIL"},
    {R"("1,000")", ResultKind::Int32, "FAIL"},
    {R"("0x10")", ResultKind::Int32, "FAIL"},
    {R"("1.5")", ResultKind::Int32, "FAIL"},
    {R"("")", ResultKind::Int32, "FAIL"},
    {R"("-")", ResultKind::Int32, "FAIL"},
    {R"("1 2")", ResultKind::Int32, "FAIL"},
    {R"(" 37.5 ")", ResultKind::Double, "37.5"},
    {R"("-1e3")", ResultKind::Double, "-1000.0"},
    {R"(".5")", ResultKind::Double, "0.5"},
    {R"("5.")", ResultKind::Double, "5.0"},
    {R"("1e400")", ResultKind::Double, "FAIL"},
    {R"("NaN")", ResultKind::Double, "FAIL"},
    {R"("Infinity")", ResultKind::Double, "FAIL"},
    {R"("1e")", ResultKind::Double, "FAIL"},
    {R"("true")", ResultKind::Boolean, "true"},
    {R"(" False ")", ResultKind::Boolean, "false"},
    {R"("TRUE")", ResultKind::Boolean, "true"},
    {R"("1")", ResultKind::Boolean, "FAIL"},
    {R"("yes")", ResultKind::Boolean, "FAIL"},
    // boolean ->
    {"true", ResultKind::Boolean, "true"},
    {"true", ResultKind::Text, R"("True")"},
    {"false", ResultKind::Text, R"("False")"},
    {"true", ResultKind::Int32, "1"},
    {"false", ResultKind::UInt64, "0"},
    {"true", ResultKind::Double, "1.0"},
    // integer ->
    {"12", ResultKind::Int32, "12"},
    {"-129", ResultKind::Int8, "FAIL"},
    {"-128", ResultKind::Int8, "-128"},
    {"256", ResultKind::UInt8, "FAIL"},
    {"-1", ResultKind::UInt64, "FAIL"},
    {"2147483648", ResultKind::Int32, "FAIL"},
    {"9223372036854775808", ResultKind::Int64, "FAIL"},
    {"-9223372036854775808", ResultKind::Int64, "-9223372036854775808"},
    {"18446744073709551615", ResultKind::UInt64, "18446744073709551615"},
    {"-12", ResultKind::Text, R"("-12")"},
    {"18446744073709551615", ResultKind::Text, R"("18446744073709551615")"},
    {"0", ResultKind::Boolean, "false"},
    {"-3", ResultKind::Boolean, "true"},
    {"3", ResultKind::Double, "3.0"},
    // double ->
    {"37.5", ResultKind::Double, "37.5"},
    {"2.5", ResultKind::Int32, "2"},  // half to even
    {"3.5", ResultKind::Int32, "4"},
    {"-2.5", ResultKind::Int32, "-2"},
    {"-3.5", ResultKind::Int32, "-4"},
    {"2.4999", ResultKind::Int32, "2"},
    {"-0.4", ResultKind::UInt32, "0"},
    {"2147483647.4", ResultKind::Int32, "2147483647"},
    {"2147483647.5", ResultKind::Int32, "FAIL"},
    {"1e20", ResultKind::Int64, "FAIL"},
    {"1e30", ResultKind::UInt64, "FAIL"},
    {"-1.5", ResultKind::UInt32, "FAIL"},
    {"37.5", ResultKind::Text, R"("37.5")"},
    {"2.0", ResultKind::Text, R"("2")"},
    {"1e20", ResultKind::Text, R"("1E+20")"},
    {"0.0", ResultKind::Boolean, "false"},
    {"0.1", ResultKind::Boolean, "true"},
    // object, array ->
    {R"({"a":1})", ResultKind::Text, "FAIL"},
    {R"({"a":1})", ResultKind::Int32, "FAIL"},
    {R"([1,2])", ResultKind::Boolean, "FAIL"},
    {R"([1,2])", ResultKind::Double, "FAIL"},
    {R"({"a":1})", ResultKind::Object, R"({"a":1})"},
    {R"([1,2])", ResultKind::Object, "FAIL"},
    {R"([1,2])", ResultKind::Array, "[1,2]"},
    {R"({"a":1})", ResultKind::Array, "FAIL"},
    {R"("x")", ResultKind::Object, "FAIL"},
    {R"({"a":1})", ResultKind::Token, R"({"a":1})"},
    {R"("x")", ResultKind::Token, R"("x")"},
    {"7", ResultKind::Token, "7"},
};

TEST(ConvertResultValue, TheInvariantConversionTable) {
    for (const auto& row : kConversions) {
        // All rows share one test body, so this trace is what tells which member and kind a
        // failure belongs to.
        SCOPED_TRACE(std::string(row.member) + " as kind " + std::to_string(static_cast<int>(row.kind)));
        Json member = ParseJson(row.member);
        if (std::string_view(row.expected) == "FAIL") {
            EXPECT_THROW(ConvertResultValue(member, row.kind), ResultConversionError);
            continue;
        }
        Json got;
        // An unexpected exception ends the whole test here, so the rows after it are not run; got
        // would hold no result to compare.
        ASSERT_NO_THROW(got = ConvertResultValue(member, row.kind));
        // The expected text goes through the same parse and dump as the result, so its own
        // spelling does not have to match the dump format.
        EXPECT_EQ(got.dump(), ParseJson(row.expected).dump());
    }
}

// Neither member can become an Int32: one is text without a number, the other an object. The
// search looks for the word inside the value, so it also finds a quotation buried in a longer
// message.
TEST(ConvertResultValue, FailuresNeverQuoteTheValue) {
    for (const char* secret : {R"("hunter2")", R"({"password":"hunter2"})"}) {
        try {
            ConvertResultValue(ParseJson(secret), ResultKind::Int32);
            ADD_FAILURE();
        } catch (const ResultConversionError& e) {
            EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
        }
    }
}

// googletest builds a new fixture for each TEST_F, so lines recorded by one test are not seen by
// another.
class GetResultFromResponseTest : public ::testing::Test {
protected:
    template <class T>
    T Read(std::optional<std::string> reply, std::string_view name = "result") {
        // The status is fixed at 0, so only the reply text and the member name vary. "Caller"
        // comes back in the logged lines as "UtilHelper.Caller".
        return JsonUtils::GetResultFromResponse<T>(&log, "Caller", RpcClientResult{0, std::move(reply)}, name);
    }
    template <class T>
    HsaClientException Fails(std::optional<std::string> reply) {
        // The exception is returned by value so that a test can inspect its message, code and
        // inner exception after the handler has ended. If nothing is thrown, the failure is
        // recorded without stopping the test, and the placeholder text "none" makes the later
        // message checks fail too.
        try {
            Read<T>(std::move(reply));
        } catch (const HsaClientException& e) {
            return e;
        }
        ADD_FAILURE() << "no exception";
        return HsaClientException("none");
    }
    RecordingEventSource log;
};

TEST_F(GetResultFromResponseTest, MemberConvertsToTheRequestedType) {
    EXPECT_EQ(Read<bool>(R"({"result":true})"), true);
    EXPECT_EQ(Read<std::int32_t>(R"({"result":"12"})"), 12);
    EXPECT_EQ(Read<double>(R"({"result":37.5})"), 37.5);
    // In the raw string the escape reaches the JSON parser undecoded; in the expected value the
    // C++ compiler decodes it.
    EXPECT_EQ(Read<std::string>(R"({"result":"t\u00e9xt"})"), "t\u00e9xt");
    // This value lies below the Int32 minimum of -2147483648, so passing through 32 bits on the
    // way would change it.
    EXPECT_EQ(Read<std::int64_t>(R"({"result":-5000000000})"), -5000000000);
    EXPECT_EQ(Read<JsonObject>(R"({"result":{"a":[1]}})").Value.dump(), R"({"a":[1]})");
    EXPECT_EQ(Read<JsonArray>(R"({"result":[1,2]})").Value.dump(), "[1,2]");
    EXPECT_EQ(Read<Json>(R"({"result":"s"})").dump(), R"("s")");
    // Both members are present with different values, so getting 3 and not 1 proves that the given
    // name is used.
    EXPECT_EQ(Read<std::int32_t>(R"({"value":3,"result":1})", "value"), 3);
    EXPECT_TRUE(log.Lines().empty());
}

// An absent member and a null one count alike as no value, not as a failure. Plain types then give
// false, 0 or an empty string, while std::optional gives nullopt, which lets a caller tell a
// missing number from a real 0.
TEST_F(GetResultFromResponseTest, MissingOrNullMemberGivesTheDefault) {
    EXPECT_EQ(Read<bool>(R"({"status":1})"), false);
    EXPECT_EQ(Read<std::int32_t>(R"({"status":1})"), 0);
    EXPECT_EQ(Read<std::string>(R"({"result":null})"), "");
    EXPECT_EQ(Read<std::optional<std::string>>(R"({"result":null})"), std::nullopt);
    EXPECT_EQ(Read<std::optional<std::int32_t>>(R"({"result":"4"})"), 4);
    EXPECT_TRUE(Read<Json>(R"({})").is_null());
    EXPECT_TRUE(Read<JsonObject>(R"({})").Value.is_null());
}

TEST_F(GetResultFromResponseTest, EmptyRepliesAndUnreadableOnesFailWithTheirTexts) {
    for (auto reply : {std::optional<std::string>(), std::optional<std::string>("")}) {
        auto e = Fails<std::int32_t>(reply);
        EXPECT_EQ(e.Message(), "result message is empty");
        EXPECT_EQ(e.HResult(), HsaClientException::DefaultHResult);
        // No other exception lies beneath an empty reply, unlike the unreadable replies below,
        // which must carry their cause.
        EXPECT_EQ(e.InnerException(), nullptr);
    }
    // In turn: an array at the top level, text that is not JSON, a bare string, a member of the
    // wrong kind and a member whose text is no number. They share one message, and the inner
    // exception holds the difference.
    for (const char* reply : {"[1,2]", "not json {\"password\":\"hunter2\"}", "\"text\"", R"({"result":{"a":1}})",
                              R"({"result":"twelve"})"}) {
        SCOPED_TRACE(reply);
        auto e = Fails<std::int32_t>(reply);
        EXPECT_EQ(e.Message(), "unable to deserialize result object");
        EXPECT_EQ(e.HResult(), HsaClientException::DefaultHResult);
        ASSERT_NE(e.InnerException(), nullptr);
        // The search covers the full text form, not just Message(), because a cause deeper down
        // could quote the input.
        EXPECT_EQ(Velmo::Platform::Text::FullTextForm(e.ToExceptionPtr()).find("hunter2"), std::string::npos);
    }
    // An object is not turned into its JSON text when a string is asked for.
    EXPECT_EQ(Fails<std::string>(R"({"result":{"a":1}})").Message(), "unable to deserialize result object");
    auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    // The first line comes from the absent reply and the last from the string read just above; the
    // lines between are not checked.
    EXPECT_EQ(lines.front(), (LogLine{"Warn", "UtilHelper.Caller - result message is empty"}));
    EXPECT_EQ(lines.back(), (LogLine{"Warn", "UtilHelper.Caller - unable to deserialize result object"}));
}

// The reply is valid, so the null event source is the only possible cause of the failure. The call
// bypasses Read, which passes the fixture's own log.
TEST_F(GetResultFromResponseTest, NullEventSourceIsTheNullArgumentFailure) {
    try {
        JsonUtils::GetResultFromResponse<int>(nullptr, "Caller", RpcClientResult{0, R"({"result":1})"});
        ADD_FAILURE();
    } catch (const HsaClientException& e) {
        EXPECT_EQ(e.Message(), Velmo::Platform::Text::ArgumentNullText("inEventSource"));
    }
}

}  // namespace
