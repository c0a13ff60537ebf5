#include "bridge/NativeMethods.h"

#if __has_include("platform/nativerpc/NativeRpcLibrary.h")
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
    m.Owner = std::move(library);
    return m;
}

}  // namespace Qx::Bridge::Client
#else
namespace Qx::Bridge::Client {
namespace {
int32_t Open(const char16_t*, const char16_t*, int32_t, char16_t*, void** b, void** c) {
    *b = nullptr;
    *c = nullptr;
    return 126;
}
int32_t Exec(void*, const char16_t*, uint32_t, const char16_t*, RpcCommandCallback, char16_t**) { return 126; }
int32_t Close(void** b, void** c) {
    *b = nullptr;
    *c = nullptr;
    return 126;
}
void Free(void*) {}
void* Alloc(uint32_t) { return nullptr; }
}  // namespace
NativeMethods NativeMethods::Default() { return NativeMethods{Open, Exec, Close, Free, Alloc, nullptr}; }
}  // namespace Qx::Bridge::Client
#endif
