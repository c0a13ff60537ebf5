// "SystemPropertiesModule" through the bridge against a system-properties service answering from a script.
#include "modules/systemproperties/SystemPropertiesModule.h"

#include <gtest/gtest.h>

#include "bridge/sdks/systemproperties/SystemPropertiesEnums.h"
#include "bridge/testing/SdkTestHost.h"
#include "testing/HostHarness.h"

namespace QX::AF::ES::SysProp {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using Errors = Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums::SystemPropertiesServiceErrors;
using Cmd = Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums::SystemPropertiesServiceCommands;

// The name the service side knows. The JavaScript calls below use "SystemPropertiesModule"
// instead, and mixing the two up would script answers for a service the module does not ask.
constexpr const char* Module = "SystemPropertiesService";

// Joins the two ends of a call: the base class plays the service and records what reaches it,
// while js loads the module's package and calls it as JavaScript would. A test scripts the answer
// first, then makes the call.
class SystemPropertiesModuleTest : public Qx::Bridge::Client::SDKs::Testing::SysInfoHostTest {
protected:
    void Result(Cmd command, const std::string& result) {
        AnswerResult(Module, static_cast<std::uint32_t>(command), result);
    }
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

TEST_F(SystemPropertiesModuleTest, RegistersOneFireAndForgetMethodThePromisesAndBothEnumerations) {
    // Compared as a parsed array, so the order of registration counts as well as the names and
    // kinds.
    EXPECT_EQ(js.Methods("SystemPropertiesModule"), ParseJson(R"([
        {"name":"closeRPCConnection","kind":"fireAndForget"}, {"name":"getSubscriptions","kind":"promise"},
        {"name":"copyRegistrationSubset","kind":"promise"}, {"name":"skipAutoLaunchFor","kind":"promise"},
        {"name":"getRegistrationState","kind":"promise"}, {"name":"getHasBeenInSMode","kind":"promise"},
        {"name":"isUwpInstalled","kind":"promise"}, {"name":"launchVelmoUwp","kind":"promise"},
        {"name":"launchVelmoUwpIfNeeded","kind":"promise"}])"));
    // Compared as dumped text, which also fixes the order of the constants and their plain integer
    // form. The values need not be contiguous: RegistrationState goes from 3 straight to 99.
    EXPECT_EQ(js.Constants("SystemPropertiesModule").dump(),
              R"({"RegistrationState_Done":0,"RegistrationState_WillNotDo":1,"RegistrationState_CanBeDone":2,)"
              R"("RegistrationState_Pending":3,"RegistrationState_Unknown":99,"VelmoStartingPointInt32_None":0,)"
              R"("VelmoStartingPointInt32_Main":1,"VelmoStartingPointInt32_Registration":2,)"
              R"("VelmoStartingPointInt32_SoftwareBundle":3})");
}

TEST_F(SystemPropertiesModuleTest, AnswersResolveAsBooleansAndEnumerationsAsIntegers) {
    // The service sends this flag as the text "True", yet the call must resolve to a real boolean.
    // The other flags in this test arrive as JSON booleans, so both forms are covered.
    Result(Cmd::GetHasBeenInSMode, R"({"hasBeenInSMode":"True"})");
    Result(Cmd::GetRegistrationState, R"({"registrationState":99})");
    Result(Cmd::IsUwpInstalled, R"({"installed":false})");
    Result(Cmd::CopyRegistrationSubset, R"({"copied":true})");
    // The field that holds the answer differs per command ("installed", "copied",
    // "setOperationOkay"), and the module resolves to the bare value without its field name.
    Result(Cmd::SkipAutoLaunchForCriteria, R"({"setOperationOkay":true})");
    // 2 is VelmoStartingPointInt32_Registration in the constants; the promise carries the number,
    // not the name.
    Result(Cmd::LaunchVelmoUwpIfNeeded, R"({"startingPoint":2})");
    EXPECT_EQ(*js.Call("SystemPropertiesModule", "getHasBeenInSMode").result, true);
    EXPECT_EQ(*js.Call("SystemPropertiesModule", "getRegistrationState").result, 99);
    EXPECT_EQ(*js.Call("SystemPropertiesModule", "isUwpInstalled", {"Pkg_pfn"}).result, false);
    EXPECT_EQ(*js.Call("SystemPropertiesModule", "copyRegistrationSubset").result, true);
    EXPECT_EQ(*js.Call("SystemPropertiesModule", "skipAutoLaunchFor", {"Criterion"}).result, true);
    EXPECT_EQ(*js.Call("SystemPropertiesModule", "launchVelmoUwpIfNeeded").result, 2);
}

TEST_F(SystemPropertiesModuleTest, SubscriptionsResolveUnderTheModulesNamesAndAbsentTextsArriveEmpty) {
    // The service's snake_case names become camelCase, while the values pass through unparsed:
    // "7,18" stays one string and is not split into a list.
    Result(Cmd::GetSubscriptions, R"({"corvel_events":"2:AppService","power_events":"7,18"})");
    EXPECT_EQ(js.Call("SystemPropertiesModule", "getSubscriptions").result->dump(),
              R"({"corvelEvents":"2:AppService","powerEvents":"7,18"})");
    // Scripting the same command again replaces its earlier answer. With both fields absent the
    // result still has both keys, so JavaScript can read them without checking for undefined.
    Result(Cmd::GetSubscriptions, "{}");
    EXPECT_EQ(js.Call("SystemPropertiesModule", "getSubscriptions").result->dump(),
              R"({"corvelEvents":"","powerEvents":""})");
}

TEST_F(SystemPropertiesModuleTest, LaunchVelmoUwpSendsTheLaunchWithItsParameterEvenWhenEmpty) {
    Result(Cmd::LaunchVelmoUwpWithParameter, R"({"launched":true})");
    // An empty text is still a parameter here. StartLaunchUwp in the helper differs: there ""
    // selects the command without a parameter.
    EXPECT_EQ(*js.Call("SystemPropertiesModule", "launchVelmoUwp", {""}).result, true);
    // Asserted, not merely expected, because the next lines index the first command.
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].Command, static_cast<std::uint32_t>(Cmd::LaunchVelmoUwpWithParameter));
    EXPECT_EQ(Commands()[0].Message, R"({"parameter":""})");
}

TEST_F(SystemPropertiesModuleTest, CloseRpcConnectionIsAnsweredAtOnceAndTheNextCallOpensAgain) {
    // The text "False" must become false; treating any non-empty text as true would fail here.
    Result(Cmd::GetHasBeenInSMode, R"({"hasBeenInSMode":"False"})");
    EXPECT_EQ(*js.Call("SystemPropertiesModule", "getHasBeenInSMode").result, false);
    EXPECT_EQ(host.Opens().size(), 1u);
    // A fire-and-forget method has no value to deliver, so the harness reports null for it.
    EXPECT_TRUE(js.Call("SystemPropertiesModule", "closeRPCConnection").result->is_null());
    EXPECT_EQ(*js.Call("SystemPropertiesModule", "getHasBeenInSMode").result, false);
    // The count goes from 1 to 2 because the close dropped the connection. Had it been kept, the
    // second query would have reused it and the count would still be 1.
    EXPECT_EQ(host.Opens().size(), 2u);
}

TEST_F(SystemPropertiesModuleTest, AServiceStatusRejectsWithTheMethodsPrefixAndTheTablesText) {
    // Taken from the error table itself, so a reworded message does not break the test; what is
    // checked is that the module uses the table.
    const std::string text = *Errors::ErrorMessages().at(Errors::InternalError);
    // The prefix is spelled out per row because it cannot be derived from the method name:
    // getRegistrationState reports as "GetRegistrationStateAsync", the others without "Async".
    struct Case {
        const char* method;
        Cmd command;
        Json args;
        const char* prefix;
    };
    for (const auto& c : std::vector<Case>{
             {"getSubscriptions", Cmd::GetSubscriptions, {}, "SystemPropertiesModule.GetSubscriptions error"},
             {"copyRegistrationSubset",
              Cmd::CopyRegistrationSubset,
              {},
              "SystemPropertiesModule.CopyRegistrationSubset error"},
             {"skipAutoLaunchFor",
              Cmd::SkipAutoLaunchForCriteria,
              {"k"},
              "SystemPropertiesModule.SkipAutoLaunchFor error"},
             {"getRegistrationState",
              Cmd::GetRegistrationState,
              {},
              "SystemPropertiesModule.GetRegistrationStateAsync error"},
             {"getHasBeenInSMode", Cmd::GetHasBeenInSMode, {}, "SystemPropertiesModule.GetHasBeenInSMode error"},
             {"isUwpInstalled", Cmd::IsUwpInstalled, {"p"}, "SystemPropertiesModule.IsUwpInstalled error"},
             {"launchVelmoUwp", Cmd::LaunchVelmoUwpWithParameter, {"p"}, "SystemPropertiesModule.LaunchVelmoUwp error"},
             {"launchVelmoUwpIfNeeded",
              Cmd::LaunchVelmoUwpIfNeeded,
              {},
              "SystemPropertiesModule.LaunchVelmoUwpIfNeeded error"},
         }) {
        // Scripts a bare status in place of a result, so the rejection text has to come from the
        // status alone.
        Answer(Module, static_cast<std::uint32_t>(c.command), Errors::InternalError);
        // A row written with {} holds a null Json, but a call needs an argument array, so null is
        // turned into [].
        auto answer = js.Call("SystemPropertiesModule", c.method, c.args.is_null() ? Json::array() : c.args);
        EXPECT_FALSE(answer.ok()) << c.method;
        // value_or keeps a call that wrongly succeeded from dereferencing an absent error; it
        // shows up as a mismatch named after the method.
        EXPECT_EQ(answer.error.value_or(""), std::string(c.prefix) + ": " + text) << c.method;
    }
}

}  // namespace
}  // namespace QX::AF::ES::SysProp
