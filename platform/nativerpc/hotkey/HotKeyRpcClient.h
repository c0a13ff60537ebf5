#pragma once
// C interface of the maker's programmable-key RPC client library (libvelmo_hotkey_nativerpc.so). Texts are
// NUL-terminated UTF-16; every size argument counts UTF-16 code units including the terminator (the
// text's length + 1); statuses are signed 32-bit Windows statuses, 0 for success. `context` is always
// the address of the cell that OpenRpcConnection filled, never the handle value itself; handles are
// opaque ids. Callers load the library at run time through HotKeyRpcLibrary.h; the wire is told in
// README.md beside this file.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VELMO_HOTKEY_NATIVERPC_BUILD)
#define VELMO_HOTKEY_API __attribute__((visibility("default")))
#else
#define VELMO_HOTKEY_API
#endif

// Opens a session with the endpoint. serverInfo has room for serverInfoSize code units in all: at most
// serverInfoSize - 1 (and 128) are written, then the terminator. On any status but 0 both cells hold 0.
VELMO_HOTKEY_API int32_t OpenRpcConnection(const char16_t* endpoint, const char16_t* clientId, int32_t serverInfoSize,
                                           char16_t* serverInfo, void** handleBinding, void** contextHandle);
// Closes the session and zeroes both cells, also when the host is gone (status 1726).
VELMO_HOTKEY_API int32_t CloseRpcConnection(void** handleBinding, void** contextHandle);

// The reading calls: on status 0 the out cell holds a reply that RpcUserFreeMem releases (null when the
// service sent none); on any other status the out cell is left as it was. configSize is not used.
VELMO_HOTKEY_API int32_t RpcReadPKConfig(void** context, int32_t idSize, const char16_t** userId, int32_t configSize,
                                         char16_t** configData);
VELMO_HOTKEY_API int32_t RpcReadPKState(void** context, char16_t** logData);
VELMO_HOTKEY_API int32_t RpcReadSysInfo(void** context, char16_t** sysData);
VELMO_HOTKEY_API int32_t RpcReadUserAppInfo(void** context, char16_t** sysData);

// The reporting calls: only the status comes back.
VELMO_HOTKEY_API int32_t RpcSavePKConfig(void** context, int32_t idSize, const char16_t** userId, int32_t configSize,
                                         const char16_t** configData);
VELMO_HOTKEY_API int32_t RpcSetUserAppIconPath(void** context, int32_t size, const char16_t** folderPath);

VELMO_HOTKEY_API void RpcUserFreeMem(void* ptr);
VELMO_HOTKEY_API void* RpcUserAllocMem(uint32_t size);

#ifdef __cplusplus
}
#endif
