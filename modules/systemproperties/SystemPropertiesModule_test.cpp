// "SystemPropertiesModule" through the bridge against the simulated system-properties service.
#include "modules/systemproperties/SystemPropertiesModule.h"

#include <gtest/gtest.h>

#include "bridge/sdks/systemproperties/SystemPropertiesEnums.h"
#include "testing/HostHarness.h"
#include "tools/services/ServiceTestSupport.h"
#include "tools/services/SystemPropertiesService.h"

namespace QX::AF::ES::SysProp {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceReply;
using Errors = Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums::SystemPropertiesServiceErrors;
using Cmd = Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums::SystemPropertiesServiceCommands;

class SystemPropertiesModuleTest : public ::Velmo::Tools::Services::Testing::SimulatorTest {
protected:
    void SetUp() override {
        Serve("SystemPropertiesService",
              ParseJson(R"({"hasBeenInSMode": true, "registrationState": 99, "installedPackages": ["Pkg_pfn"],
                            "copied": true, "startingPoint": 2, "launched": true})"));
    }
    // Makes the service answer the command with a status and no reply.
    void Refuse(Cmd command, std::int32_t status) {
        simulator->Host().On("SystemPropertiesService", static_cast<std::uint32_t>(command),
                             [status](const std::string&, const ProgressSink&) {
                                 return ServiceReply{status, {}};
                             });
    }
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};

TEST_F(SystemPropertiesModuleTest, RegistersOneFireAndForgetMethodThePromisesAndBothEnumerations) {
    EXPECT_EQ(host.Methods("SystemPropertiesModule"), ParseJson(R"([
        {"name":"closeRPCConnection","kind":"fireAndForget"}, {"name":"getSubscriptions","kind":"promise"},
        {"name":"copyRegistrationSubset","kind":"promise"}, {"name":"skipAutoLaunchFor","kind":"promise"},
        {"name":"getRegistrationState","kind":"promise"}, {"name":"getHasBeenInSMode","kind":"promise"},
        {"name":"isUwpInstalled","kind":"promise"}, {"name":"launchVelmoUwp","kind":"promise"},
        {"name":"launchVelmoUwpIfNeeded","kind":"promise"}])"));
    EXPECT_EQ(host.Constants("SystemPropertiesModule").dump(),
              R"({"RegistrationState_Done":0,"RegistrationState_WillNotDo":1,"RegistrationState_CanBeDone":2,)"
              R"("RegistrationState_Pending":3,"RegistrationState_Unknown":99,"VelmoStartingPointInt32_None":0,)"
              R"("VelmoStartingPointInt32_Main":1,"VelmoStartingPointInt32_Registration":2,)"
              R"("VelmoStartingPointInt32_SoftwareBundle":3})");
}

TEST_F(SystemPropertiesModuleTest, AnswersTheServicesQuestions) {
    EXPECT_EQ(*host.Call("SystemPropertiesModule", "getHasBeenInSMode").result, true);
    EXPECT_EQ(*host.Call("SystemPropertiesModule", "getRegistrationState").result, 99);
    EXPECT_EQ(*host.Call("SystemPropertiesModule", "isUwpInstalled", {"Pkg_pfn"}).result, true);
    EXPECT_EQ(*host.Call("SystemPropertiesModule", "isUwpInstalled", {"Other_pfn"}).result, false);
    EXPECT_EQ(*host.Call("SystemPropertiesModule", "copyRegistrationSubset").result, true);
    EXPECT_TRUE(host.Call("SystemPropertiesModule", "skipAutoLaunchFor", {"Criterion"}).result->is_boolean());
    EXPECT_EQ(*host.Call("SystemPropertiesModule", "launchVelmoUwpIfNeeded").result, 2);
    EXPECT_EQ(*host.Call("SystemPropertiesModule", "getSubscriptions").result,
              Json({{"corvelEvents", "[]"}, {"powerEvents", "[]"}}));
}

TEST_F(SystemPropertiesModuleTest, SubscriptionTextsTheServiceLeavesOutArriveEmpty) {
    simulator->Host().On("SystemPropertiesService", static_cast<std::uint32_t>(Cmd::GetSubscriptions),
                         [](const std::string&, const ProgressSink&) {
                             return ServiceReply{0, R"({"result":{}})"};
                         });
    EXPECT_EQ(host.Call("SystemPropertiesModule", "getSubscriptions").result->dump(),
              R"({"corvelEvents":"","powerEvents":""})");
}

TEST_F(SystemPropertiesModuleTest, LaunchVelmoUwpSendsTheLaunchWithItsParameterEvenWhenEmpty) {
    EXPECT_EQ(*host.Call("SystemPropertiesModule", "launchVelmoUwp", {""}).result, true);
    auto requests = ::Velmo::Tools::SimulatedSystemProperties::Of(simulator->Host())->LaunchRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Command, 17u);
    EXPECT_EQ(requests[0].Parameter, "");
}

TEST_F(SystemPropertiesModuleTest, CloseRpcConnectionIsAnsweredAtOnceAndTheNextCallOpensAgain) {
    EXPECT_EQ(*host.Call("SystemPropertiesModule", "getHasBeenInSMode").result, true);
    EXPECT_EQ(simulator->Host().Opens().size(), 1u);
    EXPECT_TRUE(host.Call("SystemPropertiesModule", "closeRPCConnection").result->is_null());
    EXPECT_EQ(*host.Call("SystemPropertiesModule", "getHasBeenInSMode").result, true);
    EXPECT_EQ(simulator->Host().Opens().size(), 2u);
}

TEST_F(SystemPropertiesModuleTest, AServiceStatusRejectsWithTheMethodsPrefixAndTheTablesText) {
    const std::string text = *Errors::ErrorMessages().at(Errors::InternalError);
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
        Refuse(c.command, Errors::InternalError);
        auto answer = host.Call("SystemPropertiesModule", c.method, c.args.is_null() ? Json::array() : c.args);
        EXPECT_FALSE(answer.ok()) << c.method;
        EXPECT_EQ(answer.error.value_or(""), std::string(c.prefix) + ": " + text) << c.method;
    }
}

}  // namespace
}  // namespace QX::AF::ES::SysProp
