#pragma once
// Test fixture of the analytics tests (header only, included by *_test.cpp): a scripted analytics agent,
// "TA" command 0 on "QXAnalyticsRpcEndpoint" of a ServiceHost in a private endpoint folder, reached through
// the real client library and the process-wide RpcClient, which each test leaves closed. By default it
// answers as a willing agent; On(marker, ...) scripts the answers to one kind of message.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/RpcClient.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "platform/nativerpc/ServiceHost.h"

namespace QX::Analytics::Testing {

using ::Velmo::Platform::NativeRpc::ServiceReply;

inline ::testing::Environment* const PackageIdentity =
    ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

class AgentTestHost {
public:
    using Script = std::function<ServiceReply(const std::string& appName, const std::string& message)>;

    AgentTestHost() : services_({std::string(Qx::Bridge::Client::RpcClient::AnalyticsEndpoint)}) {
        services_->On("TA", 0, [this](const std::string& message, const auto&) { return Answer(message); });
        services_->Start();
    }

    // Answers the messages carrying `marker` ("::CONNECT_APP::", ...) with the script from now on.
    void On(const std::string& marker, Script script) {
        std::lock_guard lock(mutex_);
        scripts_[marker] = std::move(script);
    }
    // Answers them with this reply text.
    void Reply(const std::string& marker, const std::string& reply) {
        On(marker, [reply](const std::string&, const std::string&) { return ServiceReply{0, reply}; });
    }
    void SetConsentRecord(std::string json) {
        std::lock_guard lock(mutex_);
        consent_ = std::move(json);
    }

    // Every message the agent got, in order.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& c : services_.Host().Commands()) out.push_back(c.Message);
        return out;
    }
    ::Velmo::Platform::NativeRpc::ServiceHost& Host() { return services_.Host(); }

private:
    ServiceReply Answer(const std::string& message) {
        auto at = message.find("::");
        std::string app = message.substr(0, at);
        std::string marker;
        if (at != std::string::npos) {
            auto end = message.find("::", at + 2);
            marker = message.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
        }
        Script script;
        std::string consent;
        {
            std::lock_guard lock(mutex_);
            if (auto it = scripts_.find(marker); it != scripts_.end()) script = it->second;
            consent = consent_;
        }
        if (script) return script(app, message);
        if (marker == "::CONNECT_APP::" || marker == "::REGISTER_DATACLASS::") return {0, app + "::ACK::"};
        if (marker == "::GET_CONSENT::") return {0, app + "::CONSENT_RECORD::" + consent};
        if (marker == "::GET_PRIVACY_DOCUMENTS::") return {0, app + "::PRIVACY_DOCUMENTS::{}"};
        if (marker == "::COLLECT_DATACLASS::" || marker == "::SET_CONSENT::") return {0, "::SUCCESS::"};
        return {0, "ErrorCode : MalformedOrUnknownMessage\""};
    }

    mutable std::mutex mutex_;  // before the host, whose handlers use the script
    std::map<std::string, Script> scripts_;
    std::string consent_ = "{}";
    Qx::Bridge::Testing::HostedServices services_;
};

}  // namespace QX::Analytics::Testing
