#pragma once
// Loads the programmable-key client library (libvelmo_hotkey_nativerpc.so) into a table of its functions,
// with dlopen(RTLD_LOCAL), so its names (several are those of the first client library) never clash with
// another library's. The process-wide table is also the test seam of everything that calls the library.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/nativerpc/hotkey/HotKeyRpcClient.h"

namespace Velmo::Platform::NativeRpc::HotKey {

struct HotKeyRpcLibrary {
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

    // Empty when the library is loaded; otherwise why it is not (the path and the loader's reason).
    std::string Error;
    bool Loaded() const { return Error.empty(); }

    // dlopen(path, RTLD_NOW | RTLD_LOCAL) and dlsym of every function; never throws. A library that fails
    // to load, or lacks a function, gives a table whose functions do nothing and return status 126 (open
    // and close also zero the handle cells), with Error saying why.
    static HotKeyRpcLibrary Load(const std::string& path);
    // $VELMO_HOTKEY_NATIVERPC_LIBRARY when set; else libvelmo_hotkey_nativerpc.so next to the executable
    // when it is there; else the library the build produced.
    static std::string DefaultPath();
    // The replacement a test installed, else the library at DefaultPath(), loaded on first use.
    static std::shared_ptr<const HotKeyRpcLibrary> Default();
    // Installs a replacement (null restores the loaded library); returns the one it displaces.
    static std::shared_ptr<const HotKeyRpcLibrary> SetDefault(std::shared_ptr<const HotKeyRpcLibrary> table);

    class ScopedOverride {
    public:
        explicit ScopedOverride(HotKeyRpcLibrary table);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        std::shared_ptr<const HotKeyRpcLibrary> previous_;
    };
};

}  // namespace Velmo::Platform::NativeRpc::HotKey
