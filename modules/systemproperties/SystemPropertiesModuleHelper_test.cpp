// LaunchUwp against the simulator's "SystemPropertiesService".
#include "modules/systemproperties/SystemPropertiesModuleHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/BridgeTestSupport.h"
#include "bridge/sdks/systemproperties/SystemPropertiesHelper.h"
#include "platform/core/PendingWork.h"
#include "tools/ServiceSimulator.h"
#include "tools/services/SystemPropertiesService.h"

namespace {

using QX::AF::ES::SysProp::SystemPropertiesModuleHelper;
using Velmo::Platform::ParseJson;

const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

TEST(LaunchUwp, AsksTheSystemPropertiesServiceWithOrWithoutTheParameter) {
    Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;
    Velmo::Tools::ServiceSimulator simulator(ParseJson(R"({"services":{"SystemPropertiesService":{}}})"));
    simulator.Start();
    SystemPropertiesModuleHelper::StartLaunchUwp("oobe_completed").get();
    SystemPropertiesModuleHelper::StartLaunchUwp("").get();
    SystemPropertiesModuleHelper::StartLaunchUwp(std::nullopt).get();
    std::vector<std::tuple<std::string, std::string, std::uint32_t, std::string>> sent;
    for (const auto& c : simulator.Host().Commands()) sent.emplace_back(c.Endpoint, c.Module, c.Command, c.Message);
    using T = std::tuple<std::string, std::string, std::uint32_t, std::string>;
    EXPECT_THAT(sent, ::testing::ElementsAre(
                          T{"QXSysInfoRpcEndpoint", "SystemPropertiesService", 17, R"({"parameter":"oobe_completed"})"},
                          T{"QXSysInfoRpcEndpoint", "SystemPropertiesService", 11, "{}"},
                          T{"QXSysInfoRpcEndpoint", "SystemPropertiesService", 11, "{}"}));
    EXPECT_EQ(Velmo::Tools::SimulatedSystemProperties::Of(simulator.Host())->LaunchRequests().size(), 3u);
    Qx::Bridge::Client::SDKs::SystemPropertiesSDK::SystemPropertiesHelper::CloseRPCConnection();
}

TEST(LaunchUwp, TheRequestIsPendingWorkOfTheProcessUntilItIsAnswered) {
    using Velmo::Platform::PendingWork;
    Qx::Bridge::Testing::HostedServices svc({"QXSysInfoRpcEndpoint"});
    std::promise<void> arrived, answer;
    std::shared_future<void> answered = answer.get_future().share();
    svc->On("SystemPropertiesService", 17, [&](const std::string&, const Velmo::Platform::NativeRpc::ProgressSink&) {
        arrived.set_value();
        answered.wait();
        return Velmo::Platform::NativeRpc::ServiceReply{0, R"({"result":true})"};
    });
    svc->Start();
    SystemPropertiesModuleHelper::LaunchUwp("oobe_completed");
    EXPECT_EQ(PendingWork::Count(), 1u) << "held from the moment LaunchUwp returns";
    arrived.get_future().wait();
    EXPECT_EQ(PendingWork::Count(), 1u) << "held while the service has not answered";
    answer.set_value();
    EXPECT_TRUE(PendingWork::WaitIdle(std::chrono::hours(1)).empty());
}

TEST(LaunchUwp, AFailureIsOnlyWrittenToTheDiagnosticConsole) {
    Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;  // no service
    ::testing::internal::CaptureStderr();
    SystemPropertiesModuleHelper::StartLaunchUwp("oobe_completed").get();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error in LaunchUwp Unable to connect to Server\n");
}

}  // namespace
