#pragma once
// What the client-library loaders (NativeRpcLibrary.cpp, hotkey/HotKeyRpcLibrary.cpp) share: where a
// library is looked up, loading it into a table of function pointers, and the stand-ins of the calls both
// libraries have, for a table whose library did not load.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>

#include "platform/nativerpc/RpcStatus.h"

namespace Velmo::Platform::NativeRpc {

// $<envVar> when set and not empty; else <fileName> next to the executable when it is there; else
// builtPath.
inline std::string LibraryPath(const char* envVar, const char* fileName, const char* builtPath) {
    if (const char* env = std::getenv(envVar); env && *env) return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (auto folder = ec ? std::filesystem::path() : exe.parent_path(); !folder.empty()) {
        auto beside = folder / fileName;
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return builtPath;
}

// The calls both libraries have, as a table whose library did not load answers them: status 126, with
// the handle cells (and the server information) emptied.
inline int32_t UnavailableOpen(const char16_t*, const char16_t*, int32_t, char16_t* serverInfo, void** handleBinding,
                               void** contextHandle) {
    if (handleBinding) *handleBinding = nullptr;
    if (contextHandle) *contextHandle = nullptr;
    if (serverInfo) serverInfo[0] = u'\0';
    return RpcStatus::ModuleNotFound;
}
inline int32_t UnavailableClose(void** handleBinding, void** contextHandle) {
    if (handleBinding) *handleBinding = nullptr;
    if (contextHandle) *contextHandle = nullptr;
    return RpcStatus::ModuleNotFound;
}
inline void UnavailableFree(void*) {}
inline void* UnavailableAlloc(uint32_t) { return nullptr; }

// Loads the library at `path` with dlopen(RTLD_NOW | RTLD_LOCAL) into a Table. `functions(table, each)`
// calls each(table.Slot, "Name", standIn) for every function of the table. A library that does not load,
// or lacks a function, gives a table of the stand-ins instead, its Error naming the library (`what`), the
// path and the reason. Never throws. The library stays loaded for the life of the process.
template <class Table, class Functions>
Table LoadRpcLibrary(const std::string& path, const char* what, Functions functions) {
    auto unavailable = [&](std::string error) {
        Table table;
        functions(table, [](auto& slot, const char*, auto standIn) { slot = standIn; });
        table.Error = std::move(error);
        return table;
    };
    try {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            return unavailable(std::string("Cannot load the ") + what + " '" + path +
                               "': " + (why ? why : "unknown error"));
        }
        Table table;
        std::string missing;
        functions(table, [&](auto& slot, const char* name, auto) {
            void* symbol = ::dlsym(handle, name);
            if (!symbol) missing += missing.empty() ? name : std::string(", ") + name;
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
        });
        if (!missing.empty())
            return unavailable(std::string("The ") + what + " '" + path + "' lacks the functions: " + missing);
        return table;
    } catch (const std::exception& e) {
        return unavailable(std::string("Cannot load the ") + what + ": " + e.what());
    }
}

}  // namespace Velmo::Platform::NativeRpc
