// The programmable-key client library: the C functions of HotKeyRpcClient.h over the same Unix socket wire
// as the first client library (../../README.md), with the commands of ../README.md. Built only into
// libvelmo_hotkey_nativerpc.so, with every other symbol hidden, so its names and its copy of the wire
// code never meet those of the first library in one process.
//
// A session is one socket from OPEN to CLOSE; every command connects a socket of its own. The sessions
// and the wire are RpcClientSessions.h's (../../library/), with ids of this library's own tag. No function
// raises an exception past the C boundary, none times out, and none logs: configurations carry personal
// data.
#include "platform/nativerpc/hotkey/HotKeyRpcClient.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/nativerpc/hotkey/HotKeyProtocol.h"
#include "platform/nativerpc/library/RpcClientSessions.h"

namespace {

using namespace Velmo::Platform::NativeRpc;
using Velmo::Platform::NativeRpc::HotKey::HotKeyCommand;

RpcClientSessions& Sessions() {
    // Ids carry a tag of this library in their top bits, so the small ids the first library hands out
    // (or any other value that was never ours) are unknown here, not a session that happens to match.
    static auto* table = new RpcClientSessions(0x4B59000000000000ULL | 1);  // lives until exit
    return *table;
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
            case u'"':
                out += u"\\\"";
                break;
            case u'\\':
                out += u"\\\\";
                break;
            case u'\n':
                out += u"\\n";
                break;
            case u'\r':
                out += u"\\r";
                break;
            case u'\t':
                out += u"\\t";
                break;
            case u'\b':
                out += u"\\b";
                break;
            case u'\f':
                out += u"\\f";
                break;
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

// The session a context cell names: nothing for a null cell address, a zero handle or an id the table
// does not hold (a client that never opened, or closed already).
std::optional<CommandTarget> TargetOf(void** context) {
    if (!context) return std::nullopt;
    return Sessions().Find(*context);
}

// Runs one command of the service module; on status 0 `*out` (when `out` is not null) receives the reply.
std::int32_t Run(const CommandTarget& target, HotKeyCommand command, const std::u16string& message, char16_t** out) {
    std::u16string module(HotKey::ServiceModule.begin(), HotKey::ServiceModule.end());
    return ExecuteCommand(target, module, static_cast<std::uint32_t>(command), message, nullptr, out);
}

std::int32_t Read(const CommandTarget& target, HotKeyCommand command, const std::u16string& message, char16_t** out) {
    if (!out) return RpcStatus::InvalidParameter;
    return Run(target, command, message, out);
}

// A reading call without arguments.
std::int32_t ReadPlain(void** context, HotKeyCommand command, char16_t** out) {
    auto target = TargetOf(context);
    if (!target) return RpcStatus::InvalidHandle;
    return Read(*target, command, u"{}", out);
}

std::int32_t Report(const CommandTarget& target, HotKeyCommand command, const std::u16string& message) {
    return Run(target, command, message, nullptr);  // only the status counts
}

}  // namespace

extern "C" {

int32_t OpenRpcConnection(const char16_t* endpoint, const char16_t* clientId, int32_t serverInfoSize,
                          char16_t* serverInfo, void** handleBinding, void** contextHandle) {
    // serverInfoSize counts the terminator too.
    return Guarded([&] {
        return Sessions().Open(endpoint, clientId, std::int64_t{serverInfoSize} - 1, serverInfo, handleBinding,
                               contextHandle);
    });
}

int32_t CloseRpcConnection(void** handleBinding, void** contextHandle) {
    return Guarded([&] { return Sessions().Close(handleBinding, contextHandle); });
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
