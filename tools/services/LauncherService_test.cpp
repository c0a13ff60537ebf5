// The launcher SDK against the simulator's "LauncherService": it records what it is asked to start,
// answers with process ids and starts nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/sdks/launcher/LauncherHelper.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "tools/ServiceSimulator.h"
#include "tools/services/LauncherService.h"

namespace {

using namespace Qx::Bridge::Client::SDKs::LauncherSDK;
using Velmo::Platform::ParseJson;
using Velmo::Tools::ServiceSimulator;
using Velmo::Tools::SimulatedLauncher;

TEST(LauncherSimulator, RecordsStartsAndAnswersWithProcessIds) {
    Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;
    ServiceSimulator simulator(ParseJson(R"({"services":{"LauncherService":{"firstPid":100,"exitCode":3}}})"));
    simulator.Start();
    // Each start is awaited before the next one is sent, which fixes the ids: 100, 101 and 102 in
    // this order.
    auto first = LauncherHelper::CreateProcess("C:\\Tools\\tool.exe", "-q", true, false).get();
    auto waited = LauncherHelper::CreateProcessAsSystem("C:\\Tools\\other.exe", true).get();
    auto downloaded = LauncherHelper::DownloadAndCreateProcess("https://example.com/setup.exe", std::nullopt, false,
                                                               std::nullopt, false)
                          .get();
    EXPECT_EQ(first.RpcClientResult.Status, 0);
    EXPECT_EQ(first.Result.LaunchedPid, 100u);
    EXPECT_EQ(waited.Result.LaunchedPid, 101u);
    EXPECT_EQ(waited.Result.ProcessExitEode, 3u);
    EXPECT_EQ(downloaded.Result.LaunchedPid, 102u);

    EXPECT_TRUE(LauncherHelper::IsProccessRunning(100u).get().Result.IsRunning);
    EXPECT_FALSE(LauncherHelper::IsProccessRunning(101u).get().Result.IsRunning) << "a waited-for process has ended";
    // Process 102 is running too, but it was started from a uri ending in "setup.exe", so only 100
    // matches.
    EXPECT_THAT(LauncherHelper::KillAllProcessesWithName("tool.exe").get().Result.ProcessIds,
                ::testing::ElementsAre(100u));
    EXPECT_FALSE(LauncherHelper::IsProccessRunning(100u).get().Result.IsRunning);
    // 100 was removed by the kill above, so the service answers with its error status, and the SDK
    // turns that into the text checked here.
    auto missing = LauncherHelper::KillProcess(100u).get();
    EXPECT_EQ(missing.GetFriendlyStatusMessage(), "Error origin: Service. Application Error: application not found");

    auto requests = SimulatedLauncher::Of(simulator.Host())->Requests();
    // At least three, not exactly three: the queries and kills above are recorded as well, after
    // the starts.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].Command, 2u);
    // Compares the whole message, so a member that is added, dropped or renamed by the SDK fails
    // here.
    EXPECT_EQ(
        requests[0].Message,
        ParseJson(R"({"path":"C:\\Tools\\tool.exe","elevated":true,"redirectToLocalCache":false,"arguments":"-q"})"));
    EXPECT_EQ(requests[0].Pid, 100u);
    // Command 7 is one of the waiting starts, which is why 101 was never listed as running.
    EXPECT_EQ(requests[1].Command, 7u);
    EXPECT_EQ(requests[2].Message["uri"], "https://example.com/setup.exe");
    // The helper is used through static calls, so no object going out of scope closes its
    // connection; it is closed here while the simulator still exists.
    LauncherHelper::CloseRPCConnection();
}

}  // namespace
