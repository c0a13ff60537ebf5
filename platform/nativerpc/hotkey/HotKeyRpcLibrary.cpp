#include "platform/nativerpc/hotkey/HotKeyRpcLibrary.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <type_traits>

#include "platform/nativerpc/RpcStatus.h"

#ifndef VELMO_HOTKEY_NATIVERPC_DEFAULT_PATH
#define VELMO_HOTKEY_NATIVERPC_DEFAULT_PATH "libvelmo_hotkey_nativerpc.so"
#endif

namespace Velmo::Platform::NativeRpc::HotKey {

namespace {

constexpr const char* LibraryFileName = "libvelmo_hotkey_nativerpc.so";

int32_t MissingOpen(const char16_t*, const char16_t*, int32_t, char16_t* serverInfo, void** handleBinding,
                    void** contextHandle) {
    if (handleBinding) *handleBinding = nullptr;
    if (contextHandle) *contextHandle = nullptr;
    if (serverInfo) serverInfo[0] = u'\0';
    return RpcStatus::ModuleNotFound;
}
int32_t MissingClose(void** handleBinding, void** contextHandle) {
    if (handleBinding) *handleBinding = nullptr;
    if (contextHandle) *contextHandle = nullptr;
    return RpcStatus::ModuleNotFound;
}
int32_t MissingReadConfig(void**, int32_t, const char16_t**, int32_t, char16_t**) { return RpcStatus::ModuleNotFound; }
int32_t MissingSaveConfig(void**, int32_t, const char16_t**, int32_t, const char16_t**) {
    return RpcStatus::ModuleNotFound;
}
int32_t MissingReadText(void**, char16_t**) { return RpcStatus::ModuleNotFound; }
int32_t MissingSetPath(void**, int32_t, const char16_t**) { return RpcStatus::ModuleNotFound; }
void MissingFree(void*) {}
void* MissingAlloc(uint32_t) { return nullptr; }

HotKeyRpcLibrary Unavailable(std::string error) {
    HotKeyRpcLibrary table;
    table.OpenRpcConnection = MissingOpen;
    table.CloseRpcConnection = MissingClose;
    table.RpcReadPKConfig = MissingReadConfig;
    table.RpcSavePKConfig = MissingSaveConfig;
    table.RpcReadPKState = MissingReadText;
    table.RpcReadSysInfo = MissingReadText;
    table.RpcReadUserAppInfo = MissingReadText;
    table.RpcSetUserAppIconPath = MissingSetPath;
    table.RpcUserFreeMem = MissingFree;
    table.RpcUserAllocMem = MissingAlloc;
    table.Error = std::move(error);
    return table;
}

std::string ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

struct DefaultState {
    std::mutex mutex;
    std::shared_ptr<const HotKeyRpcLibrary> loaded;
    std::shared_ptr<const HotKeyRpcLibrary> replacement;
};

DefaultState& State() {
    static auto* state = new DefaultState;  // never destroyed: calls may come during exit
    return *state;
}

}  // namespace

HotKeyRpcLibrary HotKeyRpcLibrary::Load(const std::string& path) {
    try {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            return Unavailable("Cannot load the programmable-key RPC library '" + path +
                               "': " + (why ? why : "unknown error"));
        }
        // The library stays loaded for the life of the process.
        HotKeyRpcLibrary table;
        std::string missing;
        auto find = [&](auto& slot, const char* name) {
            void* symbol = ::dlsym(handle, name);
            if (!symbol) missing += missing.empty() ? name : std::string(", ") + name;
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
        };
        find(table.OpenRpcConnection, "OpenRpcConnection");
        find(table.CloseRpcConnection, "CloseRpcConnection");
        find(table.RpcReadPKConfig, "RpcReadPKConfig");
        find(table.RpcSavePKConfig, "RpcSavePKConfig");
        find(table.RpcReadPKState, "RpcReadPKState");
        find(table.RpcReadSysInfo, "RpcReadSysInfo");
        find(table.RpcReadUserAppInfo, "RpcReadUserAppInfo");
        find(table.RpcSetUserAppIconPath, "RpcSetUserAppIconPath");
        find(table.RpcUserFreeMem, "RpcUserFreeMem");
        find(table.RpcUserAllocMem, "RpcUserAllocMem");
        if (!missing.empty())
            return Unavailable("The programmable-key RPC library '" + path + "' lacks the functions: " + missing);
        return table;
    } catch (const std::exception& e) {
        return Unavailable(std::string("Cannot load the programmable-key RPC library: ") + e.what());
    }
}

std::string HotKeyRpcLibrary::DefaultPath() {
    if (const char* env = std::getenv("VELMO_HOTKEY_NATIVERPC_LIBRARY"); env && *env) return env;
    if (auto folder = ExecutableFolder(); !folder.empty()) {
        std::error_code ec;
        auto beside = std::filesystem::path(folder) / LibraryFileName;
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return VELMO_HOTKEY_NATIVERPC_DEFAULT_PATH;
}

std::shared_ptr<const HotKeyRpcLibrary> HotKeyRpcLibrary::Default() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.replacement) return state.replacement;
    if (!state.loaded) state.loaded = std::make_shared<const HotKeyRpcLibrary>(Load(DefaultPath()));
    return state.loaded;
}

std::shared_ptr<const HotKeyRpcLibrary> HotKeyRpcLibrary::SetDefault(std::shared_ptr<const HotKeyRpcLibrary> table) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto previous = std::move(state.replacement);
    state.replacement = std::move(table);
    return previous;
}

HotKeyRpcLibrary::ScopedOverride::ScopedOverride(HotKeyRpcLibrary table)
    : previous_(SetDefault(std::make_shared<const HotKeyRpcLibrary>(std::move(table)))) {}

HotKeyRpcLibrary::ScopedOverride::~ScopedOverride() { SetDefault(std::move(previous_)); }

}  // namespace Velmo::Platform::NativeRpc::HotKey
