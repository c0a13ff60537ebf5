// The native RPC client library: the five C functions of NativeRpcClient.h over the Unix socket wire
// described in ../README.md. Built only into libvelmo_nativerpc.so, with every other symbol hidden.
//
// A session is one socket that stays open from OPEN to CLOSE; every command connects a socket of its
// own, so commands on one session run side by side and a close never disturbs a running command. The
// sessions and the wire are RpcClientSessions.h's. No function raises an exception past the C boundary,
// none times out, and none logs: request and reply texts carry passwords and personal data.
#include "platform/nativerpc/NativeRpcClient.h"

#include <cstdlib>

#include "platform/nativerpc/library/RpcClientSessions.h"

namespace {

using namespace Velmo::Platform::NativeRpc;

RpcClientSessions& Sessions() {
    static auto* table = new RpcClientSessions(1);  // lives until exit: no destructor races a late call
    return *table;
}

std::int32_t Execute(void* contextHandle, const char16_t* serviceProvider, std::uint32_t command,
                     const char16_t* message, RpcCommandCallback cb, char16_t** result) {
    auto target = Sessions().Find(contextHandle);
    if (!target) return RpcStatus::InvalidHandle;
    if (!serviceProvider || !message || !result) return RpcStatus::InvalidParameter;
    return ExecuteCommand(*target, serviceProvider, command, message, cb, result);
}

}  // namespace

extern "C" {

// serverInfoSize counts the code units of text serverInfo has room for, the terminator aside.
int32_t OpenRpcConnection(const char16_t* endpoint, const char16_t* clientId, int32_t serverInfoSize,
                          char16_t* serverInfo, void** handleBinding, void** contextHandle) {
    return Guarded(
        [&] { return Sessions().Open(endpoint, clientId, serverInfoSize, serverInfo, handleBinding, contextHandle); });
}

int32_t RpcExecuteCommand(void* contextHandle, const char16_t* serviceProvider, uint32_t command,
                          const char16_t* message, RpcCommandCallback cb, char16_t** result) {
    return Guarded([&] { return Execute(contextHandle, serviceProvider, command, message, cb, result); });
}

int32_t CloseRpcConnection(void** handleBinding, void** contextHandle) {
    return Guarded([&] { return Sessions().Close(handleBinding, contextHandle); });
}

void RpcUserFreeMem(void* ptr) { std::free(ptr); }

void* RpcUserAllocMem(uint32_t size) { return std::malloc(size == 0 ? 1 : size); }

}  // extern "C"
