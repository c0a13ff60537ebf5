#pragma once
// Where endpoints live and how their sockets are reached. Each endpoint is a Unix domain stream socket
// `<folder>/<endpoint>`; the folder is $VELMO_RPC_DIR, else $XDG_RUNTIME_DIR/velmo-rpc, else
// /tmp/velmo-rpc-<uid>. Client and host both apply these rules and both check the peer's uid.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/UniqueFd.h"

namespace Velmo::Platform::NativeRpc {

inline constexpr std::size_t MaxEndpointNameLength = 100;

// A name of 1 to 100 characters from [A-Za-z0-9._-], other than "." and "..", so it cannot leave the folder.
bool IsValidEndpointName(std::u16string_view name);
bool IsValidEndpointName(std::string_view name);

// The endpoint folder by the rules above (read from the environment at each call).
std::string RpcFolder();
// Creates the folder with mode 0700 when it does not exist, then checks it: it must be a folder (not a link)
// owned by this process's user and closed to group and others, or another user could replace its sockets.
// 0 when it may be used; EACCES when it is refused, with `why` (when given) saying why; else the errno of
// the failure.
int EnsureRpcFolder(const std::string& folder, std::string* why = nullptr);
// `<folder>/<endpoint>`, or nothing when that path does not fit a Unix socket address.
std::optional<std::string> EndpointSocketPath(const std::string& folder, std::string_view endpoint);

// True when the peer of a connected Unix socket runs as this process's user or as root.
bool PeerIsTrusted(int fd);

using ::Velmo::Platform::UniqueFd;

// Connects to the endpoint socket at `path` and checks the peer. Returns 0 with `out` connected,
// 1722 when there is no socket or nobody listens, 5 when the socket or its peer belongs to another user.
std::int32_t ConnectEndpoint(const std::string& path, UniqueFd& out);

}  // namespace Velmo::Platform::NativeRpc
