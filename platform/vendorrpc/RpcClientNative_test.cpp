// The vendor RPC component's client against a ServiceHost over the real client library.
#include "platform/vendorrpc/RpcClientNative.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/json/Json.h"
#include "platform/nativerpc/NativeRpcTestSupport.h"
#include "platform/nativerpc/ServiceHost.h"

namespace Velmo::Platform::VendorRpc {
namespace {

using NativeRpc::ProgressSink;
using NativeRpc::ServiceHost;
using NativeRpc::ServiceReply;
using RpcClient_Native::RpcClient;
using ::testing::ElementsAre;

// Each test gets a fresh host and folder, while the component's clients and its installed flag
// outlive the test. Unique endpoint names and the reset in TearDown keep one test from affecting
// the next.
class VendorRpcClientTest : public ::testing::Test {
protected:
    // Every test uses endpoints of its own: the component keeps its clients, open, for the process.
    static std::u16string Endpoint(const char* name) {
        // The running test's name is the prefix, so the same short name in two tests gives two
        // endpoints, and repeated calls within one test give the same one.
        return Utf8ToUtf16(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + name);
    }
    // Handlers can still be added with On after this has started the host, as the command tests
    // do.
    void Serve(const std::u16string& endpoint, std::string serverInfo = R"({"Version":"2.0"})") {
        host.AddEndpoint(Utf16ToUtf8(endpoint), std::move(serverInfo));
        host.Start();
    }
    // Runs even when a fatal assertion ends the test early, so a flag left at false cannot make
    // later lookups throw.
    void TearDown() override { Component::SetInstalledForTesting(true); }

    NativeRpc::Testing::TempRpcFolder folder;  // before the host: its sockets go first
    ServiceHost host;
};

TEST_F(VendorRpcClientTest, ActivationFailsWhileTheComponentIsNotInstalled) {
    Component::SetInstalledForTesting(false);
    try {
        RpcClient::GetClientForEndpoint(Endpoint("A"));
        FAIL() << "activated";
    } catch (const ClassNotRegisteredError& e) {
        EXPECT_STREQ(e.what(), "Class not registered");
        EXPECT_EQ(e.HResult(), static_cast<std::int32_t>(0x80040154));
    }
    // The refused lookup threw before it reached the map, so the first lookup after this makes the
    // client and the second must return that same pointer.
    Component::SetInstalledForTesting(true);
    auto a = RpcClient::GetClientForEndpoint(Endpoint("A"));
    EXPECT_EQ(RpcClient::GetClientForEndpoint(Endpoint("A")), a);
    EXPECT_NE(RpcClient::GetClientForEndpoint(Endpoint("B")), a);
}

TEST_F(VendorRpcClientTest, OpensOnceWithTheServerInformationAndStatusesAreTheLibrarys) {
    auto client = RpcClient::GetClientForEndpoint(Endpoint("Open"));
    // A marker text shows that a failed open does not write to the output.
    std::u16string info = u"unchanged";
    EXPECT_EQ(client->OpenConnection(128, info), 1722);  // nobody serves it yet
    EXPECT_EQ(info, u"unchanged");
    Serve(Endpoint("Open"));
    EXPECT_EQ(client->OpenConnection(128, info), 0);
    EXPECT_EQ(info, u"{\"Version\":\"2.0\"}");
    EXPECT_EQ(client->OpenConnection(128, info), 0);
    // The refused attempt came before the host was started and the repeated open was answered from
    // the client's stored state, which leaves one open for the host to count.
    EXPECT_EQ(host.Opens().size(), 1u);
    // The size is checked before the open state, so even an open client refuses it.
    EXPECT_EQ(client->OpenConnection(-1, info), 87);
}

TEST_F(VendorRpcClientTest, ACommandHandsOverEachProgressTextBeforeItReturns) {
    Serve(Endpoint("Exec"));
    host.On("Vendor", 7, [](const std::string& message, const ProgressSink& progress) {
        progress("first");
        // The two escaped bytes are the UTF-8 form of U+00E9, which must arrive as one UTF-16
        // unit. The second escape ends at the t because that is no hex digit.
        progress("zweite \xc3\xa9tape");
        return ServiceReply{0, "echo " + message};
    });
    host.On("Vendor", 8, [](const std::string&, const ProgressSink&) { return ServiceReply{0x20000002, "ignored"}; });
    host.On("Vendor", 9, [](const std::string&, const ProgressSink&) { return ServiceReply{0, std::nullopt}; });
    auto client = RpcClient::GetClientForEndpoint(Endpoint("Exec"));
    std::u16string info;
    ASSERT_EQ(client->OpenConnection(128, info), 0);

    std::vector<std::u16string> texts;
    std::optional<std::u16string> reply;
    // An absent text would make value() throw, and ExecuteCommand swallows that, so it would show
    // up as a missing element in texts.
    EXPECT_EQ(
        client->ExecuteCommand(
            u"Vendor", 7, u"hi", [&](const std::optional<std::u16string>& t) { texts.push_back(t.value()); }, reply),
        0);
    EXPECT_THAT(texts, ElementsAre(u"first", u"zweite \u00e9tape"));
    EXPECT_EQ(reply, u"echo hi");
    EXPECT_EQ(client->ExecuteCommand(u"Vendor", 8, u"{}", nullptr, reply), 0x20000002);
    // The variable held "echo hi" before this command, so an empty one proves that the old reply
    // was cleared and the text sent with a nonzero status was dropped.
    EXPECT_EQ(reply, std::nullopt);
    EXPECT_EQ(client->ExecuteCommand(u"Vendor", 9, u"{}", nullptr, reply), 0);
    EXPECT_EQ(reply, std::nullopt);
    // A callback that throws loses its text, not the command.
    EXPECT_EQ(
        client->ExecuteCommand(
            u"Vendor", 7, u"x", [](const std::optional<std::u16string>&) { throw std::runtime_error("no"); }, reply),
        0);
    // The handler reports two texts and the callback throws on both, yet the reply still arrives.
    EXPECT_EQ(reply, u"echo x");
}

TEST_F(VendorRpcClientTest, AClientNotOpenAnswersSixAndAGoneSessionOrServiceIsOpenedAfresh) {
    Serve(Endpoint("Gone"));
    host.On("Vendor", 1, [](const std::string&, const ProgressSink&) { return ServiceReply{0, "ok"}; });
    auto client = RpcClient::GetClientForEndpoint(Endpoint("Gone"));
    std::optional<std::u16string> reply;
    // Without an open session the client passes a null context, and the library's answer comes
    // back unchanged.
    EXPECT_EQ(client->ExecuteCommand(u"Vendor", 1, u"{}", nullptr, reply), 6);
    std::u16string info;
    ASSERT_EQ(client->OpenConnection(128, info), 0);
    host.Restart();  // the session of before is unknown now
    // The client still counts itself as open here. The 6 makes it close, without which the next
    // OpenConnection would return 0 from stored state and never reach the host.
    EXPECT_EQ(client->ExecuteCommand(u"Vendor", 1, u"{}", nullptr, reply), 6);
    ASSERT_EQ(client->OpenConnection(128, info), 0);
    EXPECT_EQ(client->ExecuteCommand(u"Vendor", 1, u"{}", nullptr, reply), 0);
    EXPECT_EQ(reply, u"ok");
    host.Stop();  // nobody serves the endpoint for a while
    // This status closes the client as well, so the open after the host's start makes a new
    // session.
    EXPECT_EQ(client->ExecuteCommand(u"Vendor", 1, u"{}", nullptr, reply), 1722);
    host.Start();
    ASSERT_EQ(client->OpenConnection(128, info), 0);
    EXPECT_EQ(client->ExecuteCommand(u"Vendor", 1, u"{}", nullptr, reply), 0);
    // One open at the beginning, one after the restart and one after the stop.
    EXPECT_EQ(host.Opens().size(), 3u);
}

}  // namespace
}  // namespace Velmo::Platform::VendorRpc
