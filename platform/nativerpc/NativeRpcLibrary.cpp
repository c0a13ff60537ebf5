/*
 * Binds the five function names of the client library to the fields of a table, giving the loader
 * a fallback for each one, and passes on the inputs from which the default path is chosen.
 */
#include "platform/nativerpc/NativeRpcLibrary.h"

#include "platform/nativerpc/RpcLibraryLoader.h"
#include "platform/nativerpc/RpcStatus.h"

#ifndef VELMO_NATIVERPC_DEFAULT_PATH
#define VELMO_NATIVERPC_DEFAULT_PATH "libvelmo_nativerpc.so"
#endif

namespace Velmo::Platform::NativeRpc {

namespace {

// Returns the status without calling the callback or writing the result cell, so that cell keeps
// whatever the caller put there.
int32_t UnavailableExecute(void*, const char16_t*, uint32_t, const char16_t*, RpcCommandCallback, char16_t**) {
    return RpcStatus::ModuleNotFound;
}

}  // namespace

NativeRpcLibrary NativeRpcLibrary::Load(const std::string& path) {
    return LoadRpcLibrary<NativeRpcLibrary>(path, "native RPC library", [](NativeRpcLibrary& table, auto each) {
        each(table.OpenRpcConnection, "OpenRpcConnection", UnavailableOpen);
        each(table.RpcExecuteCommand, "RpcExecuteCommand", UnavailableExecute);
        each(table.CloseRpcConnection, "CloseRpcConnection", UnavailableClose);
        each(table.RpcUserFreeMem, "RpcUserFreeMem", UnavailableFree);
        each(table.RpcUserAllocMem, "RpcUserAllocMem", UnavailableAlloc);
    });
}

std::string NativeRpcLibrary::DefaultPath() {
    return LibraryPath("VELMO_NATIVERPC_LIBRARY", "libvelmo_nativerpc.so", VELMO_NATIVERPC_DEFAULT_PATH);
}

}  // namespace Velmo::Platform::NativeRpc
