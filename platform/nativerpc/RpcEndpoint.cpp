/*
 * Turns an endpoint name into a connected Unix socket, in steps that callers combine: check the
 * name, find the folder, create and check it, build the socket path, then connect. The functions
 * share no state, and the environment is read afresh for each folder lookup. EndpointSocketPath
 * does not check the name itself, so IsValidEndpointName has to come first for names from outside.
 */
#include "platform/nativerpc/RpcEndpoint.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/nativerpc/RpcStatus.h"

namespace Velmo::Platform::NativeRpc {

namespace {

// One template serves both public overloads, so UTF-16 and narrow names follow identical rules.
template <class Char>
bool ValidName(std::basic_string_view<Char> name) {
    if (name.empty() || name.size() > MaxEndpointNameLength) return false;
    if (name.size() == 1 && name[0] == Char('.')) return false;
    if (name.size() == 2 && name[0] == Char('.') && name[1] == Char('.')) return false;
    for (Char c : name) {
        bool ok = (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z')) ||
                  (c >= Char('0') && c <= Char('9')) || c == Char('.') || c == Char('_') || c == Char('-');
        if (!ok) return false;
    }
    return true;
}

// An unset variable and an empty one look the same to the caller, so RpcFolder moves on to its
// next choice in both cases.
std::string NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

bool IsValidEndpointName(std::u16string_view name) { return ValidName(name); }
bool IsValidEndpointName(std::string_view name) { return ValidName(name); }

std::string RpcFolder() {
    if (auto dir = NonEmptyEnv("VELMO_RPC_DIR"); !dir.empty()) return dir;
    if (auto runtime = NonEmptyEnv("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime + "/velmo-rpc";
    return "/tmp/velmo-rpc-" + std::to_string(::geteuid());
}

int EnsureRpcFolder(const std::string& folder, std::string* why) {
    // An existing folder is no error here, because the checks below decide whether it may be used.
    // Only the last path component is created; a missing parent gives ENOENT.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st {};
    // lstat does not follow a link, so a link to a good folder still fails the folder test.
    if (::lstat(folder.c_str(), &st) != 0) return errno;
    std::string problem;
    if (!S_ISDIR(st.st_mode)) {
        problem = "it is not a folder";
    } else if (st.st_uid != ::geteuid()) {
        problem = "it belongs to user " + std::to_string(st.st_uid) + ", not to this user (" +
                  std::to_string(::geteuid()) + ")";
    } else if ((st.st_mode & 077) != 0) {
        // Mode 0755, for example, has 0755 & 077 = 055 and is reported as "0755".
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        problem = std::string("it is open to group or others (mode ") + mode + ")";
    } else {
        return 0;
    }
    if (why) *why = "The RPC socket folder " + folder + " is not used: " + problem + ".";
    return EACCES;
}

std::optional<std::string> EndpointSocketPath(const std::string& folder, std::string_view endpoint) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(endpoint);
    // Using >= keeps one byte of sun_path for the terminating null.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
    return path;
}

bool PeerIsTrusted(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
    return cred.uid == ::geteuid() || cred.uid == 0;
}

std::int32_t ConnectEndpoint(const std::string& path, UniqueFd& out) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return RpcStatus::ServerUnavailable;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) return RpcStatus::ServerUnavailable;
    int rc;
    do {
        rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    // errno is still the one from connect, as nothing has run in between.
    if (rc != 0) return (errno == EACCES || errno == EPERM) ? RpcStatus::AccessDenied : RpcStatus::ServerUnavailable;
    if (!PeerIsTrusted(fd.Get())) return RpcStatus::AccessDenied;
    // `out` is assigned only after the peer check passes, so each failure leaves it as it was.
    out = std::move(fd);
    return RpcStatus::Success;
}

}  // namespace Velmo::Platform::NativeRpc
