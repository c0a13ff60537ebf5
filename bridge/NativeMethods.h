#pragma once
// The five functions of the native RPC client library, as the client calls them. The default table is the
// library the platform loader holds (a test may have installed its own there); a client can also be made
// over a table of its own.
#include <cstdint>
#include <memory>

#include "platform/nativerpc/NativeRpcLibrary.h"

namespace Qx::Bridge::Client {

struct NativeMethods {
    using Library = ::Velmo::Platform::NativeRpc::NativeRpcLibrary;
    using OpenRpcConnectionFn = Library::OpenRpcConnectionFn;
    using RpcExecuteCommandFn = Library::RpcExecuteCommandFn;
    using CloseRpcConnectionFn = Library::CloseRpcConnectionFn;
    using RpcUserFreeMemFn = Library::RpcUserFreeMemFn;
    using RpcUserAllocMemFn = Library::RpcUserAllocMemFn;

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
