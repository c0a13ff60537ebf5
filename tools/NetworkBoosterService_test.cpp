// The network-booster SDK against the simulated engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/HsaClientException.h"
#include "bridge/sdks/networkbooster/NetworkBoosterHelper.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "tools/ServiceSimulator.h"

namespace {

using namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK;
using JsonObjects::AppList;
using JsonObjects::MultiForceInfo;
using JsonObjects::SetAppRequest;
using JsonObjects::SetMultiForceRequest;
using JsonObjects::TotalBandwidth;
using Qx::Bridge::Client::Exceptions::HsaClientException;
using Velmo::Platform::ParseJson;
using Velmo::Tools::ServiceSimulator;
using H = NetworkBoosterHelper;

const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

constexpr const char* Engine = R"({"services": {"NetworkBoosterService": {
    "rules": [
        {"path": "C:\\Games\\arena.exe", "priority": 3, "send": 1024, "recv": 131072},
        {"path": "C:\\Apps\\sync.exe", "priority": 3, "send": 65536, "recv": 0},
        {"path": "C:\\Windows\\svchost.exe", "shown": false, "send": 10, "recv": 10, "row": 1},
        {"path": "C:\\Apps\\later.exe", "running": false, "row": 1}
    ],
    "adapters": [
        {"type": "Ethernet", "name": "Wired", "ip": "10.0.0.2", "mac": "00-E0-4C-00-00-01", "speed": 2500,
         "state": "Connected", "recv": 300, "send": 200, "engineIndex": 4},
        {"type": "Wi-Fi", "name": "Wireless", "state": "Disconnected", "recv": 2147483647, "send": 1, "engineIndex": 9}
    ],
    "multiForce": {"supportWord": 268435456, "bindings": {"high": 4, "medium": 4, "low": 4}}
}}})";

class SimulatedEngineTest : public ::testing::Test {
protected:
    SimulatedEngineTest() { H::ResetStateForTesting(); }
    ~SimulatedEngineTest() override {
        H::CloseRPCConnection();
        H::ResetStateForTesting();
    }

    void Serve(const char* profile) {
        simulator.emplace(ParseJson(profile));
        simulator->Start();
    }

    static const AppList* Find(const std::vector<AppList>& apps, const std::string& name) {
        for (const auto& a : apps)
            if (a.AppName == name) return &a;
        return nullptr;
    }

    Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;
    std::optional<ServiceSimulator> simulator;
};

TEST_F(SimulatedEngineTest, PrioritiesAndBlocksSetInModeTwoReadBackThroughTheRuleWalk) {
    Serve(Engine);
    EXPECT_THAT(H::GetAppList(2).get(), ::testing::ElementsAre(AppList{})) << "the engine is not started yet";
    ASSERT_EQ(H::Initial().get(), 0);

    auto apps = H::GetAppList(2).get();
    ASSERT_EQ(apps.size(), 2u) << "svchost is not shown, later.exe is not running";
    const AppList* arena = Find(apps, "arena.exe");
    const AppList* sync = Find(apps, "sync.exe");
    ASSERT_TRUE(arena && sync);
    EXPECT_EQ(arena->AppPath, "C:\\Games\\arena.exe");
    EXPECT_EQ(arena->AppUP, 8);
    EXPECT_EQ(arena->AppDW, 1024);
    EXPECT_EQ(arena->AppPri, 3);
    EXPECT_GT(arena->AppOrder, std::int64_t{0xFFFFFFFF}) << "rule handles are 64-bit";

    EXPECT_TRUE(H::SetAppPriority(SetAppRequest{arena->AppOrder, Constants::HighPri}).get());
    EXPECT_TRUE(H::SetAppBlock(SetAppRequest{sync->AppOrder, 1}).get());
    auto after = H::GetAppList(2).get();
    EXPECT_EQ(Find(after, "arena.exe")->AppPri, 1);
    EXPECT_EQ(Find(after, "sync.exe")->AppBlk, 1);
    EXPECT_EQ(Find(after, "sync.exe")->AppUP, 0) << "a blocked rule moves nothing";
    EXPECT_EQ(H::GetBandwidthUsage().get(), (TotalBandwidth{0.01, 1.0, 1.01})) << "only the unblocked rule counts";

    // Mode 0 levels everything; coming back to mode 2 restores what was saved.
    for (const auto& a : H::GetAppList(0).get()) {
        EXPECT_EQ(a.AppPri, 3);
        EXPECT_EQ(a.AppBlk, 0);
    }
    auto restored = H::GetAppList(2).get();
    EXPECT_EQ(Find(restored, "arena.exe")->AppPri, 1);
    EXPECT_EQ(Find(restored, "sync.exe")->AppBlk, 1);

    EXPECT_TRUE(H::SetAppBlock(SetAppRequest{sync->AppOrder, 0}).get());
    EXPECT_EQ(Find(H::GetAppList(2).get(), "sync.exe")->AppBlk, 0);

    try {
        H::SetAppBlock(SetAppRequest{12345, 1}).get();
        ADD_FAILURE();
    } catch (const HsaClientException& e) {
        EXPECT_EQ(e.HResult(), 0x20000005);
        EXPECT_EQ(e.Message(), "invalid input appindex");
    }
    EXPECT_FALSE(H::SetAppPriority(SetAppRequest{arena->AppOrder, 7}).get()) << "not a priority the engine knows";
    EXPECT_EQ(H::UnInitial().get(), 0);
    EXPECT_THAT(H::GetAppList(2).get(), ::testing::ElementsAre(AppList{}));
}

TEST_F(SimulatedEngineTest, ModeOneFollowsTheForegroundProcess) {
    Serve(Engine);
    H::Initial().get();
    H::SetTopProcess("ARENA.EXE").get();
    auto apps = H::GetAppList(1).get();
    EXPECT_EQ(Find(apps, "arena.exe")->AppPri, 1);
    EXPECT_EQ(Find(apps, "sync.exe")->AppPri, 5);
    H::SetAutoHighPriorityProcesses(std::vector<std::string>{"sync.exe"});
    EXPECT_EQ(Find(H::GetAppList(1).get(), "sync.exe")->AppPri, 1);
}

TEST_F(SimulatedEngineTest, ALoopingRuleChainEndsWithTheCatchAllResult) {
    Serve(R"({"services": {"NetworkBoosterService": {"rules": [
        {"path": "C:\\a\\one.exe", "running": false, "next": 1},
        {"path": "C:\\a\\two.exe", "shown": false, "next": 0}
    ], "processes": 10}}})");
    H::Initial().get();
    EXPECT_THAT(H::GetAppList(2).get(), ::testing::ElementsAre(AppList{}));
    EXPECT_THAT(H::GetAppList(0).get(), ::testing::ElementsAre(AppList{}));
}

TEST_F(SimulatedEngineTest, AdaptersAndTheMultiAdapterBinding) {
    Serve(Engine);
    H::Initial().get();
    auto adapters = H::GetAdapterInfo().get();
    ASSERT_EQ(adapters.size(), 2u);
    ASSERT_TRUE(adapters[0] && adapters[1]);
    EXPECT_EQ(adapters[0]->AdaName, "Wired");
    EXPECT_EQ(adapters[0]->AdaIP, "10.0.0.2");
    EXPECT_EQ(adapters[0]->AdaSpeed, 500.0) << "receive plus send";
    EXPECT_EQ(adapters[1]->AdaState, "Disconnected");
    EXPECT_EQ(adapters[1]->AdaSpeed, 2147483648.0);

    EXPECT_EQ(H::GetMultiForceInfo().get(), (MultiForceInfo{0, 0, 0, 0}));
    EXPECT_FALSE(H::GetMultiForceState().get());
    EXPECT_TRUE(H::SetMultiForce(SetMultiForceRequest{1, 1, 0, 1}).get());
    EXPECT_TRUE(H::GetMultiForceState().get());
    EXPECT_EQ(H::GetMultiForceInfo().get(), (MultiForceInfo{0, 1, 0, 1}));
    EXPECT_THROW(H::SetMultiForce(SetMultiForceRequest{0, 2, 0, 0}).get(), std::out_of_range);
    EXPECT_THROW(H::SetMultiForce(SetMultiForceRequest{0, 0, -1, 0}).get(), std::out_of_range);
    EXPECT_TRUE(H::GetMultiForceState().get()) << "a refused request switches nothing";
    EXPECT_TRUE(H::ChkReallocateMem().get());
}

TEST_F(SimulatedEngineTest, WithoutSupportTheReasonComesFromTheSupportWord) {
    Serve(R"({"services": {"NetworkBoosterService": {"multiForce": {"supportWord": "0xC"}}}})");
    H::Initial().get();
    EXPECT_EQ(H::GetMultiForceInfo().get(), (MultiForceInfo{Constants::DF_WIFI_NOTLINK, 0, 0, 0}));
}

TEST_F(SimulatedEngineTest, AnEngineThatCannotStartSaysSo) {
    Serve(R"({"services": {"NetworkBoosterService": {"initial": {"$status": "0x20000003"}}}})");
    try {
        H::Initial().get();
        ADD_FAILURE();
    } catch (const HsaClientException& e) {
        EXPECT_EQ(e.HResult(), 0x20000003);
        EXPECT_EQ(e.Message(), "Realtek SDK init failed");
    }
    EXPECT_EQ(H::GetBandwidthUsage().get(), (TotalBandwidth{0, 0, 0}));
}

TEST(SimulatedEngineProfile, AMisshapenEngineIsRefusedWithItsReason) {
    struct Case {
        const char* data;
        const char* reason;
    } cases[] = {
        {R"([])", "the profile's \"NetworkBoosterService\" is not an object"},
        {R"({"rules": {}})", "the profile's \"NetworkBoosterService\" has \"rules\" that are not an array"},
        {R"({"rules": [{"row": 32}]})",
         "the profile's \"NetworkBoosterService\" has a rule whose \"row\" is not 0 to 31"},
        {R"({"rules": [{"next": 1}]})",
         "the profile's \"NetworkBoosterService\" has a rule whose \"next\" names no rule"},
        {R"({"rules": [{"send": 1e12}]})",
         "the profile's \"NetworkBoosterService\" has a \"send\" that is not a fitting integer"},
        {R"({"multiForce": {"supportWord": "lots"}})",
         "the profile's \"NetworkBoosterService\" has a \"supportWord\" that is not a 32-bit word"},
    };
    for (const auto& c : cases) {
        try {
            ServiceSimulator simulator(
                ParseJson(std::string(R"({"services": {"NetworkBoosterService": )") + c.data + "}}"));
            ADD_FAILURE() << c.data;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
}

}  // namespace
