#pragma once
// The client of the programmable-key service, over the programmable-key native library. Unlike the
// bridge's endpoint clients there is no registry: every GetClientForEndpoint makes a new client, which its
// caller opens, uses for its commands and closes. Failures are statuses, never exceptions; the one
// exception is a missing user id for RpcReadPKConfig.
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/nativerpc/hotkey/HotKeyRpcLibrary.h"

namespace Qx::HotKey::RpcClient {

// The library's functions as the client calls them; the default is the loaded library (or the table a
// test installed there), and a client can be made over a table of its own.
using NativeMethods = ::Velmo::Platform::NativeRpc::HotKey::HotKeyRpcLibrary;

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
    // A cell holding the context handle as it is now (0 when not open), for one command. The library reads
    // the handle through it; a command that races a close thus meets a stale id (status 6), never a
    // released cell.
    void* ContextHandle() const;
    // Runs a reading call with a context cell and an out cell, and takes the reply it left.
    template <class Call>
    RpcClientResult ReadText(Call&& call);
    template <class F>
    std::future<RpcClientResult> OnPool(F&& body);

    std::shared_ptr<const NativeMethods> methods_;
    mutable std::mutex lock_;  // guards the cells and connectionOpen_
    std::string endpoint_;
    std::string clientId_;
    void** pBindingHandle_ = nullptr;
    void** ppContextHandle_ = nullptr;
    bool connectionOpen_ = false;
};

}  // namespace Qx::HotKey::RpcClient
