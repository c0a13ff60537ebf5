/*
 * Runs the event sources against a TraceSession: a test enables a provider by name, writes through
 * the shared source that Log() returns, and compares what the session captured. Two further tests
 * compare addresses instead of events, so they rest on Log() giving the same object on every call.
 * The last test swaps the process-wide package identity, which is also the default client id in
 * the events, and must put it back for whatever runs after it.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "bridge/CurrentPackage.h"
#include "bridge/HsaEventSource.h"
#include "bridge/RpcClient.h"
#include "bridge/testing/BridgeTestSupport.h"

namespace {

using namespace Qx::Bridge::Logging;
using Qx::Bridge::Client::RpcClient;
using Velmo::Platform::Etw::Level;
using Velmo::Platform::Etw::TraceSession;

// Every test binary of the bridge runs with a package identity.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

TEST(HsaEventSource, EventsCarryTheMessageAndThePackageFamilyName) {
    TraceSession session;
    session.EnableProvider("Qx-Bridge-Network");
    auto& log = NetworkEventSource::Log();
    log.Info("i");
    log.Warn("w");
    log.Error("e");
    // The second argument replaces the package family name as clientId; the event keeps id 3 and
    // the name "Error".
    log.Error("explicit", "Other_id");
    auto events = session.EventsOf("Qx-Bridge-Network");
    // This has to be an ASSERT: the loop below indexes expected[] up to events.size(), so a fifth
    // event would read past the table.
    ASSERT_EQ(events.size(), 4u);
    struct Expected {
        int id;
        Level level;
        const char* name;
        const char* message;
        std::string clientId;
    } expected[] = {{1, Level::Informational, "Info", "i", Qx::Bridge::Testing::TestPackageFamilyName()},
                    {2, Level::Warning, "Warn", "w", Qx::Bridge::Testing::TestPackageFamilyName()},
                    {3, Level::Error, "Error", "e", Qx::Bridge::Testing::TestPackageFamilyName()},
                    {3, Level::Error, "Error", "explicit", "Other_id"}};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].id, expected[i].id);
        EXPECT_EQ(events[i].level, expected[i].level);
        EXPECT_EQ(events[i].name, expected[i].name);
        EXPECT_EQ(events[i].payload.dump(),
                  Velmo::Platform::Json({{"message", expected[i].message}, {"clientId", expected[i].clientId}}).dump());
    }
    EXPECT_EQ(events[0].providerGuid, "b78025f1-4c71-4845-a773-ec9ba1dd3674");
}

TEST(HsaEventSource, NothingIsWrittenWhileNoSessionListens) {
    TraceSession session;  // listens to another provider only
    // The two writes are silent for different reasons: Tarn is enabled, but Info is more verbose
    // than Error, while Diagnostics is not enabled in this session at all.
    session.EnableProvider("Qx-Bridge-Tarn", Level::Error);
    TarnEventSource::Log().Info("not at this level");
    DiagnosticsEventSource::Log().Error("nobody listens");
    EXPECT_TRUE(session.Events().empty());
}

TEST(HsaEventSource, ThreadsAskingAtOnceGetOneInstance) {
    std::vector<std::future<SystemInformationEventSource*>> seen;
    // std::launch::async puts each call on its own thread. The default policy may defer the
    // lambdas until get(), which would run them one after another here and test no race.
    for (int i = 0; i < 8; ++i)
        seen.push_back(std::async(std::launch::async, [] { return &SystemInformationEventSource::Log(); }));
    // A future gives its value only once, so the first pointer is kept and the loop starts at 1.
    auto* first = seen[0].get();
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].get(), first);
}

TEST(HsaEventSource, EndpointMapGivesEachFamilyItsSourceAndSystemInformationOtherwise) {
    EXPECT_EQ(&RpcClient::LoggerForEndpoint("QXSysInfoRpcEndpoint"), &SystemInformationEventSource::Log());
    EXPECT_EQ(&RpcClient::LoggerForEndpoint("QXAppHelperRpcEndpoint"), &ApplicationHelperEventSource::Log());
    EXPECT_EQ(&RpcClient::LoggerForEndpoint("QXNetworkRpcEndpoint"), &NetworkEventSource::Log());
    EXPECT_EQ(&RpcClient::LoggerForEndpoint("QXTarnRpcEndpoint"), &TarnEventSource::Log());
    EXPECT_EQ(&RpcClient::LoggerForEndpoint("QXDiagnosticsRpcEndpoint"), &DiagnosticsEventSource::Log());
    EXPECT_EQ(&RpcClient::LoggerForEndpoint("QXBraskRpcEndpoint"), &BraskEventSource::Log());
    EXPECT_EQ(&RpcClient::LoggerForEndpoint("QXAnalyticsRpcEndpoint"), &SystemInformationEventSource::Log());
    EXPECT_EQ(&RpcClient::LoggerForEndpoint("qxsysinforpcendpoint"), &SystemInformationEventSource::Log());
    // This line shows that names match by exact case: a match ignoring case would give the network
    // source here, whereas the lower-case name above ends at the same source either way.
    EXPECT_EQ(&RpcClient::LoggerForEndpoint("qxnetworkrpcendpoint"), &SystemInformationEventSource::Log());
}

}  // namespace

namespace {

TEST(CurrentPackage, IsThePlatformsPackageIdentity) {
    using Velmo::Platform::WinRT::Package;
    EXPECT_EQ(Qx::Bridge::CurrentPackageFamilyName(), Qx::Bridge::Testing::TestPackageFamilyName());
    // Only EXPECT checks stand between here and the restore below; a failing ASSERT would return
    // early and leave later tests without an identity.
    Package::SetCurrentForTesting(std::nullopt);
    // The same process got a name two lines earlier, so the identity is read on each call and not
    // cached.
    EXPECT_EQ(Qx::Bridge::CurrentPackageFamilyName(), std::nullopt);
    EXPECT_THROW(RpcClient("QXNoIdentityEndpoint"), std::runtime_error);
    Package::SetCurrentForTesting(Qx::Bridge::Testing::TestPackage());
}

}  // namespace
