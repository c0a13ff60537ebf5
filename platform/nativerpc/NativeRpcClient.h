#pragma once
// C interface of the maker's native RPC client library (libvelmo_nativerpc.so). Strings are NUL-terminated
// UTF-16; statuses are signed 32-bit Windows statuses, 0 for success. Handles are opaque ids, never pointers.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VELMO_NATIVERPC_BUILD)
#define VELMO_NATIVERPC_API __attribute__((visibility("default")))
#else
#define VELMO_NATIVERPC_API
#endif

typedef void (*RpcCommandCallback)(const char16_t* data);

// Opens a session with the endpoint. serverInfo has room for serverInfoSize code units plus the terminator.
VELMO_NATIVERPC_API int32_t OpenRpcConnection(const char16_t* endpoint, const char16_t* clientId, int32_t serverInfoSize,
                                              char16_t* serverInfo, void** handleBinding, void** contextHandle);
// Runs one command; calls cb for each progress text before returning. On status 0 *result holds a reply that
// RpcUserFreeMem releases (null when the service sent none).
VELMO_NATIVERPC_API int32_t RpcExecuteCommand(void* contextHandle, const char16_t* serviceProvider, uint32_t command,
                                              const char16_t* message, RpcCommandCallback cb, char16_t** result);
VELMO_NATIVERPC_API int32_t CloseRpcConnection(void** handleBinding, void** contextHandle);
VELMO_NATIVERPC_API void RpcUserFreeMem(void* ptr);
VELMO_NATIVERPC_API void* RpcUserAllocMem(uint32_t size);

#ifdef __cplusplus
}
#endif
