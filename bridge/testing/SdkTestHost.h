#pragma once
// Test fixture of the system-information SDKs (header only, included by *_test.cpp): a ServiceHost on
// "QXSysInfoRpcEndpoint" in a private endpoint folder, reached through the real client library and the
// process-wide RpcClient, which each test leaves closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "bridge/HsaClientException.h"
#include "bridge/RpcClient.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "platform/nativerpc/NativeRpcTestSupport.h"
#include "platform/nativerpc/ServiceHost.h"

namespace Qx::Bridge::Client::SDKs::Testing {

using Exceptions::HsaClientException;
using ::Velmo::Platform::NativeRpc::CommandRecord;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceHost;
using ::Velmo::Platform::NativeRpc::ServiceReply;

inline ::testing::Environment* const PackageIdentity =
    ::testing::AddGlobalTestEnvironment(new Bridge::Testing::PackageIdentityEnvironment);

class SysInfoHostTest : public ::testing::Test {
protected:
    static constexpr const char* Endpoint = "QXSysInfoRpcEndpoint";

    SysInfoHostTest() { host.AddEndpoint(Endpoint, "{\"Version\":\"1.21\"}"); }
    void SetUp() override { host.Start(); }
    void TearDown() override { RpcClient::GetClientForEndpoint(Endpoint)->CloseConnection(); }

    // Answers every call of the command with the status and reply.
    void Answer(const std::string& module, std::uint32_t command, std::int32_t status,
                std::optional<std::string> reply = std::nullopt) {
        host.On(module, command, [status, reply](const std::string&, const ProgressSink&) {
            return ServiceReply{status, reply};
        });
    }
    // Answers with status 0 and the reply {"result":<result>}.
    void AnswerResult(const std::string& module, std::uint32_t command, const std::string& result) {
        Answer(module, command, 0, "{\"result\":" + result + "}");
    }

    std::vector<CommandRecord> Commands() const { return host.Commands(); }

    ::Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;  // before the host: its sockets go first
    ServiceHost host;
};

// The HsaClientException a future fails with; fails the test when it completes or fails otherwise. The
// future is shared (get() keeps its state) and outlives the copy of the exception, so that the state's
// last release, on whichever thread, comes after the copy.
template <class T>
HsaClientException HsaFailureOf(std::future<T> unique) {
    std::shared_future<T> future = unique.share();
    try {
        future.get();
    } catch (const HsaClientException& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "failed with another exception: " << e.what();
        return HsaClientException("");
    }
    ADD_FAILURE() << "completed without failing";
    return HsaClientException("");
}

// The code of a command-status failure and the table's text.
#define EXPECT_HSA_FAILURE(future, code, text) \
    do {                                       \
        auto failure_ = HsaFailureOf(future);  \
        EXPECT_EQ(failure_.HResult(), (code)); \
        EXPECT_EQ(failure_.Message(), (text)); \
    } while (0)

}  // namespace Qx::Bridge::Client::SDKs::Testing
