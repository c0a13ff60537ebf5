#pragma once
// Windows statuses that the RPC transport reports, as the real RPC runtime reports them.
#include <cstdint>

namespace Velmo::Platform::NativeRpc::RpcStatus {

inline constexpr std::int32_t Success = 0;
inline constexpr std::int32_t AccessDenied = 5;   // the peer runs as another user
inline constexpr std::int32_t InvalidHandle = 6;  // zero, unknown or stale handle or session
inline constexpr std::int32_t OutOfMemory = 14;
inline constexpr std::int32_t InvalidParameter = 87;     // null argument, bad endpoint name
inline constexpr std::int32_t ModuleNotFound = 126;      // the client library could not be loaded
inline constexpr std::int32_t InternalError = 1359;      // an unexpected failure inside the library
inline constexpr std::int32_t ServerUnavailable = 1722;  // no socket file, or nobody listening
inline constexpr std::int32_t CallFailed = 1726;         // connection lost before the closing frame
inline constexpr std::int32_t BadStubData = 1783;        // malformed or oversized frame

}  // namespace Velmo::Platform::NativeRpc::RpcStatus
