// The native RPC client library: the five C functions of NativeRpcClient.h over the Unix socket wire
// described in ../README.md. Built only into libvelmo_nativerpc.so, with every other symbol hidden.
//
// A session is one socket that stays open from OPEN to CLOSE; every command connects a socket of its
// own, so commands on one session run side by side and a close never disturbs a running command. The
// handles handed out are ids into a locked table, never pointers: a stale or racing handle finds no
// entry and yields status 6. No function raises an exception past the C boundary, none times out, and
// none logs: request and reply texts carry passwords and personal data.
#include "platform/nativerpc/NativeRpcClient.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/nativerpc/RpcEndpoint.h"
#include "platform/nativerpc/RpcFrame.h"
#include "platform/nativerpc/RpcStatus.h"

namespace {

using namespace Velmo::Platform::NativeRpc;

// Longest server-information text handed to a caller, in UTF-16 code units.
constexpr std::size_t ServerInfoLimit = 128;

struct Session {
    std::uint64_t bindingId = 0;
    std::uint64_t sessionId = 0;  // the host's id, sent with every command
    std::string path;             // the endpoint socket, connected anew for each command
    int fd = -1;                  // the session socket, owned by the table entry
};

// What a command needs from its session, copied out under the lock.
struct CommandTarget {
    std::uint64_t sessionId;
    std::string path;
};

class SessionTable {
public:
    // Registers a session; returns its binding and context ids (never 0, never reused).
    std::pair<std::uint64_t, std::uint64_t> Add(std::uint64_t sessionId, std::string path, int fd) {
        std::lock_guard lock(mutex_);
        std::uint64_t binding = next_++;
        std::uint64_t context = next_++;
        sessions_.emplace(context, Session{binding, sessionId, std::move(path), fd});
        return {binding, context};
    }

    std::optional<CommandTarget> Find(std::uint64_t context) {
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(context);
        if (it == sessions_.end()) return std::nullopt;
        return CommandTarget{it->second.sessionId, it->second.path};
    }

    // Takes the session out of the table when both ids name it.
    std::optional<Session> Remove(std::uint64_t binding, std::uint64_t context) {
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(context);
        if (it == sessions_.end() || it->second.bindingId != binding) return std::nullopt;
        Session s = std::move(it->second);
        sessions_.erase(it);
        return s;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::uint64_t, Session> sessions_;
    std::uint64_t next_ = 1;
};

SessionTable& Sessions() {
    static auto* table = new SessionTable;  // lives until exit: no destructor races a late call
    return *table;
}

std::uint64_t IdOf(const void* handle) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle)); }
void* HandleOf(std::uint64_t id) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)); }

std::int32_t StatusOfRead(FrameRead r) {
    return r == FrameRead::Malformed ? RpcStatus::BadStubData : RpcStatus::CallFailed;
}

// Resolves the endpoint name to its socket path, creating the folder as needed.
std::optional<std::string> SocketPathFor(std::u16string_view endpoint) {
    std::string name(endpoint.begin(), endpoint.end());  // checked ASCII
    std::string folder = RpcFolder();
    EnsureRpcFolder(folder);  // a failure shows at connect
    return EndpointSocketPath(folder, name);
}

char16_t* CopyToReply(const std::u16string& text) {
    auto* out = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    out[text.size()] = u'\0';
    return out;
}

std::int32_t Open(const char16_t* endpoint, const char16_t* clientId, std::int32_t serverInfoSize, char16_t* serverInfo,
                  void** handleBinding, void** contextHandle) {
    if (handleBinding) *handleBinding = nullptr;
    if (contextHandle) *contextHandle = nullptr;
    if (!endpoint || !clientId || !serverInfo || !handleBinding || !contextHandle || serverInfoSize < 0)
        return RpcStatus::InvalidParameter;
    serverInfo[0] = u'\0';
    std::u16string_view name(endpoint);
    if (!IsValidEndpointName(name)) return RpcStatus::InvalidParameter;

    auto request = FrameWriter(FrameType::Open).String(clientId).Finish();
    if (!request) return RpcStatus::BadStubData;
    auto path = SocketPathFor(name);
    if (!path) return RpcStatus::ServerUnavailable;

    UniqueFd fd;
    if (auto st = ConnectEndpoint(*path, fd); st != RpcStatus::Success) return st;
    if (!WriteAll(fd.Get(), *request)) return RpcStatus::CallFailed;

    std::string body;
    if (auto r = ReadFrame(fd.Get(), body); r != FrameRead::Ok) return StatusOfRead(r);
    FrameReader reply(body);
    std::int32_t status = reply.I32();
    std::uint64_t session = reply.U64();
    std::u16string info = reply.String();
    if (!reply.Is(FrameType::Opened) || !reply.Complete()) return RpcStatus::BadStubData;
    if (status != RpcStatus::Success) return status;  // the socket closes with `fd`

    std::size_t n = std::min({info.size(), ServerInfoLimit, static_cast<std::size_t>(serverInfoSize)});
    auto [binding, context] = Sessions().Add(session, std::move(*path), fd.Get());
    fd.Release();
    std::memcpy(serverInfo, info.data(), n * sizeof(char16_t));
    serverInfo[n] = u'\0';
    *handleBinding = HandleOf(binding);
    *contextHandle = HandleOf(context);
    return RpcStatus::Success;
}

std::int32_t Execute(void* contextHandle, const char16_t* serviceProvider, std::uint32_t command, const char16_t* message,
                     RpcCommandCallback cb, char16_t** result) {
    if (!contextHandle) return RpcStatus::InvalidHandle;
    auto target = Sessions().Find(IdOf(contextHandle));
    if (!target) return RpcStatus::InvalidHandle;
    if (!serviceProvider || !message || !result) return RpcStatus::InvalidParameter;

    // An oversized request is refused before anything is connected or sent.
    auto request = FrameWriter(FrameType::Exec)
                       .U64(target->sessionId)
                       .String(serviceProvider)
                       .U32(command)
                       .String(message)
                       .Finish();
    if (!request) return RpcStatus::BadStubData;

    UniqueFd fd;
    if (auto st = ConnectEndpoint(target->path, fd); st != RpcStatus::Success) return st;
    if (!WriteAll(fd.Get(), *request)) return RpcStatus::CallFailed;

    std::string body;
    for (;;) {
        if (auto r = ReadFrame(fd.Get(), body); r != FrameRead::Ok) return StatusOfRead(r);
        FrameReader frame(body);
        if (frame.Is(FrameType::Progress)) {
            std::u16string text = frame.String();
            if (!frame.Complete()) return RpcStatus::BadStubData;
            if (cb) {
                try {
                    cb(text.c_str());
                } catch (...) {
                    // A failing callback does not disturb the command.
                }
            }
            continue;
        }
        if (!frame.Is(FrameType::Result)) return RpcStatus::BadStubData;
        std::int32_t status = frame.I32();
        std::uint8_t hasReply = frame.U8();
        std::u16string reply = frame.String();
        if (!frame.Complete() || hasReply > 1) return RpcStatus::BadStubData;
        if (status != RpcStatus::Success) return status;  // the reply is dropped
        if (!hasReply) {
            *result = nullptr;
            return RpcStatus::Success;
        }
        char16_t* copy = CopyToReply(reply);
        if (!copy) return RpcStatus::OutOfMemory;
        *result = copy;
        return RpcStatus::Success;
    }
}

std::int32_t Close(void** handleBinding, void** contextHandle) {
    if (!handleBinding || !contextHandle) return RpcStatus::InvalidParameter;
    if (!*handleBinding || !*contextHandle) return RpcStatus::InvalidHandle;
    auto session = Sessions().Remove(IdOf(*handleBinding), IdOf(*contextHandle));
    if (!session) return RpcStatus::InvalidHandle;
    *handleBinding = nullptr;
    *contextHandle = nullptr;

    UniqueFd fd(session->fd);
    auto request = FrameWriter(FrameType::Close).Finish();
    if (!WriteAll(fd.Get(), *request)) return RpcStatus::CallFailed;
    std::string body;
    if (auto r = ReadFrame(fd.Get(), body); r != FrameRead::Ok) return StatusOfRead(r);
    FrameReader reply(body);
    std::int32_t status = reply.I32();
    if (!reply.Is(FrameType::Closed) || !reply.Complete()) return RpcStatus::BadStubData;
    return status;
}

template <class F>
std::int32_t Guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return RpcStatus::OutOfMemory;
    } catch (...) {
        return RpcStatus::InternalError;
    }
}

}  // namespace

extern "C" {

int32_t OpenRpcConnection(const char16_t* endpoint, const char16_t* clientId, int32_t serverInfoSize, char16_t* serverInfo,
                          void** handleBinding, void** contextHandle) {
    return Guarded([&] { return Open(endpoint, clientId, serverInfoSize, serverInfo, handleBinding, contextHandle); });
}

int32_t RpcExecuteCommand(void* contextHandle, const char16_t* serviceProvider, uint32_t command, const char16_t* message,
                          RpcCommandCallback cb, char16_t** result) {
    return Guarded([&] { return Execute(contextHandle, serviceProvider, command, message, cb, result); });
}

int32_t CloseRpcConnection(void** handleBinding, void** contextHandle) {
    return Guarded([&] { return Close(handleBinding, contextHandle); });
}

void RpcUserFreeMem(void* ptr) { std::free(ptr); }

void* RpcUserAllocMem(uint32_t size) { return std::malloc(size == 0 ? 1 : size); }

}  // extern "C"
