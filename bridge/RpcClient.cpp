/*
 * Sends commands to local endpoints through the native RPC library and reports their outcome as
 * status codes. GetClientForEndpoint keeps one client per endpoint name in a process-wide
 * registry, and each client leaves its handles and lock to NativeConnection. OpenConnection must
 * succeed before ExecuteCommand, which takes the context handle, converts the texts between UTF-8
 * and UTF-16 and makes the native call. The asynchronous form runs the same path on a thread-pool
 * thread. The connection's lock also guards the server information.
 */
#include "bridge/RpcClient.h"

#include <array>
#include <new>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "bridge/ClientErrors.h"
#include "bridge/CurrentPackage.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"
#include "platform/nativerpc/CommandCallbackPool.h"

namespace Qx::Bridge::Client {

namespace Text = ::Velmo::Platform::Text;
using Error::ClientErrors;
using ::Velmo::Platform::Utf16ToUtf8;
using ::Velmo::Platform::Utf8ToUtf16;
using ::Velmo::Platform::NativeRpc::CommandCallbackPool;

namespace {

// Gives an empty string both for a status the table lacks and for one listed without a text, so
// callers can log the result unchecked.
std::string ClientErrorText(std::int32_t status) {
    const auto& table = ClientErrors::Errors();
    auto it = table.find(status);
    return it != table.end() && it->second ? *it->second : std::string();
}

std::string StatusLine(std::string_view prefix, std::int32_t status) { return std::string(prefix) + Text::Int(status); }

// Find and GetOrAdd take the lock separately, so a client is constructed between them without
// holding up other lookups.
class Registry {
public:
    static Registry& Get() {
        static Registry* registry = new Registry;  // never destroyed: clients live for the process
        return *registry;
    }

    std::shared_ptr<RpcClient> Find(std::string_view name) {
        std::lock_guard lock(mutex_);
        auto it = clients_.find(std::string(name));
        return it == clients_.end() ? nullptr : it->second;
    }

    // The first client registered for the name wins; a losing candidate is dropped unused.
    std::shared_ptr<RpcClient> GetOrAdd(std::shared_ptr<RpcClient> candidate) {
        std::lock_guard lock(mutex_);
        // try_emplace leaves an existing entry untouched, so it->second is the earlier client when
        // the name is already taken.
        auto [it, added] = clients_.try_emplace(candidate->Endpoint(), candidate);
        return it->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<RpcClient>> clients_;
};

}  // namespace

// Two threads can both miss in Find and each build a client; GetOrAdd then gives both of them the
// same one. Looking first avoids building a candidate when the name is already known.
std::shared_ptr<RpcClient> RpcClient::GetClientForEndpoint(std::string_view rpcEndpoint) {
    if (rpcEndpoint.empty()) return nullptr;
    auto& registry = Registry::Get();
    if (auto existing = registry.Find(rpcEndpoint)) return existing;
    return registry.GetOrAdd(std::make_shared<RpcClient>(std::string(rpcEndpoint)));
}

// The second argument is ignored, so calls with different ids for one endpoint share a client.
std::shared_ptr<RpcClient> RpcClient::GetClientForEndpoint(std::string_view rpcEndpoint, std::string_view) {
    return GetClientForEndpoint(rpcEndpoint);
}

Logging::IHsaEventSource& RpcClient::LoggerForEndpoint(std::string_view endpoint) {
    using namespace Logging;
    struct Entry {
        std::string_view endpoint;
        IHsaEventSource* source;
    };
    // Built on first use: the six providers register then.
    static const std::array<Entry, 6> map{{
        {SysInfoEndpoint, &SystemInformationEventSource::Log()},
        {AppHelperEndpoint, &ApplicationHelperEventSource::Log()},
        {NetworkEndpoint, &NetworkEventSource::Log()},
        {TarnEndpoint, &TarnEventSource::Log()},
        {DiagnosticsEndpoint, &DiagnosticsEventSource::Log()},
        {BraskEndpoint, &BraskEventSource::Log()},
    }};
    for (const auto& e : map)
        if (e.endpoint == endpoint) return *e.source;
    // The fallback relies on the system-information entry staying first. AnalyticsEndpoint, for
    // example, has no entry and ends up here.
    return *map[0].source;
}

// The server information starts as a default ServerInfo, not as an absent one, because an open
// that cannot parse the reported text makes it absent.
RpcClient::RpcClient(std::string endpoint) : endpoint_(std::move(endpoint)), rpcServerInfo_(ServerInfo()) {
    logger_ = &LoggerForEndpoint(endpoint_);
    auto family = CurrentPackageFamilyName();
    if (!family) throw std::runtime_error("The process has no package identity.");
    clientId_ = std::move(*family);
    // Converted once and kept as members, since every native open needs both texts as UTF-16.
    endpoint16_ = Utf8ToUtf16(endpoint_);
    clientId16_ = Utf8ToUtf16(clientId_);
}

// The delegated constructor calls no native function, so storing the table afterwards is early
// enough.
RpcClient::RpcClient(std::string endpoint, NativeMethods methods) : RpcClient(std::move(endpoint)) {
    methods_ = std::move(methods);
}

// The members still exist while this body runs, so the close can use the lock, the table and the
// logger.
RpcClient::~RpcClient() { CloseConnection(); }

// Without a table of its own, the client asks the loader each time, so a replaced library table
// takes effect at the next call. The returned copy holds Owner, which keeps the functions valid
// while the copy lives.
NativeMethods RpcClient::Methods() const { return methods_ ? *methods_ : NativeMethods::Default(); }

std::int32_t RpcClient::OpenConnection() {
    // One unit longer than the size given to the library, so the terminator written below has room
    // even when all 128 units are filled.
    char16_t serverInfo[ServerInfoMaxSize + 1] = {};
    // The lambda runs under the connection's lock, and only when a native open was made. It must
    // therefore set rpcServerInfo_ directly: SetRpcServerInfo would lock the same non-recursive
    // mutex again.
    auto status = connection_.Connect(
        Methods(), endpoint16_.c_str(), clientId16_.c_str(), ServerInfoMaxSize, serverInfo, [&](std::int32_t opened) {
            serverInfo[ServerInfoMaxSize] = u'\0';
            // A successful open that reports an empty text leaves the earlier server information
            // in place.
            if (opened == 0 && serverInfo[0] != u'\0') {
                try {
                    rpcServerInfo_ =
                        ServerInfoConverter::ReadJson(::Velmo::Platform::ParseJson(Utf16ToUtf8(serverInfo)));
                } catch (const std::exception& e) {
                    // A text that does not parse does not fail the open: the status stays 0 and
                    // only the server information is dropped.
                    logger_->Error(
                        Text::FormatSlots("Deserializing ServerInfo json failed with message: {0}", {e.what()}));
                    rpcServerInfo_.reset();
                }
            }
            logger_->Info(StatusLine("RpcClient.OpenRpcConnection returning with status ", opened));
        });
    // No status means that the handle cells could not be allocated and the library was not called.
    if (!status) {
        logger_->Error(ClientErrorText(ClientErrors::OutOfMemory));
        return ClientErrors::OutOfMemory;
    }
    return *status;
}

// The information is filled in even when the open fails, with whatever the client holds at that
// moment. It is read under a second locking, so another thread may have changed it since the open.
std::int32_t RpcClient::OpenConnection(std::optional<ServerInfo>& serverInfo) {
    std::int32_t status = OpenConnection();
    serverInfo = RpcServerInfo();
    return status;
}

std::int32_t RpcClient::ExecuteCommand(std::string_view serviceProvider, std::uint32_t command,
                                       std::optional<std::string_view> message, std::optional<std::string>& response) {
    // An empty callback tests false further down, so the library is given a null function.
    return ExecuteCommand(serviceProvider, command, message, RpcProgressCallback(), response);
}

std::int32_t RpcClient::ExecuteCommand(std::string_view serviceProvider, std::uint32_t command,
                                       std::optional<std::string_view> message, const RpcProgressCallback& cb,
                                       std::optional<std::string>& response) {
    // Cleared before the checks, so a refused command cannot leave an earlier reply in the
    // caller's variable.
    response.reset();
    if (serviceProvider.empty() || !message) {
        logger_->Error(ClientErrorText(ClientErrors::NullParameter));
        return ClientErrors::NullParameter;
    }
    std::optional<void*> context = connection_.OpenContext();
    if (!context) {
        logger_->Error(ClientErrorText(ClientErrors::ConnectionNotOpen));
        return ClientErrors::ConnectionNotOpen;
    }
    // The command runs outside the lock, so several can be in flight on one client.
    return RunNativeCommand(Methods(), *context, serviceProvider, command, *message, cb, response);
}

std::int32_t RpcClient::RunNativeCommand(const NativeMethods& methods, void* context, std::string_view serviceProvider,
                                         std::uint32_t command, std::string_view message, const RpcProgressCallback& cb,
                                         std::optional<std::string>& response) {
    // The cell starts as null, so a call that stores no reply can be recognised. The nothrow form
    // lets a lack of memory become a status.
    std::unique_ptr<char16_t*> resultCell(new (std::nothrow) char16_t*(nullptr));
    if (!resultCell) {
        logger_->Error(ClientErrorText(ClientErrors::OutOfMemory));
        return ClientErrors::OutOfMemory;
    }
    std::int32_t status;
    try {
        // Declared outside the if because the callback function must stay valid until the native
        // call has returned. That also makes it sound to capture cb by reference.
        std::optional<CommandCallbackPool::Lease> lease;
        if (cb) {
            // Forwards each text to the caller's callback; a failing callback never disturbs the command.
            lease.emplace(CommandCallbackPool::Acquire([this, &cb](const char16_t* data) {
                // The native library calls this function, so no exception may leave it. A null
                // text is passed on as an empty string.
                try {
                    cb(data ? Utf16ToUtf8(data) : std::string());
                } catch (const std::exception& e) {
                    logger_->Error(std::string("Supplied callback threw exception: ") + e.what());
                } catch (...) {
                    logger_->Error("Supplied callback threw exception: ");
                }
            }));
        }
        // Named variables keep both UTF-16 buffers alive for the whole native call, which receives
        // only pointers into them.
        std::u16string provider16 = Utf8ToUtf16(serviceProvider);
        std::u16string message16 = Utf8ToUtf16(message);
        logger_->Info("Calling NativeMethods.RpcExecuteCommand");
        status = methods.RpcExecuteCommand(context, provider16.c_str(), command, message16.c_str(),
                                           lease ? lease->Function() : nullptr, resultCell.get());
        lease.reset();  // every callback came before the call returned
        logger_->Info("NativeMethods.RpcExecuteCommand returned");
        if (status == 0) {
            char16_t* reply = *resultCell;
            // A null reply with status 0 is still a success and leaves response absent, whereas an
            // empty reply gives an empty string.
            if (reply) {
                try {
                    response = Utf16ToUtf8(reply);
                } catch (...) {
                    // The reply is the library's memory and has to go back through its own free
                    // function, also when the conversion throws. The rethrown std::exception then
                    // reaches the outer handler.
                    methods.RpcUserFreeMem(reply);
                    throw;
                }
                methods.RpcUserFreeMem(reply);
            }
        } else {
            logger_->Error(StatusLine("NativeMethods.RpcExecuteCommand returned with status ", status));
        }
    } catch (const std::exception& e) {
        // Failures on this side of the call, such as a failed conversion, share one status; a
        // nonzero status from the library is returned unchanged.
        response.reset();
        status = ClientErrors::ExceptionMakingNativeCall;
        logger_->Error(ClientErrorText(ClientErrors::ExceptionMakingNativeCall) + " - " + e.what());
    }
    return status;
}

std::future<RpcClientResult> RpcClient::ExecuteCommandAsync(std::string serviceProvider, std::uint32_t command,
                                                            std::optional<std::string> message,
                                                            RpcProgressCallback cb) {
    try {
        // The captures own their values, because the caller's arguments may be gone when the task
        // runs. For a client held by a shared_ptr, self keeps it alive until the task is
        // destroyed; otherwise self is null and the caller must keep the client alive.
        return ::Velmo::Platform::ThreadPool::Default().Run([this, self = weak_from_this().lock(),
                                                             serviceProvider = std::move(serviceProvider), command,
                                                             message = std::move(message), cb = std::move(cb)] {
            RpcClientResult result;
            std::optional<std::string_view> view;
            // The view points into the captured message, which lives as long as the task.
            if (message) view = *message;
            result.Status = ExecuteCommand(serviceProvider, command, view, cb, result.Message);
            return result;
        });
    } catch (...) {
        // A failure to queue the task is delivered through the future, so the caller meets it at
        // get() and not at this call.
        std::promise<RpcClientResult> failed;
        failed.set_exception(std::current_exception());
        return failed.get_future();
    }
}

std::int32_t RpcClient::CloseConnection() {
    std::int32_t status = connection_.Disconnect(Methods());
    // Logged even when nothing was open, in which case the status is 0.
    logger_->Info(StatusLine("RpcClient.CloseRpcConnection returning with status ", status));
    return status;
}

std::optional<ServerInfo> RpcClient::RpcServerInfo() const {
    // The lambda returns a copy made under the lock, so the caller's value is unaffected by a
    // later open.
    return connection_.Locked([this] { return rpcServerInfo_; });
}

void RpcClient::SetRpcServerInfo(std::optional<ServerInfo> info) {
    // A later successful open that reports a text overwrites what is set here.
    connection_.Locked([&] { rpcServerInfo_ = std::move(info); });
}

}  // namespace Qx::Bridge::Client
