#pragma once
// Fixtures of the bridge's tests (header only, included by *_test.cpp): a package identity for the whole
// test binary, a trace session on the bridge's providers, and an event source that records what it gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/CurrentPackage.h"
#include "bridge/HsaEventSource.h"
#include "bridge/RpcClient.h"
#include "platform/etw/EventProvider.h"
#include "platform/nativerpc/NativeRpcTestSupport.h"
#include "platform/nativerpc/ServiceHost.h"
#include "platform/winrt/Package.h"

namespace Qx::Bridge::Testing {

// The package the tests run as.
inline ::Velmo::Platform::WinRT::Package TestPackage() {
    using namespace ::Velmo::Platform::WinRT;
    return Package(PackageId("Velmo.Tests", "CN=Velmo Tests", {1, 0, 0, 0}, ProcessorArchitecture::X64),
                   std::filesystem::temp_directory_path());
}
inline std::string TestPackageFamilyName() { return TestPackage().Id().FamilyName(); }

// Gives the test binary a package identity (registered once per binary by one of its test files).
class PackageIdentityEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::Velmo::Platform::WinRT::Package::SetCurrentForTesting(TestPackage()); }
    void TearDown() override { ::Velmo::Platform::WinRT::Package::ResetForTesting(); }
};

struct LogLine {
    std::string level;  // "Info", "Warn", "Error"
    std::string message;
    friend bool operator==(const LogLine&, const LogLine&) = default;
};

inline void PrintTo(const LogLine& l, std::ostream* os) { *os << l.level << ": " << l.message; }

// An IHsaEventSource that keeps every line.
class RecordingEventSource : public Logging::IHsaEventSource {
public:
    std::string ClientId() override { return TestPackageFamilyName(); }
    void Info(std::string_view m) override { Add("Info", m); }
    void Warn(std::string_view m) override { Add("Warn", m); }
    void Error(std::string_view m) override { Add("Error", m); }

    std::vector<LogLine> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    void Add(const char* level, std::string_view m) {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, std::string(m)});
    }
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

// The lines a bridge provider wrote into a session, as LogLines.
inline std::vector<LogLine> LinesOf(const ::Velmo::Platform::Etw::TraceSession& session, std::string_view provider) {
    std::vector<LogLine> out;
    for (const auto& e : session.EventsOf(provider))
        out.push_back({e.name, e.payload.at("message").get<std::string>()});
    return out;
}

// A ServiceHost serving the given endpoints over real sockets in a private folder. On the way out it closes
// the process-wide clients of those endpoints, so the next test opens them afresh.
class HostedServices {
public:
    explicit HostedServices(std::vector<std::string> endpoints, std::string serverInfo = "{\"Version\":\"1.0.0.0\"}")
        : endpoints_(std::move(endpoints)) {
        for (const auto& e : endpoints_) host_.AddEndpoint(e, serverInfo);
    }
    ~HostedServices() {
        for (const auto& e : endpoints_) Client::RpcClient::GetClientForEndpoint(e)->CloseConnection();
        host_.Stop();
    }
    ::Velmo::Platform::NativeRpc::ServiceHost& Host() { return host_; }
    ::Velmo::Platform::NativeRpc::ServiceHost* operator->() { return &host_; }
    const std::string& Folder() const { return folder_.Folder(); }
    // Answers every call of the module's command with the reply, from now on.
    void Answer(const std::string& module, std::uint32_t command, ::Velmo::Platform::NativeRpc::ServiceReply reply) {
        host_.On(module, command,
                 [reply](const std::string&, const ::Velmo::Platform::NativeRpc::ProgressSink&) { return reply; });
    }

private:
    ::Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder_;  // before the host: its sockets go first
    std::vector<std::string> endpoints_;
    ::Velmo::Platform::NativeRpc::ServiceHost host_;
};

}  // namespace Qx::Bridge::Testing
