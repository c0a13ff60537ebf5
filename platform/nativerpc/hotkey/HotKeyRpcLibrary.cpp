/*
 * Tells the shared loader which functions the programmable-key library must export and where the
 * library lies. Load hands over a generic lambda that ties a table slot, its dlsym name and a
 * fallback of the same signature together in one statement. The fallbacks defined here ignore
 * their arguments and answer ModuleNotFound, so a caller needs no null check before a call.
 */
#include "platform/nativerpc/hotkey/HotKeyRpcLibrary.h"

#include "platform/nativerpc/RpcLibraryLoader.h"
#include "platform/nativerpc/RpcStatus.h"

#ifndef VELMO_HOTKEY_NATIVERPC_DEFAULT_PATH
// A bare file name without a slash, which dlopen looks up in the system's library search path.
#define VELMO_HOTKEY_NATIVERPC_DEFAULT_PATH "libvelmo_hotkey_nativerpc.so"
#endif

namespace Velmo::Platform::NativeRpc::HotKey {

namespace {

int32_t UnavailableReadConfig(void**, int32_t, const char16_t**, int32_t, char16_t**) {
    return RpcStatus::ModuleNotFound;
}
int32_t UnavailableSaveConfig(void**, int32_t, const char16_t**, int32_t, const char16_t**) {
    return RpcStatus::ModuleNotFound;
}
// The out cell stays as the caller left it, so the status must be checked before the text is read.
int32_t UnavailableReadText(void**, char16_t**) { return RpcStatus::ModuleNotFound; }
int32_t UnavailableSetPath(void**, int32_t, const char16_t**) { return RpcStatus::ModuleNotFound; }

}  // namespace

HotKeyRpcLibrary HotKeyRpcLibrary::Load(const std::string& path) {
    // The slots differ in type, hence the auto parameter. A slot without a line here keeps its
    // null initial value.
    auto functions = [](HotKeyRpcLibrary& table, auto each) {
        each(table.OpenRpcConnection, "OpenRpcConnection", UnavailableOpen);
        each(table.CloseRpcConnection, "CloseRpcConnection", UnavailableClose);
        each(table.RpcReadPKConfig, "RpcReadPKConfig", UnavailableReadConfig);
        each(table.RpcSavePKConfig, "RpcSavePKConfig", UnavailableSaveConfig);
        each(table.RpcReadPKState, "RpcReadPKState", UnavailableReadText);
        each(table.RpcReadSysInfo, "RpcReadSysInfo", UnavailableReadText);
        each(table.RpcReadUserAppInfo, "RpcReadUserAppInfo", UnavailableReadText);
        each(table.RpcSetUserAppIconPath, "RpcSetUserAppIconPath", UnavailableSetPath);
        each(table.RpcUserFreeMem, "RpcUserFreeMem", UnavailableFree);
        each(table.RpcUserAllocMem, "RpcUserAllocMem", UnavailableAlloc);
    };
    return LoadRpcLibrary<HotKeyRpcLibrary>(path, "programmable-key RPC library", functions);
}

std::string HotKeyRpcLibrary::DefaultPath() {
    return LibraryPath("VELMO_HOTKEY_NATIVERPC_LIBRARY", "libvelmo_hotkey_nativerpc.so",
                       VELMO_HOTKEY_NATIVERPC_DEFAULT_PATH);
}

}  // namespace Velmo::Platform::NativeRpc::HotKey
