#pragma once
// The client of the programmable-key service, over the programmable-key native library (HotKeyService
// below). Unlike the bridge's endpoint clients there is no registry: every GetClientForEndpoint makes a new
// client, which its caller opens, uses for its commands and closes. Failures are statuses, never
// exceptions; the one exception is a missing user id for RpcReadPKConfig.
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/NativeConnection.h"
#include "bridge/RpcClientUtil.h"
#include "platform/nativerpc/hotkey/HotKeyRpcLibrary.h"

namespace Qx::HotKey::RpcClient {

// The programmable-key service as this client declares it. It names no service module, message or result
// member, so no command of it goes through the service SDKs' runner: each command is a function of the
// service's own library. What differs from the service declarations: that library; a client of its own
// for every GetClientForEndpoint (no registry, never the endpoint's shared client), which its caller opens,
// uses and closes; and every outcome a status in the result, never an exception (but a missing user id).
// The connection itself is the bridge's NativeConnection, as the endpoints' clients' is.
struct HotKeyService {
    static constexpr std::string_view Endpoint = "HotkeyRpcEndpoint";
    using Library = ::Velmo::Platform::NativeRpc::HotKey::HotKeyRpcLibrary;
    static constexpr ::Qx::Bridge::Client::Utils::FailureReporting Failures{
        .Open = ::Qx::Bridge::Client::Utils::Reported::InResult,
        .Status = ::Qx::Bridge::Client::Utils::Reported::InResult};
};

// The library's functions as the client calls them; the default is the loaded library (or the table a
// test installed there), and a client can be made over a table of its own.
using NativeMethods = HotKeyService::Library;

struct RpcClientResult {
    std::int32_t Status = 0;             // the native status, or -1 for a save the client refused
    std::optional<std::string> Message;  // the reply, or "true"/"false" for the reporting commands
};

class RpcClient : public std::enable_shared_from_this<RpcClient> {
public:
    // Capacity, in UTF-16 code units, of the server-information buffer handed to the open call.
    static constexpr std::int32_t ServerInfoMaxSize = 128;
    // The folder passed when RpcSetUserAppIconPath is given none.
    static constexpr std::string_view DefaultIconFolder = R"(C:\Program Files (x86)\Testing)";
    // Status of a save refused before any call.
    static constexpr std::int32_t RefusedStatus = -1;

    // A new client of the endpoint; null for an empty name. Throws in a process without package identity.
    static std::shared_ptr<RpcClient> GetClientForEndpoint(std::string_view rpcEndpoint);

    explicit RpcClient(std::string endpoint);
    RpcClient(std::string endpoint, std::shared_ptr<const NativeMethods> methods);
    // Closes the connection.
    ~RpcClient();
    RpcClient(const RpcClient&) = delete;
    RpcClient& operator=(const RpcClient&) = delete;

    // Opens unless open (then 0 without a call). A failed open leaves the client closed; try again later.
    std::int32_t OpenConnection();
    // Closes if open (0 without a call otherwise) and releases the handle cells in every case.
    std::int32_t CloseConnection();

    // The commands. They neither wait for nor check the connection: on a client that is not open the
    // library answers 6 (invalid handle). The reading commands' Message is the reply text (absent when
    // none came); the reporting commands' is "true" for status 0, else "false".
    RpcClientResult RpcReadPKConfig(std::optional<std::string_view> UserId);  // missing UserId: std::invalid_argument
    // A missing or empty UserId or ConfigData gives {-1, "false"} without calling the library.
    RpcClientResult RpcSavePKConfig(std::optional<std::string_view> UserId, std::optional<std::string_view> ConfigData);
    RpcClientResult RpcReadPKState();
    RpcClientResult RpcReadSysInfo();
    RpcClientResult RpcReadUserAppInfo();
    // A missing or empty FolderPath is replaced by DefaultIconFolder.
    RpcClientResult RpcSetUserAppIconPath(std::optional<std::string_view> FolderPath);

    // The same on the thread pool. A client held by a shared_ptr is kept alive by its running commands;
    // any other must outlive them.
    std::future<RpcClientResult> RpcReadPKConfigAsync(std::optional<std::string> UserId);
    std::future<RpcClientResult> RpcSavePKConfigAsync(std::optional<std::string> UserId,
                                                      std::optional<std::string> ConfigData);
    std::future<RpcClientResult> RpcReadPKStateAsync();
    std::future<RpcClientResult> RpcReadSysInfoAsync();
    std::future<RpcClientResult> RpcReadUserAppInfoAsync();
    std::future<RpcClientResult> RpcSetUserAppIconPathAsync(std::optional<std::string> FolderPath);

    const std::string& Endpoint() const { return endpoint_; }
    const std::string& ClientId() const { return clientId_; }

private:
    // Runs a reading call with a context cell and an out cell, and takes the reply it left.
    template <class Call>
    RpcClientResult ReadText(Call&& call);
    template <class F>
    std::future<RpcClientResult> OnPool(F&& body);

    std::shared_ptr<const NativeMethods> methods_;
    // The handle cells, the open flag and their lock. Each command copies the context handle as it is now
    // (0 when not open) into a cell of its own, through which the library reads it: a command that races a
    // close thus meets a stale id (status 6), never a released cell.
    ::Qx::Bridge::Client::NativeConnection connection_;
    std::string endpoint_;
    std::string clientId_;
};

}  // namespace Qx::HotKey::RpcClient
