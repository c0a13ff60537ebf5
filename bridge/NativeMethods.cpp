/*
 * Copies the five function pointers of the platform loader's current library into a table that
 * shares ownership of that library.
 */
#include "bridge/NativeMethods.h"

#include "platform/nativerpc/NativeRpcLibrary.h"

namespace Qx::Bridge::Client {

NativeMethods NativeMethods::Default() {
    auto library = ::Velmo::Platform::NativeRpc::NativeRpcLibrary::Default();
    NativeMethods m;
    m.OpenRpcConnection = library->OpenRpcConnection;
    m.RpcExecuteCommand = library->RpcExecuteCommand;
    m.CloseRpcConnection = library->CloseRpcConnection;
    m.RpcUserFreeMem = library->RpcUserFreeMem;
    m.RpcUserAllocMem = library->RpcUserAllocMem;
    // Moved last, because the lines above still read through library.
    m.Owner = std::move(library);
    return m;
}

}  // namespace Qx::Bridge::Client
