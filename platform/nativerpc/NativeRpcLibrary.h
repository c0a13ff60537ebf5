#pragma once
// Loads the native RPC client library (libvelmo_nativerpc.so) into a table of its five functions, the
// way the application loads the library on Windows. The process-wide table is also the test seam of
// everything that calls the library: a test installs a table of its own functions in its place.
#include <cstdint>
#include <string>

#include "platform/nativerpc/NativeRpcClient.h"
#include "platform/nativerpc/RpcLibraryTable.h"

namespace Velmo::Platform::NativeRpc {

// Error, Loaded() and the process-wide Default(), SetDefault() and ScopedOverride are RpcLibraryTable's.
struct NativeRpcLibrary : RpcLibraryTable<NativeRpcLibrary> {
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
    RpcUserAllocMemFn RpcUserAllocMem = nullptr;

    // dlopen(path, RTLD_NOW | RTLD_LOCAL) and dlsym of the five functions; never throws. A library that
    // fails to load, or lacks a function, gives a table whose functions do nothing and return status
    // 126 (open and close also zero the handle cells), with Error saying why, so callers never crash.
    static NativeRpcLibrary Load(const std::string& path);
    // $VELMO_NATIVERPC_LIBRARY when set; else libvelmo_nativerpc.so next to the executable when it is
    // there; else the library the build produced.
    static std::string DefaultPath();
};

}  // namespace Velmo::Platform::NativeRpc
