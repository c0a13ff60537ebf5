// LaunchUwp against a "SystemPropertiesService" that answers every launch request.
#include "modules/systemproperties/SystemPropertiesModuleHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/sdks/systemproperties/SystemPropertiesHelper.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "platform/core/PendingWork.h"

namespace {

using QX::AF::ES::SysProp::SystemPropertiesModuleHelper;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceReply;

// gtest takes ownership of the environment and sets it up before the first test runs, so no test
// here has to establish the package identity itself.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

// Each future is awaited before the next launch starts, which is what lets the test compare the
// recorded commands in call order.
TEST(LaunchUwp, AsksTheSystemPropertiesServiceWithOrWithoutTheParameter) {
    Qx::Bridge::Testing::HostedServices services({"QXSysInfoRpcEndpoint"});
    // Both launch commands get the same reply, so the two are told apart by the recorded number
    // alone: 17 with a parameter, 11 without.
    for (std::uint32_t launch : {11u, 17u})
        services->On("SystemPropertiesService", launch, [](const std::string&, const ProgressSink&) {
            return ServiceReply{0, R"({"result":{"launched":true}})"};
        });
    services->Start();
    SystemPropertiesModuleHelper::StartLaunchUwp("oobe_completed").get();
    // An empty text counts as no parameter: like nullopt it ends as command 11 with "{}", not as
    // 17 with an empty "parameter".
    SystemPropertiesModuleHelper::StartLaunchUwp("").get();
    SystemPropertiesModuleHelper::StartLaunchUwp(std::nullopt).get();
    std::vector<std::tuple<std::string, std::string, std::uint32_t, std::string>> sent;
    for (const auto& c : services->Commands()) sent.emplace_back(c.Endpoint, c.Module, c.Command, c.Message);
    using T = std::tuple<std::string, std::string, std::uint32_t, std::string>;
    EXPECT_THAT(sent, ::testing::ElementsAre(
                          T{"QXSysInfoRpcEndpoint", "SystemPropertiesService", 17, R"({"parameter":"oobe_completed"})"},
                          T{"QXSysInfoRpcEndpoint", "SystemPropertiesService", 11, "{}"},
                          T{"QXSysInfoRpcEndpoint", "SystemPropertiesService", 11, "{}"}));
}

TEST(LaunchUwp, TheRequestIsPendingWorkOfTheProcessUntilItIsAnswered) {
    using Velmo::Platform::PendingWork;
    Qx::Bridge::Testing::HostedServices svc({"QXSysInfoRpcEndpoint"});
    std::promise<void> arrived, answer;
    std::shared_future<void> answered = answer.get_future().share();
    // The handler borrows both promises, which are destroyed before svc, so the request has to be
    // over before the test returns. A second request would throw at set_value, since a promise can
    // be set once.
    svc->On("SystemPropertiesService", 17, [&](const std::string&, const ProgressSink&) {
        arrived.set_value();
        answered.wait();
        return ServiceReply{0, R"({"result":true})"};
    });
    svc->Start();
    SystemPropertiesModuleHelper::LaunchUwp("oobe_completed");
    EXPECT_EQ(PendingWork::Count(), 1u) << "held from the moment LaunchUwp returns";
    // Without this wait the next count could be taken before the service saw the request, and
    // would repeat the previous check.
    arrived.get_future().wait();
    EXPECT_EQ(PendingWork::Count(), 1u) << "held while the service has not answered";
    // Has to come before WaitIdle, because the handler blocks until this value is set.
    answer.set_value();
    EXPECT_TRUE(PendingWork::WaitIdle(std::chrono::hours(1)).empty());
}

TEST(LaunchUwp, AFailureIsOnlyWrittenToTheDiagnosticConsole) {
    Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;  // no service
    ::testing::internal::CaptureStderr();
    // get() would rethrow a stored exception, so this line also shows that a failed connection
    // still completes the future normally.
    SystemPropertiesModuleHelper::StartLaunchUwp("oobe_completed").get();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error in LaunchUwp Unable to connect to Server\n");
}

}  // namespace
