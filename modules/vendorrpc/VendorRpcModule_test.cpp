// "VendorRpcModule" through the bridge and the vendor RPC component against a ServiceHost over the real
// client library, and its layers over substitutes.
#include "modules/vendorrpc/VendorRpcModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/nativerpc/NativeRpcTestSupport.h"
#include "platform/nativerpc/ServiceHost.h"
#include "testing/HostHarness.h"

namespace QX::AppFramework::VendorRpc {
namespace {

using ::testing::ElementsAre;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceHost;
using ::Velmo::Platform::NativeRpc::ServiceReply;
using ::Velmo::Platform::VendorRpc::Component;

// A vendor service on an endpoint of the test's own (the component keeps its clients, open, for the process).
class VendorRpcModuleTest : public ::testing::Test {
protected:
    // Scripts three behaviours before the host starts: command 1 reports progress twice and echoes
    // its message, 2 succeeds with an empty reply, and 3 fails with a text attached.
    VendorRpcModuleTest() {
        host.AddEndpoint(endpoint, R"({"Version":"3.1"})");
        host.On("VendorService", 1, [](const std::string& message, const ProgressSink& progress) {
            progress("25%");
            progress("100%");
            return ServiceReply{0, "done: " + message};
        });
        host.On("VendorService", 2, [](const std::string&, const ProgressSink&) { return ServiceReply{0, {}}; });
        host.On("VendorService", 3, [](const std::string&, const ProgressSink&) {
            // 0x20000002 is 536870914 in decimal, the "errorCode" a test below expects. The text
            // is there to show that a reply sent with a non-zero status does not reach the caller.
            return ServiceReply{0x20000002, "not delivered"};
        });
        host.Start();
    }
    // The installed flag belongs to the process, not to the fixture, so it is restored here even
    // when a test returns early.
    ~VendorRpcModuleTest() override { Component::SetInstalledForTesting(true); }
    // Folds both outcomes into one value, the result object on success or the rejection text as a
    // JSON string, so a test can compare either with a single expectation.
    Json Execute(const std::string& to, std::uint32_t command, const char* message = "{}") {
        auto answer = js.Call("VendorRpcModule", "executeCommand", {to, "VendorService", command, message});
        return answer.ok() ? *answer.result : Json(*answer.error);
    }

    // Takes the running test's name, as in "RegistersOnePromiseMethodAndNoConstantsVendor". A
    // client left open by one test is therefore not picked up by the next, which would upset the
    // count of opens.
    const std::string endpoint =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "Vendor";

    ::Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;  // before the host: its sockets go first
    ServiceHost host;
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

TEST_F(VendorRpcModuleTest, RegistersOnePromiseMethodAndNoConstants) {
    EXPECT_EQ(MakeReactPackageProvider()->ClassName(), "QX.AppFramework.VendorRpc.ReactPackageProvider");
    // The event "progressCallback" is not a method and must not appear in this list.
    EXPECT_EQ(js.Methods("VendorRpcModule"), ParseJson(R"([{"name":"executeCommand","kind":"promise"}])"));
    EXPECT_EQ(js.Constants("VendorRpcModule"), Json::object());
}

TEST_F(VendorRpcModuleTest, ResolvesTheStatusAndReplyAndOnlyTheStatusWhenTheOpenFails) {
    // The open itself fails, so there is no "response" key at all, unlike the later cases where
    // the key is present but empty.
    EXPECT_EQ(Execute("NoSuchEndpoint", 1).dump(), R"({"errorCode":1722})");
    EXPECT_EQ(Execute(endpoint, 1, "hi").dump(), R"({"errorCode":0,"response":"done: hi"})");
    EXPECT_EQ(Execute(endpoint, 2).dump(), R"({"errorCode":0,"response":""})");
    EXPECT_EQ(Execute(endpoint, 3).dump(), R"({"errorCode":536870914,"response":""})");
    // Opened before every command, never closed: the component's open of an open client sends nothing.
    EXPECT_EQ(host.Opens().size(), 1u);
    // Four calls were made but three commands arrived: the one to the unknown endpoint ended at
    // its open.
    EXPECT_EQ(host.Commands().size(), 3u);
}

TEST_F(VendorRpcModuleTest, EachProgressTextIsAnEventWithOneStringBeforeTheAnswer) {
    EXPECT_EQ(Execute(endpoint, 1).dump(), R"({"errorCode":0,"response":"done: {}"})");
    // Read after the answer without waiting, which works because the events are queued ahead of
    // it.
    auto events = js.Events();
    // Asserted because the lines below index both events.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "progressCallback");
    EXPECT_EQ(events[0].args, Json::array({"25%"}));
    EXPECT_EQ(events[1].args, Json::array({"100%"}));
    auto lines = js.Lines();
    // The last three lines are the two events and the answer. Counting from the end leaves out
    // whatever was exchanged while the module loaded, and the assertion keeps the subtraction from
    // going below zero.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[lines.size() - 3].find("25%"), std::string::npos);
    EXPECT_NE(lines[lines.size() - 2].find("100%"), std::string::npos);
    EXPECT_NE(lines.back().find("done"), std::string::npos);
}

TEST_F(VendorRpcModuleTest, AComponentThatCannotBeActivatedRejects) {
    Component::SetInstalledForTesting(false);
    EXPECT_EQ(Execute(endpoint, 1), "VendorRpcModule.ExecuteCommand error: Class not registered");
    Component::SetInstalledForTesting(true);
    // The same endpoint works once the component is back, so the failed activation left nothing
    // behind.
    EXPECT_EQ(Execute(endpoint, 2).dump(), R"({"errorCode":0,"response":""})");
    // -1 does not fit the unsigned command, so the argument check rejects the call before the
    // module runs. Arguments count from 0: the endpoint is 0, the service 1, the command 2.
    EXPECT_EQ(js.Call("VendorRpcModule", "executeCommand", {endpoint, "VendorService", -1, "{}"}).error,
              "VendorRpcModule.ExecuteCommand error: Argument 2 must be a non-negative whole number in range.");
}

TEST_F(VendorRpcModuleTest, AProgressTextThatCannotBeSentIsDroppedWithOneLineAndTheCommandGoesOn) {
    // Used directly, without the bridge, so that the test can supply a callback that throws.
    RpcClientWrapper wrapper;
    auto client = wrapper.GetClientForEndpoint(endpoint);
    std::string info;
    // Asserted because the command below needs an open client.
    ASSERT_EQ(wrapper.OpenConnection(client, 128, info), 0);
    EXPECT_EQ(info, R"({"Version":"3.1"})");
    std::vector<Json> sent;
    std::optional<std::string> reply;
    ::testing::internal::CaptureStderr();
    std::int32_t status = wrapper.ExecuteCommand(
        client, "VendorService", 1, "x",
        [&sent](const Json& value) {
            // Throws for the first text only; the arrival of "100%" then proves that one failure
            // does not stop later texts.
            if (value == "25%") throw std::runtime_error("emitter gone");
            sent.push_back(value);
        },
        reply);
    // Compared exactly: one line for the one lost text, and nothing for the delivered one.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VendorRpc progress text dropped: emitter gone\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reply, "done: x");
    EXPECT_THAT(sent, ElementsAre("100%"));
}

// Records the open and whether a command was sent; the open answers `openStatus`.
class ScriptedClient : public IRpcClientWrapper {
public:
    std::int32_t openStatus = 0;
    std::vector<std::string> calls;
    ComponentClient GetClientForEndpoint(const std::string& endpoint) override {
        calls.push_back("client " + endpoint);
        // A null client is enough, since VendorRpcWrapper passes it on without looking inside and
        // this class ignores it.
        return nullptr;
    }
    std::int32_t OpenConnection(const ComponentClient&, std::int64_t size, std::string&) override {
        calls.push_back("open " + std::to_string(size));
        return openStatus;
    }
    std::int32_t ExecuteCommand(const ComponentClient&, const std::string& provider, std::uint32_t command,
                                const std::string& message, const ProgressCallback& callback,
                                std::optional<std::string>& result) override {
        calls.push_back("execute " + provider + " " + std::to_string(command) + " " + message);
        // Calls back without checking for an empty function, so a test may pass nullptr only when
        // the open fails and this point is not reached.
        callback(Json("halfway"));
        result = "reply";
        // Neither 0 nor the open's status, so the result shows whose status was reported, and that
        // the reply is kept beside a non-zero one.
        return 5;
    }
};

TEST(VendorRpcWrapper, OpensWithRoomFor128BeforeEachCommandAndSendsNothingWhenTheOpenFails) {
    auto client = std::make_shared<ScriptedClient>();
    VendorRpcWrapper wrapper(client);
    std::vector<Json> progress;
    EXPECT_EQ(wrapper.ExecuteCommand("E", "S", 4, "m", [&](const Json& v) { progress.push_back(v); }).dump(),
              R"({"errorCode":5,"response":"reply"})");
    client->openStatus = 1722;
    EXPECT_EQ(wrapper.ExecuteCommand("E", "S", 4, "m", nullptr).dump(), R"({"errorCode":1722})");
    // The second run stops after "open 128", with no "execute" entry. The client is also looked up
    // again for each command rather than remembered from the first.
    EXPECT_THAT(client->calls, ElementsAre("client E", "open 128", "execute S 4 m", "client E", "open 128"));
    EXPECT_THAT(progress, ElementsAre("halfway"));
}

// Stands in for the whole proxy: with an answer it returns that value, a JSON null included, and
// without one it throws.
class AnswersWith : public IVendorRpc {
public:
    explicit AnswersWith(std::optional<Json> answer) : answer_(std::move(answer)) {}
    Json ExecuteCommand(const std::string&, const std::string&, std::uint32_t, const std::string&,
                        ProgressCallback) override {
        if (!answer_) throw std::runtime_error("proxy failed");
        return *answer_;
    }

private:
    std::optional<Json> answer_;
};

TEST(VendorRpcModuleWithASubstitute, AnAbsentObjectResolvesEmptyAndAFailureRejects) {
    // A JSON null and nullopt are different cases: null is an answer and resolves as {}, nullopt
    // makes the proxy throw and the call reject. The middle row shows that an ordinary object
    // passes through unchanged.
    for (const auto& [answer, expected] : std::vector<std::pair<std::optional<Json>, Json>>{
             {Json(nullptr), Json::object()},
             {Json{{"errorCode", 0}}, Json{{"errorCode", 0}}},
             {std::nullopt, Json("VendorRpcModule.ExecuteCommand error: proxy failed")}}) {
        ::Velmo::Testing::HostHarness js{{Common::ProviderOf<VendorRpcModule>(
            "P", [answer] { return std::make_shared<VendorRpcModule>(std::make_shared<AnswersWith>(answer)); })}};
        // The arguments have no influence on the outcome, as AnswersWith ignores them; they merely
        // have to pass the argument check.
        auto result = js.Call("VendorRpcModule", "executeCommand", {"E", "S", 1, "{}"});
        EXPECT_EQ(result.ok() ? *result.result : Json(*result.error), expected);
    }
}

}  // namespace
}  // namespace QX::AppFramework::VendorRpc
