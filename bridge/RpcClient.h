#pragma once
// The one client of each endpoint of the maker's local services. A client opens its connection on demand,
// runs any number of commands over it (several at once), and closes it on request or when destroyed.
// Every outcome is a status (0 is success); no operation throws for a failed command.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/HsaEventSource.h"
#include "bridge/NativeConnection.h"
#include "bridge/NativeMethods.h"
#include "bridge/ServerInfo.h"

namespace Qx::Bridge::Client {

// Receives each progress or event text a service pushes while a command runs, on whichever thread the
// library uses; the caller marshals to its own threads.
using RpcProgressCallback = std::function<void(const std::string& data)>;

struct RpcClientResult {
    std::int32_t Status = 0;
    std::optional<std::string> Message;  // the reply; absent when the command failed or the service sent none
};

class RpcClient : public std::enable_shared_from_this<RpcClient> {
public:
    static constexpr std::string_view SysInfoEndpoint = "QXSysInfoRpcEndpoint";
    static constexpr std::string_view AppHelperEndpoint = "QXAppHelperRpcEndpoint";
    static constexpr std::string_view NetworkEndpoint = "QXNetworkRpcEndpoint";
    static constexpr std::string_view TarnEndpoint = "QXTarnRpcEndpoint";
    static constexpr std::string_view DiagnosticsEndpoint = "QXDiagnosticsRpcEndpoint";
    static constexpr std::string_view AnalyticsEndpoint = "QXAnalyticsRpcEndpoint";
    static constexpr std::string_view BraskEndpoint = "QXBraskRpcEndpoint";
    // Capacity of the server-information text, in UTF-16 code units.
    static constexpr std::int32_t ServerInfoMaxSize = 128;

    // The process-wide client of the endpoint (names compared exactly); null for an empty name. Throws in
    // a process without package identity.
    static std::shared_ptr<RpcClient> GetClientForEndpoint(std::string_view rpcEndpoint);
    static std::shared_ptr<RpcClient> GetClientForEndpoint(std::string_view rpcEndpoint, std::string_view id);

    // The event source of an endpoint; a name the map lacks gets the system-information source.
    static Logging::IHsaEventSource& LoggerForEndpoint(std::string_view endpoint);

    // A client over the default native table; throws std::runtime_error without package identity.
    explicit RpcClient(std::string endpoint);
    // A client over a table of its own (tests).
    RpcClient(std::string endpoint, NativeMethods methods);
    ~RpcClient();
    RpcClient(const RpcClient&) = delete;
    RpcClient& operator=(const RpcClient&) = delete;

    // Opens the connection unless it is open (then 0 at once, without any call or log line).
    std::int32_t OpenConnection();
    std::int32_t OpenConnection(std::optional<ServerInfo>& serverInfo);

    // Runs one command on the calling thread. An empty serviceProvider or an absent message is refused
    // (an empty message is sent). `response` receives the reply, absent unless the status is 0.
    std::int32_t ExecuteCommand(std::string_view serviceProvider, std::uint32_t command,
                                std::optional<std::string_view> message, const RpcProgressCallback& cb,
                                std::optional<std::string>& response);
    std::int32_t ExecuteCommand(std::string_view serviceProvider, std::uint32_t command,
                                std::optional<std::string_view> message, std::optional<std::string>& response);
    // The same on a thread-pool thread. The client must outlive the command (the process-wide clients do).
    std::future<RpcClientResult> ExecuteCommandAsync(std::string serviceProvider, std::uint32_t command,
                                                     std::optional<std::string> message, RpcProgressCallback cb = {});

    // Closes the connection if it is open and releases the handle cells; 0 when it was not open.
    std::int32_t CloseConnection();

    // What the service reported at the last successful open; no version before the first open; absent
    // after a server-information text that did not parse.
    std::optional<ServerInfo> RpcServerInfo() const;
    void SetRpcServerInfo(std::optional<ServerInfo> info);

    const std::string& Endpoint() const { return endpoint_; }
    const std::string& ClientId() const { return clientId_; }
    Logging::IHsaEventSource& Logger() const { return *logger_; }

private:
    NativeMethods Methods() const;
    std::int32_t RunNativeCommand(const NativeMethods& methods, void* context, std::string_view serviceProvider,
                                  std::uint32_t command, std::string_view message, const RpcProgressCallback& cb,
                                  std::optional<std::string>& response);

    NativeConnection connection_;  // its lock also guards rpcServerInfo_
    std::string endpoint_;
    std::string clientId_;
    std::u16string endpoint16_;
    std::u16string clientId16_;
    Logging::IHsaEventSource* logger_;
    std::optional<ServerInfo> rpcServerInfo_;
    std::optional<NativeMethods> methods_;  // empty: the default table at each call
};

}  // namespace Qx::Bridge::Client
