/*
 * Speaks the client side of the socket wire and keeps the open sessions in a table guarded by a
 * mutex. Open exchanges frames with the service and files the socket under new ids; Find copies
 * out what a command needs; ExecuteCommand then works on that copy with a socket of its own and no
 * lock. Close takes the session out of the table before it talks to the service. The mutex is not
 * held during socket traffic, so a slow service holds up only its own caller.
 */
#include "platform/nativerpc/library/RpcClientSessions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/nativerpc/RpcEndpoint.h"
#include "platform/nativerpc/RpcFrame.h"

namespace Velmo::Platform::NativeRpc {

namespace {

// Longest server-information text handed to a caller, in UTF-16 code units.
constexpr std::size_t ServerInfoLimit = 128;

// Handles are table ids dressed as pointers. They are not dereferenced, so an outdated or foreign
// one merely fails the lookup.
std::uint64_t IdOf(const void* handle) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle)); }
void* HandleOf(std::uint64_t id) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)); }

// Meant for results other than Ok: a frame that breaks the format is told apart from a connection
// that failed or ended.
std::int32_t StatusOfRead(FrameRead r) {
    return r == FrameRead::Malformed ? RpcStatus::BadStubData : RpcStatus::CallFailed;
}

// Says once per process why the endpoint folder is refused.
void ReportRefusedFolder(const std::string& why) {
    static std::once_flag once;
    std::call_once(once, [&] { std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str()); });
}

// Resolves the endpoint name to its socket path, creating the folder as needed. 5 for a folder that another
// user owns or may enter; other failures show when connecting.
std::int32_t SocketPathFor(std::u16string_view endpoint, std::string& path) {
    std::string name(endpoint.begin(), endpoint.end());  // checked ASCII
    std::string folder = RpcFolder();
    std::string why;
    if (EnsureRpcFolder(folder, &why) == EACCES) {
        ReportRefusedFolder(why);
        return RpcStatus::AccessDenied;
    }
    auto socket = EndpointSocketPath(folder, name);
    if (!socket) return RpcStatus::ServerUnavailable;
    path = std::move(*socket);
    return RpcStatus::Success;
}

// Uses malloc because callers release the text with RpcUserFreeMem, which calls free. A text of 3
// code units takes 8 bytes with its terminator. Null means that memory ran out.
char16_t* CopyToReply(const std::u16string& text) {
    auto* out = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    out[text.size()] = u'\0';
    return out;
}

}  // namespace

std::int32_t RpcClientSessions::Open(const char16_t* endpoint, const char16_t* clientId, std::int64_t serverInfoRoom,
                                     char16_t* serverInfo, void** handleBinding, void** contextHandle) {
    // Both cells are cleared before any check, so each failure return leaves null handles, even
    // when only one cell address was given.
    if (handleBinding) *handleBinding = nullptr;
    if (contextHandle) *contextHandle = nullptr;
    // The room excludes the terminator: 0 is valid and yields an empty text, while a key library
    // caller passing size 0 arrives here as -1 and is refused.
    if (!endpoint || !clientId || !serverInfo || !handleBinding || !contextHandle || serverInfoRoom < 0)
        return RpcStatus::InvalidParameter;
    serverInfo[0] = u'\0';
    std::u16string_view name(endpoint);
    if (!IsValidEndpointName(name)) return RpcStatus::InvalidParameter;

    auto request = FrameWriter(FrameType::Open).String(clientId).Finish();
    if (!request) return RpcStatus::BadStubData;
    std::string path;
    if (auto st = SocketPathFor(name, path); st != RpcStatus::Success) return st;

    // Owns the socket until the session is filed, so every early return closes it.
    UniqueFd fd;
    if (auto st = ConnectEndpoint(path, fd); st != RpcStatus::Success) return st;
    if (!WriteAll(fd.Get(), *request)) return RpcStatus::CallFailed;

    std::string body;
    if (auto r = ReadFrame(fd.Get(), body); r != FrameRead::Ok) return StatusOfRead(r);
    FrameReader reply(body);
    std::int32_t status = reply.I32();
    std::uint64_t session = reply.U64();
    std::u16string info = reply.String();
    // The fields were read before the type was checked, so none of them may be used until this
    // test has passed.
    if (!reply.Is(FrameType::Opened) || !reply.Complete()) return RpcStatus::BadStubData;
    if (status != RpcStatus::Success) return status;  // the socket closes with `fd`

    // With a 17-unit text and room for 2, n is 2 and the buffer receives 3 code units including
    // the terminator.
    std::size_t n = std::min({info.size(), ServerInfoLimit, static_cast<std::size_t>(serverInfoRoom)});
    std::uint64_t binding = 0;
    std::uint64_t context = 0;
    {
        // Both ids are drawn under one lock. The context id is the key, and the binding id is kept
        // so that Close can check the pair.
        std::lock_guard lock(mutex_);
        binding = next_++;
        context = next_++;
        sessions_.emplace(context, Session{binding, CommandTarget{session, std::move(path)}, fd.Get()});
    }
    // Let go only after the insertion: had that thrown, the descriptor would still be closed here.
    // From now on the table entry owns it.
    fd.Release();
    std::memcpy(serverInfo, info.data(), n * sizeof(char16_t));
    serverInfo[n] = u'\0';
    *handleBinding = HandleOf(binding);
    *contextHandle = HandleOf(context);
    return RpcStatus::Success;
}

// Returns a copy made under the lock, so a command keeps a valid target even if another thread
// closes the session meanwhile.
std::optional<CommandTarget> RpcClientSessions::Find(const void* contextHandle) {
    if (!contextHandle) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(IdOf(contextHandle));
    if (it == sessions_.end()) return std::nullopt;
    return it->second.target;
}

std::int32_t RpcClientSessions::Close(void** handleBinding, void** contextHandle) {
    if (!handleBinding || !contextHandle) return RpcStatus::InvalidParameter;
    if (!*handleBinding || !*contextHandle) return RpcStatus::InvalidHandle;
    UniqueFd fd;
    {
        // The session leaves the table only when both ids name it.
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(IdOf(*contextHandle));
        if (it == sessions_.end() || it->second.bindingId != IdOf(*handleBinding)) return RpcStatus::InvalidHandle;
        // Ownership moves back to a local, so the socket closes on every return below. Erasing
        // under the same lock lets only one of two simultaneous closes succeed; the other gets
        // InvalidHandle.
        fd.Reset(it->second.fd);
        sessions_.erase(it);
    }
    *handleBinding = nullptr;
    *contextHandle = nullptr;

    // The session is already gone for this client, so a failure from here on reports a status but
    // cannot be retried with the same handles.
    auto request = FrameWriter(FrameType::Close).Finish();
    if (!WriteAll(fd.Get(), *request)) return RpcStatus::CallFailed;
    std::string body;
    if (auto r = ReadFrame(fd.Get(), body); r != FrameRead::Ok) return StatusOfRead(r);
    FrameReader reply(body);
    std::int32_t status = reply.I32();
    if (!reply.Is(FrameType::Closed) || !reply.Complete()) return RpcStatus::BadStubData;
    return status;
}

// Sends one request and reads frames until a result arrives. A null result pointer means that only
// the status is wanted; otherwise the cell is written on success alone.
std::int32_t ExecuteCommand(const CommandTarget& target, std::u16string_view module, std::uint32_t command,
                            std::u16string_view message, ProgressCallback progress, char16_t** result) {
    // An oversized request is refused before anything is connected or sent.
    auto request =
        FrameWriter(FrameType::Exec).U64(target.sessionId).String(module).U32(command).String(message).Finish();
    if (!request) return RpcStatus::BadStubData;

    UniqueFd fd;
    if (auto st = ConnectEndpoint(target.path, fd); st != RpcStatus::Success) return st;
    if (!WriteAll(fd.Get(), *request)) return RpcStatus::CallFailed;

    std::string body;
    for (;;) {
        if (auto r = ReadFrame(fd.Get(), body); r != FrameRead::Ok) return StatusOfRead(r);
        FrameReader frame(body);
        if (frame.Is(FrameType::Progress)) {
            std::u16string text = frame.String();
            if (!frame.Complete()) return RpcStatus::BadStubData;
            // The frame was read and checked even without a callback, so a malformed one ends the
            // command either way.
            if (progress) {
                try {
                    progress(text.c_str());
                } catch (...) {
                    // A failing callback does not disturb the command.
                }
            }
            continue;
        }
        if (!frame.Is(FrameType::Result)) return RpcStatus::BadStubData;
        std::int32_t status = frame.I32();
        // Tells a missing reply from an empty one: 0 stores null, 1 stores an allocated text even
        // if it has no characters. Other values are malformed.
        std::uint8_t hasReply = frame.U8();
        std::u16string reply = frame.String();
        if (!frame.Complete() || hasReply > 1) return RpcStatus::BadStubData;
        if (status != RpcStatus::Success || !result) return status;  // the reply is dropped
        if (!hasReply) {
            *result = nullptr;
            return RpcStatus::Success;
        }
        char16_t* copy = CopyToReply(reply);
        // The service has already carried out the command at this point; only its reply is lost.
        if (!copy) return RpcStatus::OutOfMemory;
        *result = copy;
        return RpcStatus::Success;
    }
}

}  // namespace Velmo::Platform::NativeRpc
