// The programmable-key client and the presence checks against the simulator and its sample profile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include "bridge/sdks/corvelglobal/CorvelGlobalHelper.h"
#include "bridge/sdks/hotkey/HotKeyRpcClient.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "testing/TestSupport.h"

#include "tools/ServiceSimulator.h"

namespace {

using Qx::HotKey::RpcClient::RpcClient;
using Qx::HotKey::RpcClient::RpcClientResult;
using Velmo::Platform::ParseJson;
using Velmo::Tools::ServiceSimulator;

const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

class SimulatedKeyServiceTest : public ::testing::Test {
protected:
    void Serve(const Velmo::Platform::Json& profile, std::filesystem::path profileFolder = {}) {
        simulator.emplace(profile, std::move(profileFolder));
        simulator->Start();
    }

    // What the key module does for each operation: a new client, open, one command, close.
    template <class F>
    RpcClientResult Once(F&& command) {
        auto client = RpcClient::GetClientForEndpoint("HotkeyRpcEndpoint");
        EXPECT_EQ(client->OpenConnection(), 0);
        RpcClientResult result = command(*client).get();
        EXPECT_EQ(client->CloseConnection(), 0);
        return result;
    }

    Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;
    std::optional<ServiceSimulator> simulator;
};

TEST_F(SimulatedKeyServiceTest, ReadsAndSavesAConfiguration) {
    Serve(ParseJson(R"({"services": {"HotKeyService": {
        "configs": {"alice": "{\"Keys\":[{\"Id\":1,\"Action\":\"Mute\"}]}"},
        "state": {"Keys": [{"Id": 1, "State": "On"}]}, "sysInfo": "plain text", "userAppInfo": {"$status": 1359}}}})"));
    auto read = Once([](RpcClient& c) { return c.RpcReadPKConfigAsync("alice"); });
    EXPECT_EQ(read.Status, 0);
    EXPECT_EQ(read.Message, "{\"Keys\":[{\"Id\":1,\"Action\":\"Mute\"}]}");

    const std::string changed = "{\"Keys\":[{\"Id\":1,\"Action\":\"Launch\",\"Path\":\"C:\\\\T\\\\\u00e9.exe\"}]}";
    auto saved = Once([&](RpcClient& c) { return c.RpcSavePKConfigAsync("alice", changed); });
    EXPECT_EQ(saved.Status, 0);
    EXPECT_EQ(saved.Message, "true");
    EXPECT_EQ(Once([](RpcClient& c) { return c.RpcReadPKConfigAsync("alice"); }).Message, changed);

    auto unknown = Once([](RpcClient& c) { return c.RpcReadPKConfigAsync("bob"); });
    EXPECT_EQ(unknown.Status, 2) << "no configuration saved and no default";
    EXPECT_FALSE(unknown.Message);

    EXPECT_EQ(Once([](RpcClient& c) { return c.RpcReadPKStateAsync(); }).Message,
              "{\"Keys\":[{\"Id\":1,\"State\":\"On\"}]}");
    EXPECT_EQ(Once([](RpcClient& c) { return c.RpcReadSysInfoAsync(); }).Message, "plain text");
    EXPECT_EQ(Once([](RpcClient& c) { return c.RpcReadUserAppInfoAsync(); }).Status, 1359);
    EXPECT_EQ(Once([](RpcClient& c) { return c.RpcSetUserAppIconPathAsync(std::nullopt); }).Message, "true");
}

TEST_F(SimulatedKeyServiceTest, AnEmptySaveIsRefusedBeforeItReachesTheService) {
    Serve(ParseJson(R"({"services": {"HotKeyService": {}}})"));
    std::size_t before = simulator->Host().Commands().size();
    for (auto [user, config] : {std::pair<const char*, const char*>{"", "{}"}, {"alice", ""}}) {
        auto r = Once([&](RpcClient& c) { return c.RpcSavePKConfigAsync(user, config); });
        EXPECT_EQ(r.Status, -1);
        EXPECT_EQ(r.Message, "false");
    }
    EXPECT_EQ(simulator->Host().Commands().size(), before);
}

TEST_F(SimulatedKeyServiceTest, TheIconsGoIntoTheFolderItIsToldOnlyWhenItIsTheUsersOwnAndNeverThroughALink) {
    Serve(ParseJson(R"({"services": {"HotKeyService": {"icons": {"arena.png": "aWNvbg==", "b.png": "Yg=="}}}})"));
    Velmo::Testing::TempDir dir;
    const auto icons = dir.Path() / "AppIconsCC";
    auto tell = [&](const std::filesystem::path& iconFolder) {
        return Once([&](RpcClient& c) { return c.RpcSetUserAppIconPathAsync(iconFolder.string()); }).Status;
    };
    EXPECT_EQ(tell(icons), 0) << "a missing folder is kept, and nothing is written";
    EXPECT_FALSE(std::filesystem::exists(icons));

    std::filesystem::create_directory(icons);
    std::filesystem::create_symlink(dir.Path() / "outside", icons / "b.png");
    EXPECT_EQ(tell(icons), 0);
    std::ifstream arena(icons / "arena.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(arena), {}), "icon");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "outside")) << "not through the link";

    for (const char* bad : {R"({"../x.png": "aWNvbg=="})", R"({"a.png": "not base64!"})", R"(["a.png"])"})
        EXPECT_THROW(
            ServiceSimulator(ParseJson(std::string(R"({"services": {"HotKeyService": {"icons": )") + bad + "}}}")),
            std::invalid_argument)
            << bad;

    std::filesystem::create_directory(dir.Path() / "real");
    std::filesystem::create_directory_symlink(dir.Path() / "real", dir.Path() / "linked");
    EXPECT_EQ(tell(dir.Path() / "linked"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "real"));
}

TEST_F(SimulatedKeyServiceTest, TheSampleProfileServesTheKeysAndNamesTheCompanionDevices) {
    Serve(ServiceSimulator::ReadProfile(VELMO_SAMPLE_PROFILE),
          std::filesystem::path(VELMO_SAMPLE_PROFILE).parent_path());
    auto read = Once([](RpcClient& c) { return c.RpcReadPKConfigAsync("someone@example.com"); });
    EXPECT_EQ(read.Status, 0) << "the default configuration";
    EXPECT_THAT(read.Message.value_or(""), ::testing::HasSubstr("\"Keys\""));

    Velmo::Testing::EnvVar profile("VELMO_MACHINE_PROFILE", VELMO_SAMPLE_PROFILE);
    using namespace Qx::Bridge::SDKs::CorvelGlobalSdk;
    EXPECT_EQ(CorvelGlobalHelper().GetCorvelInstallState(true).get(),
              CorvelInstallState::CorvelDriverInstalled | CorvelInstallState::CorvelServicesInstalled |
                  CorvelInstallState::QxAnalyticsServiceInstalled);
}

}  // namespace
