#pragma once
// The five functions of the native RPC client library, as the client calls them. The default table is the
// library the platform loader holds (a test may have installed its own there); a client can also be made
// over a table of its own.
#include <cstdint>
#include <memory>

#include "platform/nativerpc/NativeRpcClient.h"

namespace Qx::Bridge::Client {

struct NativeMethods {
    using OpenRpcConnectionFn = int32_t (*)(const char16_t* endpoint, const char16_t* clientId, int32_t serverInfoSize,
                                            char16_t* serverInfo, void** handleBinding, void** contextHandle);
    using RpcExecuteCommandFn = int32_t (*)(void* contextHandle, const char16_t* serviceProvider, uint32_t command,
                                            const char16_t* message, RpcCommandCallback cb, char16_t** result);
    using CloseRpcConnectionFn = int32_t (*)(void** handleBinding, void** contextHandle);
    using RpcUserFreeMemFn = void (*)(void* ptr);
    using RpcUserAllocMemFn = void* (*)(uint32_t size);

    OpenRpcConnectionFn OpenRpcConnection = nullptr;
    RpcExecuteCommandFn RpcExecuteCommand = nullptr;
    CloseRpcConnectionFn CloseRpcConnection = nullptr;
    RpcUserFreeMemFn RpcUserFreeMem = nullptr;
    RpcUserAllocMemFn RpcUserAllocMem = nullptr;  // declared, never called

    // Keeps whatever the functions belong to alive while a copy of the table is in use.
    std::shared_ptr<const void> Owner;

    // The loader's current table (the library, loaded on first use, or a test's replacement).
    static NativeMethods Default();
};

}  // namespace Qx::Bridge::Client
