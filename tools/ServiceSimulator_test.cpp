/*
 * Tests how a profile becomes served endpoints and answers. One test goes the whole way, from
 * profile through a started simulator to the HomeInfoHelper calls and the exceptions they raise;
 * the others look at construction alone or at the status helpers. The helper's connection is
 * static and so shared between tests, which is why the fixture closes it after each one.
 */
#include "tools/ServiceSimulator.h"

#include <gtest/gtest.h>

#include "bridge/HsaClientException.h"
#include "bridge/sdks/homeinfo/HomeInfoHelper.h"
#include "bridge/testing/BridgeTestSupport.h"

namespace {

using namespace Velmo::Tools;
using Qx::Bridge::Client::Exceptions::HsaClientException;
using Qx::Bridge::Client::SDKs::AppHomeInfoSDK::HomeInfoHelper;
using Velmo::Platform::ParseJson;
using Velmo::Platform::NativeRpc::Testing::TempRpcFolder;

// Registered during static initialisation, so that the package identity is set up before the first
// test; a client cannot be made without one. GoogleTest takes ownership of the object.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

class SimulatorTest : public ::testing::Test {
protected:
    // Runs after the test's local simulator is gone but before the folder member is destroyed.
    // Without it the next test could start with a connection to this test's simulator.
    ~SimulatorTest() override { HomeInfoHelper::CloseRPCConnection(); }
    TempRpcFolder folder;
};

TEST_F(SimulatorTest, ServesTheHomeInformationFiguresOfTheProfile) {
    // The profile mixes the accepted forms: the temperature is given as text yet read as the
    // number 48, and one status is hexadecimal text while the other is a plain number, 536870917,
    // which is 0x20000005.
    ServiceSimulator simulator(ParseJson(R"({
        "endpoints": {"QXAppHelperRpcEndpoint": {"serverInfo": {"Version": "1.21.0.0"}}},
        "services": {"HomeInfoService": {"cpuUsage": 23, "cpuTemp": "48", "memoryUsage": 61, "networkSpeed": 37.5,
                                         "hasNvidia": true, "nvidiaGpuUsage": {"$status": "0x20000002"},
                                         "qxWmiCpuTemp": {"$status": 536870917}}}})"));
    // The endpoint is listed in the profile and also brought in by HomeInfoService, but must
    // appear once.
    EXPECT_EQ(simulator.Endpoints(), std::vector<std::string>{"QXAppHelperRpcEndpoint"});
    simulator.Start();
    EXPECT_EQ(HomeInfoHelper::GetCPUUsageAsync().get(), 23);
    EXPECT_EQ(HomeInfoHelper::GetCPUTempAsync().get(), 48);
    EXPECT_EQ(HomeInfoHelper::GetMemoryUsageAsync().get(), 61);
    EXPECT_EQ(HomeInfoHelper::GetNetworkBandwidthAsync().get(), 37.5);
    EXPECT_TRUE(HomeInfoHelper::ChechIfnVidiaAsync().get());
    auto client = Qx::Bridge::Client::RpcClient::GetClientForEndpoint("QXAppHelperRpcEndpoint");
    EXPECT_EQ(client->RpcServerInfo()->ServerVersion->ToString(), "1.21.0.0");

    // The calls are made while the array is built; their failures surface later, from get(), as an
    // HsaClientException carrying the status.
    struct Case {
        std::future<std::int32_t> read;
        std::int32_t status;
        const char* text;
    } cases[] = {
        {HomeInfoHelper::GetnVidiaGPUUsageAsync(), 0x20000002, "internal service error"},
        {HomeInfoHelper::GetQXWMICPUTempAsync(), 0x20000005, "unable to retrieve result"},
        {HomeInfoHelper::GetnVidiaGPUTempAsync(), 0x20000001, "function is not supported"},  // not in the profile
    };
    for (auto& c : cases) {
        try {
            c.read.get();
            // Reached only if the read returned a value, which would mean that the status was lost
            // on the way.
            ADD_FAILURE() << c.text;
        } catch (const HsaClientException& e) {
            EXPECT_EQ(e.HResult(), c.status);
            EXPECT_EQ(e.Message(), c.text);
        }
    }
}

TEST_F(SimulatorTest, EndpointsWithoutServicesAndTheDefaultServerInformation) {
    ServiceSimulator simulator(ParseJson(R"({"endpoints": {"QXNetworkRpcEndpoint": {}},
                                             "services": {"HomeInfoService": {}}})"));
    // Endpoints the profile lists come before those its services add. Both lists are settled by
    // construction, so the test needs no Start.
    EXPECT_EQ(simulator.Endpoints(), (std::vector<std::string>{"QXNetworkRpcEndpoint", "QXAppHelperRpcEndpoint"}));
    EXPECT_EQ(simulator.Modules(), std::vector<std::string>{"HomeInfoService"});
}

TEST_F(SimulatorTest, AProfileThatCannotBeServedIsRefusedWithItsReason) {
    // The cases fail at successive stages: the shape of the profile, the lookup of a service, the
    // adding of an endpoint, and the service's own Install. The message about the bad "$status"
    // must not repeat the text it found there.
    struct Case {
        const char* profile;
        const char* reason;
    } cases[] = {
        {"[]", "the profile is not a JSON object"},
        {R"({"services": []})", "the profile's \"services\" is not an object"},
        {R"({"services": {"NoSuchService": {}}})",
         "the profile names a service the simulator does not have: NoSuchService"},
        {R"({"endpoints": {"../x": {}}})", "the profile names an invalid endpoint: ../x"},
        {R"({"services": {"HomeInfoService": {"cpuUsage": {"$status": "hunter2"}}}})",
         "a \"$status\" of the profile is not a 32-bit status"},
        {R"({"services": {"HomeInfoService": 5}})", "the profile's \"HomeInfoService\" is not an object"},
    };
    for (const auto& c : cases) {
        try {
            ServiceSimulator simulator(ParseJson(c.profile));
            ADD_FAILURE() << c.profile;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
}

TEST(ProfileStatus, NumbersAndHexTextsOnlyInTheirOwnObject) {
    EXPECT_EQ(ProfileStatus(ParseJson(R"({"$status": 1722})")), 1722);
    // Too large for a signed 32-bit number, so it is read as unsigned and keeps its bits.
    EXPECT_EQ(ProfileStatus(ParseJson(R"({"$status": 2684354562})")), static_cast<std::int32_t>(0xA0000002u));
    EXPECT_EQ(ProfileStatus(ParseJson(R"({"$status": -5})")), -5);
    EXPECT_EQ(ProfileStatus(ParseJson(R"({"$status": "0x60000002"})")), 0x60000002);
    // The second member makes this ordinary data, and so does a value that is not an object;
    // neither is an error.
    EXPECT_EQ(ProfileStatus(ParseJson(R"({"$status": 1, "other": 2})")), std::nullopt);
    EXPECT_EQ(ProfileStatus(ParseJson("23")), std::nullopt);
    // A lone "$status" that is neither an integer nor text is refused instead of being passed on
    // as data.
    EXPECT_THROW(ProfileStatus(ParseJson(R"({"$status": 1.5})")), std::invalid_argument);
    EXPECT_EQ(ResultReply(ParseJson("37.5")).Reply, R"({"result":37.5})");
}

TEST(SampleProfile, IsServable) {
    // The profile's own folder is handed over so that data it names by relative path can be found.
    // Building the simulator is the whole check, since unknown services, invalid endpoints and
    // malformed data would throw here.
    ServiceSimulator simulator(ServiceSimulator::ReadProfile(VELMO_SAMPLE_PROFILE),
                               std::filesystem::path(VELMO_SAMPLE_PROFILE).parent_path());
    EXPECT_FALSE(simulator.Modules().empty());
}

}  // namespace
