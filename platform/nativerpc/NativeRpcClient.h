#pragma once
// C interface of the maker's native RPC client library (libvelmo_nativerpc.so). Strings are NUL-terminated
// UTF-16; statuses are signed 32-bit Windows statuses, 0 for success. Handles are opaque ids, never pointers.
// Callers load it at run time through NativeRpcLibrary.h; the wire and the statuses are told in README.md.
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

// Opens a session with the endpoint. serverInfo has room for serverInfoSize code units plus the terminator;
// at most min(serverInfoSize, 128) are written. On any status but 0 both handle cells hold 0.
VELMO_NATIVERPC_API int32_t OpenRpcConnection(const char16_t* endpoint, const char16_t* clientId,
                                              int32_t serverInfoSize, char16_t* serverInfo, void** handleBinding,
                                              void** contextHandle);
// Runs one command; calls cb (on the calling thread) for each progress text before returning. On status 0
// *result holds a reply that RpcUserFreeMem releases (null when the service sent none); on any other status
// *result is left as it was.
VELMO_NATIVERPC_API int32_t RpcExecuteCommand(void* contextHandle, const char16_t* serviceProvider, uint32_t command,
                                              const char16_t* message, RpcCommandCallback cb, char16_t** result);
// Closes the session and zeroes both cells, also when the host is gone (status 1726).
VELMO_NATIVERPC_API int32_t CloseRpcConnection(void** handleBinding, void** contextHandle);
VELMO_NATIVERPC_API void RpcUserFreeMem(void* ptr);
VELMO_NATIVERPC_API void* RpcUserAllocMem(uint32_t size);

#ifdef __cplusplus
}
#endif
