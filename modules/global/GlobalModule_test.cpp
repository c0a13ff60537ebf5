// "GlobalModule" and its checks against the system-information, application-helper and network services
// on real sockets, and over a substitute proxy.
#include "modules/global/GlobalModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>

#include "bridge/RpcClient.h"
#include "bridge/sdks/registration/RegistrationHelper.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"

namespace QX::AF::ES::Global {
namespace {

using Qx::Bridge::Client::RpcClient;
using ::testing::ElementsAre;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceHost;
using ::Velmo::Platform::NativeRpc::ServiceReply;

const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

constexpr const char* kVersion = R"({"Version":"1.21.0.0"})";
constexpr std::uint32_t ConsentRead = 4;

// The three endpoints, each on a host of its own so that each can be stopped alone; the clients start
// without a server version, as in a fresh process.
class GlobalChecksTest : public ::testing::Test {
protected:
    // The handler and endpoints are set up here, and the hosts start in SetUp, once everything is
    // in place.
    GlobalChecksTest() {
        appHelper.AddEndpoint(std::string(RpcClient::AppHelperEndpoint), kVersion);
        network.AddEndpoint(std::string(RpcClient::NetworkEndpoint), kVersion);
        network.On("RegistrationService", ConsentRead, [](const std::string&, const ProgressSink&) {
            return ServiceReply{0, R"({"result":1})"};
        });
        // The clients outlive a single test. Without this reset, a version remembered from an
        // earlier test would make the first isEnabled true where false is expected.
        for (auto endpoint : {RpcClient::SysInfoEndpoint, RpcClient::AppHelperEndpoint})
            RpcClient::GetClientForEndpoint(endpoint)->SetRpcServerInfo(std::nullopt);
    }
    void SetUp() override {
        sysInfo->Start();
        appHelper.Start();
        network.Start();
    }
    // The destructor's body runs before the members are destroyed, so these connections are closed
    // while the host objects still exist.
    ~GlobalChecksTest() override {
        for (auto endpoint : {RpcClient::AppHelperEndpoint, RpcClient::NetworkEndpoint})
            RpcClient::GetClientForEndpoint(endpoint)->CloseConnection();
    }

    // Declared ahead of the other two hosts, so it is constructed before them and destroyed after
    // them.
    Qx::Bridge::Testing::HostedServices sysInfo{{std::string(RpcClient::SysInfoEndpoint)}, kVersion};  // the folder
    ServiceHost appHelper;
    ServiceHost network;
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

TEST_F(GlobalChecksTest, RegistersTwoPromisesAndTheInstallFlagsAsConstants) {
    EXPECT_EQ(js.Methods("GlobalModule"), ParseJson(R"([{"name":"getCorvelInstallState","kind":"promise"},
        {"name":"isEnabled","kind":"promise"}])"));
    // The values are separate bits, which lets the install state carry several of them in one
    // number.
    EXPECT_EQ(js.Constants("GlobalModule").dump(),
              R"({"CorvelInstallState_None":0,"CorvelInstallState_CorvelDriverInstalled":1,)"
              R"("CorvelInstallState_CorvelServicesInstalled":2,"CorvelInstallState_QxAnalyticsServiceInstalled":4})");
}

TEST_F(GlobalChecksTest, IsEnabledNeedsAServerVersionThatAnEarlierCallBrought) {
    EXPECT_EQ(*js.Call("GlobalModule", "isEnabled").result, false);  // nothing has opened the endpoint yet
    // The version check reads only what the client remembers. It does not open the endpoint
    // itself, so the first isEnabled is false although the service is running.
    EXPECT_TRUE(sysInfo->Opens().empty());
    // Opening the connection once is what brings the version; closing it again shows that an open
    // connection is not needed.
    ASSERT_EQ(RpcClient::GetClientForEndpoint(RpcClient::SysInfoEndpoint)->OpenConnection(), 0);
    RpcClient::GetClientForEndpoint(RpcClient::SysInfoEndpoint)->CloseConnection();  // the version stays
    EXPECT_EQ(*js.Call("GlobalModule", "isEnabled").result, true);
    // The network endpoint's client is closed after every check; the application helper's stays open.
    EXPECT_EQ(network.Opens().size(), 2u);
    // Two isEnabled calls were made, so the network endpoint was opened twice, while the second
    // call reused the application helper's connection.
    EXPECT_EQ(appHelper.Opens().size(), 1u);
}

TEST_F(GlobalChecksTest, AStoppedApplicationHelperIsFalseUntilItIsBack) {
    // The server version is fetched first, so that the application helper is the only reason left
    // for a false result.
    ASSERT_EQ(RpcClient::GetClientForEndpoint(RpcClient::SysInfoEndpoint)->OpenConnection(), 0);
    appHelper.Stop();
    EXPECT_FALSE(LauncherHelperExists());
    EXPECT_EQ(*js.Call("GlobalModule", "isEnabled").result, false);
    appHelper.Start();
    EXPECT_EQ(*js.Call("GlobalModule", "isEnabled").result, true);
    EXPECT_TRUE(LauncherHelperExists());
    // The attempts made while the host was stopped are not counted. After the restart isEnabled
    // opens the connection and the last check reuses it, which makes one.
    EXPECT_EQ(appHelper.Opens().size(), 1u);
}

TEST_F(GlobalChecksTest, TheConsentCheckIsFalseOnlyWhenItsReadFailedAtOnce) {
    // With the host down the read cannot even begin, and this is the failure the check reports.
    network.Stop();
    EXPECT_FALSE(GetMcafeeConsent());
    network.Start();
    // Now the connection works and the service refuses the read with a status, which arrives too
    // late to change the answer.
    network.On("RegistrationService", ConsentRead, [](const std::string&, const ProgressSink&) {
        return ServiceReply{0x20000002, std::nullopt};
    });
    EXPECT_TRUE(GetMcafeeConsent());  // the read's later failure and value are never looked at
}

TEST_F(GlobalChecksTest, AConsentReadStillRunningNeitherDelaysTheCheckNorOutlivesWhatItUses) {
    // The service holds every read until the end of the test.
    struct Held {
        std::promise<void> firstArrived, release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> arrived{0};
    };
    // The handler shares ownership of this state, so a handler still running late cannot be left
    // with destroyed promises.
    auto held = std::make_shared<Held>();
    network.On("RegistrationService", ConsentRead, [held](const std::string&, const ProgressSink&) {
        // Only the first arrival may set the promise, since a second set_value would throw; the
        // later reads of this test come through here too.
        if (held->arrived++ == 0) held->firstArrived.set_value();
        held->released.wait();
        return ServiceReply{0, R"({"result":1})"};
    });
    // A read the service is holding outlives its helper, and dropping it does not wait for it.
    auto dropped = std::async(std::launch::async, [held] {
        // Both the helper and the read are destroyed when this lambda returns, so `dropped`
        // becomes ready only if neither destructor waits for the service.
        Qx::Bridge::Client::SDKs::RegistrationSDK::RegistrationHelper helper;
        auto read = helper.GetMcAfeeConsentFromOobeFile();
        held->firstArrived.get_future().wait();
    });
    if (dropped.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // The release has to come before FAIL, which returns from the test: the destructor of
        // `dropped` waits for its thread, and that thread would be waiting for the service.
        held->release.set_value();
        FAIL() << "dropping the read waited for it";
    }
    // The checks close the connection under reads they started; none waits for its read.
    ASSERT_EQ(RpcClient::GetClientForEndpoint(RpcClient::SysInfoEndpoint)->OpenConnection(), 0);
    // No read is answered during these calls, so a check that waited for its own would run into
    // the five-second limit.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*js.Call("GlobalModule", "isEnabled", Json::array(), std::chrono::seconds(5)).result, true);
    // Lets the handlers that are still blocked return before the fixture is taken down.
    held->release.set_value();
}

TEST(GlobalModuleDevices, InstallFlagsComeFromTheCachedDeviceListUntilARefresh) {
    ::Velmo::Testing::TempDir dir;
    auto profile = dir.Path() / "machine.json";
    // The stream is a temporary that closes at the end of the statement, so the new list is
    // complete on disk before the next call reads it.
    auto write = [&](const char* devices) { std::ofstream(profile) << R"({"devices":)" << devices << "}"; };
    ::Velmo::Testing::EnvVar variable("VELMO_MACHINE_PROFILE", profile.string());
    write(R"([{"id":"ACPI\\QXIC000C\\0"},{"id":"SWD\\DRIVERENUM\\{x}#CorvelSoftware&1"},
              {"id":"SWD\\DRIVERENUM\\{y}#QXAnalyticsSoftware&2"},{"id":"PCI\\VEN_1AF4"}])");
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
    // The first entry alone gives 1, as the refresh below shows; the others bring in 2 and 4, and
    // 1 + 2 + 4 is 7.
    EXPECT_EQ(*js.Call("GlobalModule", "getCorvelInstallState", {false}).result, 7);
    write(R"([{"id":"ACPI\\QXIC000C\\0"}])");
    EXPECT_EQ(*js.Call("GlobalModule", "getCorvelInstallState", {false}).result, 7);  // not enumerated again
    EXPECT_EQ(*js.Call("GlobalModule", "getCorvelInstallState", {true}).result, 1);
    // This makes "devices" an object where a list is expected, so the refresh fails and the
    // promise rejects.
    write("{}");
    EXPECT_THAT(*js.Call("GlobalModule", "getCorvelInstallState", {true}).error,
                ::testing::StartsWith("GlobalModule.GetCorvelInstallState error: "));
    // The failed refresh left the cache as it was: the answer is still the 1 of the last good one.
    EXPECT_EQ(*js.Call("GlobalModule", "getCorvelInstallState", {false}).result, 1);
}

// Answers the reachability checks from fields, recording their order and whether they ran on the
// JavaScript thread.
class RecordingChecks : public IGlobalModule {
public:
    // Returns false until the test replaces it, so a check made before then counts as being on the
    // wrong thread.
    std::function<bool()> onJsThread = [] { return false; };
    bool serverVersion = true, consent = true, launcher = true;
    bool consentThrows = false;

    CorvelInstallState GetCorvel(bool, CorvelGlobalHelper&) override { return CorvelInstallState::None; }
    bool GetMcafeeConsent() override {
        Note("GetMcafeeConsent");
        // The call is noted before the throw, so a check that raised still shows up in the
        // recorded order.
        if (consentThrows) throw std::runtime_error("cannot load the client library");
        return consent;
    }
    // The comma operator notes the call first and then returns the field.
    bool ServerVersionExists() override { return Note("ServerVersionExists"), serverVersion; }
    bool LauncherHelperExists() override { return Note("LauncherHelperExists"), launcher; }

    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        // Taking the list also empties it, so each expectation sees only the calls made since the
        // previous one.
        return std::exchange(calls_, {});
    }
    bool AllOnJsThread() const { return allOnJsThread_; }

private:
    void Note(std::string call) {
        // The checks are noted on the JavaScript thread and collected on the test's thread, so
        // both sides take the lock.
        std::lock_guard lock(mutex_);
        // Once false, the flag stays false, so one look at the end covers each call of the test.
        allOnJsThread_ = allOnJsThread_ && onJsThread();
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
    bool allOnJsThread_ = true;
};

TEST(GlobalModuleWithASubstitute, IsEnabledMakesAllThreeChecksInOrderUnlessOneRaises) {
    auto checks = std::make_shared<RecordingChecks>();
    ::Velmo::Testing::HostHarness js{{AppFramework::Common::ProviderOf<GlobalModule>(
        "P", [checks] { return std::make_shared<GlobalModule>(checks); })}};
    // This can be set only after the harness exists, because it asks the harness's own dispatcher.
    checks->onJsThread = [&js] { return js.Instance().JSDispatcher().HasThreadAccess(); };
    EXPECT_EQ(*js.Call("GlobalModule", "isEnabled").result, true);
    EXPECT_THAT(checks->Calls(), ElementsAre("ServerVersionExists", "GetMcafeeConsent", "LauncherHelperExists"));
    // The first check now fails, yet the same three calls are expected, which rules out stopping
    // at the first false.
    checks->serverVersion = false;
    EXPECT_EQ(*js.Call("GlobalModule", "isEnabled").result, false);
    EXPECT_THAT(checks->Calls(), ElementsAre("ServerVersionExists", "GetMcafeeConsent", "LauncherHelperExists"));
    checks->consentThrows = true;
    EXPECT_EQ(*js.Call("GlobalModule", "isEnabled").error,
              "GlobalModule.isEnabled error: cannot load the client library");
    // An exception does end the sequence: the launcher check is not reached, and the promise
    // rejects with the exception's text after the prefix.
    EXPECT_THAT(checks->Calls(), ElementsAre("ServerVersionExists", "GetMcafeeConsent"));
    EXPECT_TRUE(checks->AllOnJsThread());
}

}  // namespace
}  // namespace QX::AF::ES::Global
