// The programmable-key client library: the C functions of HotKeyRpcClient.h over the same Unix socket wire
// as the first client library (../../README.md), with the commands of ../README.md. Built only into
// libvelmo_hotkey_nativerpc.so, with every other symbol hidden, so its names and its copy of the wire
// code never meet those of the first library in one process.
//
// A session is one socket from OPEN to CLOSE; every command connects a socket of its own. The handles
// handed out are ids into a locked table, never pointers: a zero, stale or foreign handle finds no entry
// and yields status 6. No function raises an exception past the C boundary, none times out, and none
// logs: configurations carry personal data.
#include "platform/nativerpc/hotkey/HotKeyRpcClient.h"

#include <algorithm>
#include <cstdio>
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
#include "platform/nativerpc/hotkey/HotKeyProtocol.h"

namespace {

using namespace Velmo::Platform::NativeRpc;
using Velmo::Platform::NativeRpc::HotKey::HotKeyCommand;

// Longest server-information text handed to a caller, in UTF-16 code units.
constexpr std::size_t ServerInfoLimit = 128;

struct Session {
    std::uint64_t bindingId = 0;
    std::uint64_t sessionId = 0;  // the host's id, sent with every command
    std::string path;             // the endpoint socket, connected anew for each command
    int fd = -1;                  // the session socket, owned by the table entry
};

struct CommandTarget {
    std::uint64_t sessionId;
    std::string path;
};

class SessionTable {
public:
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

    std::optional<Session> Remove(std::uint64_t binding, std::uint64_t context) {
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(context);
        if (it == sessions_.end() || it->second.bindingId != binding) return std::nullopt;
        Session s = std::move(it->second);
        sessions_.erase(it);
        return s;
    }

private:
    // Ids carry a tag of this library in their top bits, so the small ids the first library hands out
    // (or any other value that was never ours) are unknown here, not a session that happens to match.
    static constexpr std::uint64_t IdTag = 0x4B59000000000000ULL;

    std::mutex mutex_;
    std::unordered_map<std::uint64_t, Session> sessions_;
    std::uint64_t next_ = IdTag | 1;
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

char16_t* CopyToReply(const std::u16string& text) {
    auto* out = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    out[text.size()] = u'\0';
    return out;
}

// The text a (size, address of the text's address) pair names: up to its terminator, never more than
// size - 1 code units. Nothing for a null address or a size below 1.
std::optional<std::u16string_view> SizedText(std::int32_t size, const char16_t* const* text) {
    if (!text || !*text || size < 1) return std::nullopt;
    const char16_t* p = *text;
    std::size_t limit = static_cast<std::size_t>(size) - 1;
    std::size_t n = 0;
    while (n < limit && p[n] != u'\0') ++n;
    return std::u16string_view(p, n);
}

// A JSON string literal of a UTF-16 text (quotes, backslashes and control characters escaped).
void AppendJsonString(std::u16string& out, std::u16string_view text) {
    out.push_back(u'"');
    for (char16_t c : text) {
        switch (c) {
            case u'"': out += u"\\\""; break;
            case u'\\': out += u"\\\\"; break;
            case u'\n': out += u"\\n"; break;
            case u'\r': out += u"\\r"; break;
            case u'\t': out += u"\\t"; break;
            case u'\b': out += u"\\b"; break;
            case u'\f': out += u"\\f"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    for (const char* b = buf; *b; ++b) out.push_back(static_cast<char16_t>(*b));
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back(u'"');
}

struct Member {
    std::string_view name;
    std::u16string_view value;
};

std::u16string JsonObject(std::initializer_list<Member> members) {
    std::u16string out = u"{";
    bool first = true;
    for (const auto& m : members) {
        if (!first) out.push_back(u',');
        first = false;
        AppendJsonString(out, std::u16string(m.name.begin(), m.name.end()));
        out.push_back(u':');
        AppendJsonString(out, m.value);
    }
    out.push_back(u'}');
    return out;
}

std::optional<std::string> SocketPathFor(std::u16string_view endpoint) {
    std::string name(endpoint.begin(), endpoint.end());  // checked ASCII
    std::string folder = RpcFolder();
    EnsureRpcFolder(folder);  // a failure shows at connect
    return EndpointSocketPath(folder, name);
}

std::int32_t Open(const char16_t* endpoint, const char16_t* clientId, std::int32_t serverInfoSize, char16_t* serverInfo,
                  void** handleBinding, void** contextHandle) {
    if (handleBinding) *handleBinding = nullptr;
    if (contextHandle) *contextHandle = nullptr;
    if (!endpoint || !clientId || !serverInfo || !handleBinding || !contextHandle || serverInfoSize < 1)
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
    if (status != RpcStatus::Success) return status;

    std::size_t n = std::min({info.size(), ServerInfoLimit, static_cast<std::size_t>(serverInfoSize) - 1});
    auto [binding, context] = Sessions().Add(session, std::move(*path), fd.Get());
    fd.Release();
    std::memcpy(serverInfo, info.data(), n * sizeof(char16_t));
    serverInfo[n] = u'\0';
    *handleBinding = HandleOf(binding);
    *contextHandle = HandleOf(context);
    return RpcStatus::Success;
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

// The session a context cell names: nothing for a null cell address, a zero handle or an id the table
// does not hold (a client that never opened, or closed already).
std::optional<CommandTarget> TargetOf(void** context) {
    if (!context || !*context) return std::nullopt;
    return Sessions().Find(IdOf(*context));
}

// Runs one command; `reply` receives the reply of a status-0 result (nothing when the service sent none).
std::int32_t Execute(const CommandTarget& target, HotKeyCommand command, const std::u16string& message,
                     std::optional<std::u16string>& reply) {
    auto request = FrameWriter(FrameType::Exec)
                       .U64(target.sessionId)
                       .String(std::u16string(HotKey::ServiceModule.begin(), HotKey::ServiceModule.end()))
                       .U32(static_cast<std::uint32_t>(command))
                       .String(message)
                       .Finish();
    if (!request) return RpcStatus::BadStubData;

    UniqueFd fd;
    if (auto st = ConnectEndpoint(target.path, fd); st != RpcStatus::Success) return st;
    if (!WriteAll(fd.Get(), *request)) return RpcStatus::CallFailed;

    std::string body;
    for (;;) {
        if (auto r = ReadFrame(fd.Get(), body); r != FrameRead::Ok) return StatusOfRead(r);
        FrameReader frame(body);
        if (frame.Is(FrameType::Progress)) {  // these calls take no callback: progress is read and dropped
            frame.String();
            if (!frame.Complete()) return RpcStatus::BadStubData;
            continue;
        }
        if (!frame.Is(FrameType::Result)) return RpcStatus::BadStubData;
        std::int32_t status = frame.I32();
        std::uint8_t hasReply = frame.U8();
        std::u16string text = frame.String();
        if (!frame.Complete() || hasReply > 1) return RpcStatus::BadStubData;
        if (status == RpcStatus::Success && hasReply) reply = std::move(text);
        return status;
    }
}

std::int32_t Read(const CommandTarget& target, HotKeyCommand command, const std::u16string& message, char16_t** out) {
    if (!out) return RpcStatus::InvalidParameter;
    std::optional<std::u16string> reply;
    std::int32_t status = Execute(target, command, message, reply);
    if (status != RpcStatus::Success) return status;
    if (!reply) {
        *out = nullptr;
        return status;
    }
    char16_t* copy = CopyToReply(*reply);
    if (!copy) return RpcStatus::OutOfMemory;
    *out = copy;
    return status;
}

// A reading call without arguments.
std::int32_t ReadPlain(void** context, HotKeyCommand command, char16_t** out) {
    auto target = TargetOf(context);
    if (!target) return RpcStatus::InvalidHandle;
    return Read(*target, command, u"{}", out);
}

std::int32_t Report(const CommandTarget& target, HotKeyCommand command, const std::u16string& message) {
    std::optional<std::u16string> reply;  // only the status counts
    return Execute(target, command, message, reply);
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

int32_t CloseRpcConnection(void** handleBinding, void** contextHandle) {
    return Guarded([&] { return Close(handleBinding, contextHandle); });
}

int32_t RpcReadPKConfig(void** context, int32_t idSize, const char16_t** userId, int32_t, char16_t** configData) {
    return Guarded([&] {
        auto target = TargetOf(context);
        if (!target) return RpcStatus::InvalidHandle;
        auto id = SizedText(idSize, userId);
        if (!id || !configData) return RpcStatus::InvalidParameter;
        return Read(*target, HotKeyCommand::ReadPKConfig, JsonObject({{HotKey::UserIdMember, *id}}), configData);
    });
}

int32_t RpcSavePKConfig(void** context, int32_t idSize, const char16_t** userId, int32_t configSize,
                        const char16_t** configData) {
    return Guarded([&] {
        auto target = TargetOf(context);
        if (!target) return RpcStatus::InvalidHandle;
        auto id = SizedText(idSize, userId);
        auto config = SizedText(configSize, configData);
        if (!id || !config) return RpcStatus::InvalidParameter;
        return Report(*target, HotKeyCommand::SavePKConfig,
                      JsonObject({{HotKey::UserIdMember, *id}, {HotKey::ConfigDataMember, *config}}));
    });
}

int32_t RpcReadPKState(void** context, char16_t** logData) {
    return Guarded([&] { return ReadPlain(context, HotKeyCommand::ReadPKState, logData); });
}

int32_t RpcReadSysInfo(void** context, char16_t** sysData) {
    return Guarded([&] { return ReadPlain(context, HotKeyCommand::ReadSysInfo, sysData); });
}

int32_t RpcReadUserAppInfo(void** context, char16_t** sysData) {
    return Guarded([&] { return ReadPlain(context, HotKeyCommand::ReadUserAppInfo, sysData); });
}

int32_t RpcSetUserAppIconPath(void** context, int32_t size, const char16_t** folderPath) {
    return Guarded([&] {
        auto target = TargetOf(context);
        if (!target) return RpcStatus::InvalidHandle;
        auto path = SizedText(size, folderPath);
        if (!path) return RpcStatus::InvalidParameter;
        return Report(*target, HotKeyCommand::SetUserAppIconPath, JsonObject({{HotKey::FolderPathMember, *path}}));
    });
}

void RpcUserFreeMem(void* ptr) { std::free(ptr); }

void* RpcUserAllocMem(uint32_t size) { return std::malloc(size == 0 ? 1 : size); }

}  // extern "C"
