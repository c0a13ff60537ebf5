#pragma once
// The vendor RPC component, a runtime component outside the application: its client class
// "RpcClient_Native.RpcClient" runs one command of any service module on any endpoint and hands back the
// raw status and reply. Here it goes through the maker's native RPC client library (the process-wide
// table of platform/nativerpc), so it reaches whatever serves the endpoint, with the library's statuses
// (1722: nobody serves it).
//
// The class is reached through its activation factory by class name; `Component` is the test control that
// says whether the component is installed.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmo::Platform::VendorRpc {

inline constexpr std::string_view RpcClientClassName = "RpcClient_Native.RpcClient";

// An activation of a class that is not registered.
class ClassNotRegisteredError : public std::runtime_error {
public:
    static constexpr std::int32_t ClassNotRegisteredHResult = static_cast<std::int32_t>(0x80040154);
    ClassNotRegisteredError() : std::runtime_error("Class not registered") {}
    std::int32_t HResult() const { return ClassNotRegisteredHResult; }
};

// Whether the component is installed (it is unless a test says otherwise).
class Component {
public:
    static bool Installed();
    static void SetInstalledForTesting(bool installed);
};

namespace RpcClient_Native {

// Receives each progress or event text of a running command, on the library's thread, before the command
// call returns. Absent when the library handed no text.
using ProgressCallback = std::function<void(const std::optional<std::u16string>& text)>;

class RpcClient {
public:
    // The component's one client of the endpoint, made on first use and kept for the process. Throws
    // ClassNotRegisteredError when the component is not installed.
    static std::shared_ptr<RpcClient> GetClientForEndpoint(const std::u16string& endpoint);

    explicit RpcClient(std::u16string endpoint);
    ~RpcClient();
    RpcClient(const RpcClient&) = delete;
    RpcClient& operator=(const RpcClient&) = delete;

    // Opens the connection; 0 at once when it is open already (serverInfo then holds what the first open
    // reported). serverInfo receives at most serverInfoSize (and at most 128) code units; a negative size
    // or one beyond 32 bits is refused with 87.
    std::int32_t OpenConnection(std::int64_t serverInfoSize, std::u16string& serverInfo);
    // Runs one command on the calling thread; the library's status (6 when the client is not open).
    // resultMessage holds the reply on status 0 when the service sent one, else nothing. A progress
    // callback that throws loses that one text; the command goes on. A status saying the session is gone
    // (6, 1722, 1726) closes the client, so that the next open opens a new session.
    std::int32_t ExecuteCommand(const std::u16string& serviceProvider, std::uint32_t command,
                                const std::u16string& message, const ProgressCallback& progress,
                                std::optional<std::u16string>& resultMessage);

private:
    std::mutex mutex_;  // guards the open state and the handle cells; commands run outside it
    std::u16string endpoint_;
    bool open_ = false;
    void* binding_ = nullptr;
    void* context_ = nullptr;
    std::u16string serverInfo_;
};

}  // namespace RpcClient_Native
}  // namespace Velmo::Platform::VendorRpc
