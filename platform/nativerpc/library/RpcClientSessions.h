#pragma once
// The client side of the RPC wire that both client libraries compile in, hidden: the table of open
// sessions with open and close, one command on a socket of its own, and the guard that keeps exceptions
// from crossing the C boundary. Handles are ids into the locked table, never pointers: a zero, stale or
// foreign handle finds no entry and yields status 6. Nothing here times out or logs.
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/nativerpc/RpcStatus.h"

namespace Velmo::Platform::NativeRpc {

// Called with the text of each PROGRESS frame, on the calling thread.
using ProgressCallback = void (*)(const char16_t* text);

// What a command needs from its session, copied out under the lock.
struct CommandTarget {
    std::uint64_t sessionId;  // the host's id, sent with every command
    std::string path;         // the endpoint socket, connected anew for each command
};

class RpcClientSessions {
public:
    // Ids are handed out from `firstId` on, two per session, never reused.
    explicit RpcClientSessions(std::uint64_t firstId) : next_(firstId) {}

    // Sends OPEN to the endpoint and, on status 0, keeps the session socket and fills both handle cells.
    // serverInfo has room for `serverInfoRoom` code units plus the terminator (87 when negative); at
    // most 128 of them are written. On any other status both cells hold 0.
    std::int32_t Open(const char16_t* endpoint, const char16_t* clientId, std::int64_t serverInfoRoom,
                      char16_t* serverInfo, void** handleBinding, void** contextHandle);
    // The session a context handle names; nothing for a zero handle or an id the table does not hold.
    std::optional<CommandTarget> Find(const void* contextHandle);
    // Takes the session out of the table, zeroes both cells, then sends CLOSE; the host's status, or the
    // transport's when it is gone.
    std::int32_t Close(void** handleBinding, void** contextHandle);

private:
    struct Session {
        std::uint64_t bindingId = 0;
        CommandTarget target;
        int fd = -1;  // the session socket, owned by the table entry
    };

    std::mutex mutex_;
    std::unordered_map<std::uint64_t, Session> sessions_;  // by context id
    std::uint64_t next_;
};

// Runs one command on a socket of its own: EXEC, then `progress` (when not null) for each PROGRESS text,
// then RESULT. On status 0 `*result` (when `result` is not null) receives a copy that std::free releases,
// or null when the service sent no reply; on any other status the reply is dropped.
std::int32_t ExecuteCommand(const CommandTarget& target, std::u16string_view module, std::uint32_t command,
                            std::u16string_view message, ProgressCallback progress, char16_t** result);

// Runs `body`, turning any exception into 14 (out of memory) or 1359.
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

}  // namespace Velmo::Platform::NativeRpc
