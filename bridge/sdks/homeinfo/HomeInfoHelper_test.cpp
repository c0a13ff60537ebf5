/*
 * Reads the home page figures from a hosted test service and checks what is sent, what comes back
 * and how failures surface. A test registers answers on svc by command number, starts the service
 * and then reads through HomeInfoHelper. A started service with no answer for a command reports it
 * as not supported, and a service that was not started gives a connection error. Both failures
 * come out of the future's get() as HsaClientException, so the tests catch there and not around
 * the call.
 */
#include "bridge/sdks/homeinfo/HomeInfoHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/HsaClientException.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "platform/core/ThreadPool.h"

namespace {

using namespace Qx::Bridge::Client::SDKs::AppHomeInfoSDK;
using Qx::Bridge::Client::Exceptions::HsaClientException;
using Qx::Bridge::Testing::HostedServices;
using Qx::Bridge::Testing::LinesOf;
using Qx::Bridge::Testing::LogLine;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceReply;

const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

// Gives the status the signed type that HResult() is compared with. The values used here are below
// 0x80000000, so the number itself does not change.
constexpr std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }

class HomeInfoTest : public ::testing::Test {
protected:
    // A reply of std::nullopt sends the status with no text at all, which is how the failure cases
    // answer.
    void Answer(HomeInfoCommands command, std::int32_t status, std::optional<std::string> reply) {
        svc->On("HomeInfoService", static_cast<std::uint32_t>(command), [=](const std::string&, const ProgressSink&) {
            return ServiceReply{status, reply};
        });
    }
    // The value is pasted in as raw JSON, so a string must bring its own quotes: "\"48\"" becomes
    // {"result":"48"}.
    void Result(HomeInfoCommands command, const std::string& value) {
        Answer(command, 0, "{\"result\":" + value + "}");
    }

    HostedServices svc{{"QXAppHelperRpcEndpoint"}};
};

TEST_F(HomeInfoTest, EveryFigureIsOneCommandWithAnEmptyMessage) {
    Result(HomeInfoCommands::GetCpuUsage, "23");
    // A number sent as a JSON string must still read as the integer 48.
    Result(HomeInfoCommands::GetCpuTemp, "\"48\"");
    Result(HomeInfoCommands::GetMemoryUsage, "61");
    Result(HomeInfoCommands::GetNetworkSpeed, "37.5");
    Result(HomeInfoCommands::CheckIfnVidia, "true");
    Result(HomeInfoCommands::GetNVGPUUsage, "12");
    Result(HomeInfoCommands::GetNVGPUTemp, "40");
    Result(HomeInfoCommands::GetQXWMICpuTemp, "47");
    svc->Start();

    EXPECT_EQ(HomeInfoHelper::GetCPUUsageAsync().get(), 23);
    EXPECT_EQ(HomeInfoHelper::GetCPUTempAsync().get(), 48);
    EXPECT_EQ(HomeInfoHelper::GetMemoryUsageAsync().get(), 61);
    EXPECT_EQ(HomeInfoHelper::GetNetworkBandwidthAsync().get(), 37.5);
    EXPECT_EQ(HomeInfoHelper::ChechIfnVidiaAsync().get(), true);
    EXPECT_EQ(HomeInfoHelper::GetnVidiaGPUUsageAsync().get(), 12);
    EXPECT_EQ(HomeInfoHelper::GetnVidiaGPUTempAsync().get(), 40);
    EXPECT_EQ(HomeInfoHelper::GetQXWMICPUTempAsync().get(), 47);

    auto commands = svc->Commands();
    ASSERT_EQ(commands.size(), 8u);
    std::vector<std::uint32_t> ids;
    for (const auto& c : commands) {
        EXPECT_EQ(c.Endpoint, "QXAppHelperRpcEndpoint");
        EXPECT_EQ(c.Module, "HomeInfoService");
        EXPECT_EQ(c.Message, "") << "never \"{}\"";
        ids.push_back(c.Command);
    }
    // The ids are compared in the order of the reads above. Each get() finishes before the next
    // read starts, so that order is fixed.
    EXPECT_THAT(ids, ::testing::ElementsAre(0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17));
}

TEST_F(HomeInfoTest, ServiceStatusesBecomeTheTablesTextsLoggedOnTheSystemInformationSource) {
    // The providers are enabled before the first command, so that the lines of the connection's
    // opening are captured too.
    Velmo::Platform::Etw::TraceSession session;
    session.EnableProvider("Qx-Bridge-SystemInformation");
    session.EnableProvider("Qx-Bridge-ApplicationHelper");
    Answer(HomeInfoCommands::GetMemoryUsage, HomeInfoServiceErrors::ResultEmpty, std::nullopt);
    Answer(HomeInfoCommands::GetCpuTemp, HomeInfoServiceErrors::ResultBadFormat, std::nullopt);
    svc->Start();
    // Filling the array starts all three reads before the first get(), so they may overlap.
    struct Case {
        std::future<std::int32_t> read;
        std::int32_t status;
        std::string text;
    } cases[] = {
        {HomeInfoHelper::GetMemoryUsageAsync(), S(0x20000003), "result message is empty"},
        {HomeInfoHelper::GetCPUTempAsync(), S(0x20000005), "unable to retrieve result"},
        {HomeInfoHelper::GetCPUUsageAsync(), S(0x20000001), "function is not supported"},  // the host lacks it
    };
    for (auto& c : cases) {
        try {
            c.read.get();
            // Reached only if get() returned a value; the text tells which case did not throw.
            ADD_FAILURE() << c.text;
        } catch (const HsaClientException& e) {
            EXPECT_EQ(e.HResult(), c.status);
            EXPECT_EQ(e.Message(), c.text);
        }
    }
    // Unordered because overlapping reads may log in any sequence. The match covers the whole
    // list, so an extra line on this source fails the test as well.
    EXPECT_THAT(LinesOf(session, "Qx-Bridge-SystemInformation"),
                ::testing::UnorderedElementsAre(
                    LogLine{"Warn", "UtilHelper.RunCustomCapabilityCommandAsync - result message is empty"},
                    LogLine{"Warn", "UtilHelper.RunCustomCapabilityCommandAsync - unable to retrieve result"},
                    LogLine{"Warn", "UtilHelper.RunCustomCapabilityCommandAsync - function is not supported"}));
    // The client itself logs on its endpoint's source.
    EXPECT_THAT(LinesOf(session, "Qx-Bridge-ApplicationHelper"),
                ::testing::Contains(LogLine{"Info", "RpcClient.OpenRpcConnection returning with status 0"}));
}

TEST_F(HomeInfoTest, ClosingTheConnectionMakesTheNextReadOpenAgain) {
    Result(HomeInfoCommands::CheckIfnVidia, "false");
    svc->Start();
    EXPECT_FALSE(HomeInfoHelper::ChechIfnVidiaAsync().get());
    HomeInfoHelper::CloseRPCConnection();
    EXPECT_FALSE(HomeInfoHelper::ChechIfnVidiaAsync().get());
    EXPECT_EQ(svc->Opens().size(), 2u);
}

// Nothing is started here. The future is ready with zero wait, yet the call itself does not throw:
// error 1722 (RPC server unavailable) is stored and rethrown by get().
TEST_F(HomeInfoTest, WithoutAServiceTheReadFailsBeforeItReturns) {
    auto read = HomeInfoHelper::GetNetworkBandwidthAsync();
    EXPECT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    try {
        read.get();
        ADD_FAILURE();
    } catch (const HsaClientException& e) {
        EXPECT_EQ(e.HResult(), 1722);
        EXPECT_EQ(e.Message(), "Unable to connect to Server");
    }
}

// Run() blocks its own thread and returns the plain value, so pool work can use it without waiting
// on a second future. The + leaves open which read goes first; 61 + 23 gives 84 either way.
TEST_F(HomeInfoTest, SynchronousCoresRunInSequenceFromPoolWork) {
    Result(HomeInfoCommands::GetMemoryUsage, "61");
    Result(HomeInfoCommands::GetCpuUsage, "23");
    svc->Start();
    auto sum = Velmo::Platform::ThreadPool::Default().Run(
        [] { return HomeInfoHelper::GetMemoryUsageAsync.Run() + HomeInfoHelper::GetCPUUsageAsync.Run(); });
    EXPECT_EQ(sum.get(), 84);
}

}  // namespace
