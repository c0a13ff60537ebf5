#pragma once
// Loads the programmable-key client library (libvelmo_hotkey_nativerpc.so) into a table of its functions,
// with dlopen(RTLD_LOCAL), so its names (several are those of the first client library) never clash with
// another library's. The process-wide table is also the test seam of everything that calls the library.
#include <cstdint>
#include <string>

#include "platform/nativerpc/RpcLibraryTable.h"
#include "platform/nativerpc/hotkey/HotKeyRpcClient.h"

namespace Velmo::Platform::NativeRpc::HotKey {

// Error, Loaded() and the process-wide Default(), SetDefault() and ScopedOverride are RpcLibraryTable's.
struct HotKeyRpcLibrary : RpcLibraryTable<HotKeyRpcLibrary> {
    using OpenRpcConnectionFn = int32_t (*)(const char16_t* endpoint, const char16_t* clientId, int32_t serverInfoSize,
                                            char16_t* serverInfo, void** handleBinding, void** contextHandle);
    using CloseRpcConnectionFn = int32_t (*)(void** handleBinding, void** contextHandle);
    using RpcReadPKConfigFn = int32_t (*)(void** context, int32_t idSize, const char16_t** userId, int32_t configSize,
                                          char16_t** configData);
    using RpcSavePKConfigFn = int32_t (*)(void** context, int32_t idSize, const char16_t** userId, int32_t configSize,
                                          const char16_t** configData);
    using RpcReadTextFn = int32_t (*)(void** context, char16_t** data);
    using RpcSetUserAppIconPathFn = int32_t (*)(void** context, int32_t size, const char16_t** folderPath);
    using RpcUserFreeMemFn = void (*)(void* ptr);
    using RpcUserAllocMemFn = void* (*)(uint32_t size);

    OpenRpcConnectionFn OpenRpcConnection = nullptr;
    CloseRpcConnectionFn CloseRpcConnection = nullptr;
    RpcReadPKConfigFn RpcReadPKConfig = nullptr;
    RpcSavePKConfigFn RpcSavePKConfig = nullptr;
    RpcReadTextFn RpcReadPKState = nullptr;
    RpcReadTextFn RpcReadSysInfo = nullptr;
    RpcReadTextFn RpcReadUserAppInfo = nullptr;
    RpcSetUserAppIconPathFn RpcSetUserAppIconPath = nullptr;
    RpcUserFreeMemFn RpcUserFreeMem = nullptr;
    RpcUserAllocMemFn RpcUserAllocMem = nullptr;

    // dlopen(path, RTLD_NOW | RTLD_LOCAL) and dlsym of every function; never throws. A library that fails
    // to load, or lacks a function, gives a table whose functions do nothing and return status 126 (open
    // and close also zero the handle cells), with Error saying why.
    static HotKeyRpcLibrary Load(const std::string& path);
    // $VELMO_HOTKEY_NATIVERPC_LIBRARY when set; else libvelmo_hotkey_nativerpc.so next to the executable
    // when it is there; else the library the build produced.
    static std::string DefaultPath();
};

}  // namespace Velmo::Platform::NativeRpc::HotKey
