#include "platform/core/ConfinedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/core/UniqueFd.h"

namespace Velmo::Platform {

namespace {

constexpr std::string_view kTempPrefix = ".velmo-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 8;

// Where in a name a failure happened: at its last part, or on the way to it.
enum class At { Leaf, Parent };

[[noreturn]] void Fail(int err, const std::filesystem::path& path, At at = At::Leaf) {
    const std::string p = path.string();
    switch (err) {
        case ENOENT:
            if (at == At::Parent) throw FileAccessError(err, fmt::format("Could not find a part of the path '{}'.", p));
            throw FileAccessError(err, fmt::format("Could not find file '{}'.", p));
        case ENOTDIR:
            throw FileAccessError(err, fmt::format("Could not find a part of the path '{}'.", p));
        case EACCES:
        case EPERM:
        case EISDIR:
            throw FileAccessError(err, fmt::format("Access to the path '{}' is denied.", p));
        case ENAMETOOLONG:
            throw FileAccessError(err, fmt::format("The path '{}' is too long.", p));
        case ELOOP:
            if (at == At::Parent)
                throw FileAccessError(
                    err, fmt::format("The path '{}' passes through a symbolic link; links are not followed.", p));
            throw FileAccessError(err, fmt::format("The path '{}' is a symbolic link; links are not followed.", p));
        case EINVAL:
            throw FileAccessError(err, fmt::format("The path '{}' is not a regular file.", p));
        default:
            throw FileAccessError(err, fmt::format("{}: '{}'", std::system_category().message(err), p));
    }
}

// Refuses what is not a regular file: a folder as access denied, a link and a special file by name.
void RequireRegular(const struct stat& st, const std::filesystem::path& path) {
    if (S_ISREG(st.st_mode)) return;
    if (S_ISDIR(st.st_mode)) Fail(EISDIR, path);
    if (S_ISLNK(st.st_mode)) Fail(ELOOP, path);
    Fail(EINVAL, path);
}

// The parts of a relative name; empty and "." parts are dropped. `endsInFolder` tells that the name
// ends in "/" (or is empty), so its last part is a folder and not a file.
std::vector<std::string> Parts(std::string_view name, bool& endsInFolder) {
    if (name.find('\0') != std::string_view::npos) throw std::invalid_argument("Illegal characters in path.");
    if (!name.empty() && name.front() == '/')
        throw std::invalid_argument(fmt::format("The name '{}' is not relative to its folder.", name));
    std::vector<std::string> parts;
    endsInFolder = true;
    std::size_t start = 0;
    while (start <= name.size()) {
        auto slash = name.find('/', start);
        auto part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..")
            throw std::invalid_argument(fmt::format("The name '{}' is not allowed: it leaves its folder.", name));
        if (!part.empty() && part != ".") {
            parts.emplace_back(part);
            endsInFolder = slash != std::string_view::npos;
        } else if (slash == std::string_view::npos && !part.empty()) {
            endsInFolder = true;  // a last "." names the folder
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

// The folder that holds a name's last part, opened without following any link, and that last part
// (empty when the name itself is a folder).
struct Resolved {
    UniqueFd folder;
    std::string leaf;
};

Resolved Resolve(const std::filesystem::path& root, std::string_view name, const std::filesystem::path& full) {
    bool endsInFolder = false;
    auto parts = Parts(name, endsInFolder);
    Resolved r{UniqueFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), {}};
    if (r.folder.Get() < 0) Fail(errno, full, At::Parent);
    std::size_t folders = endsInFolder ? parts.size() : parts.size() - 1;
    for (std::size_t i = 0; i < folders; ++i) {
        UniqueFd next(::openat(r.folder.Get(), parts[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) Fail(errno, full, At::Parent);
        struct stat st {};
        if (::fstat(next.Get(), &st) != 0) Fail(errno, full, At::Parent);
        if (S_ISLNK(st.st_mode)) Fail(ELOOP, full, At::Parent);
        if (!S_ISDIR(st.st_mode)) Fail(ENOTDIR, full, At::Parent);
        r.folder = std::move(next);
    }
    if (!endsInFolder) r.leaf = parts.back();
    return r;
}

void WriteAll(int fd, std::string_view data, const std::filesystem::path& path) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(errno, path);
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string TemporaryName() {
    static constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name(kTempPrefix);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    for (std::size_t i = 0; i < kTempRandom; ++i) name.push_back(kChars[pick(random)]);
    name += kTempSuffix;
    return name;
}

// Removes the temporary files of a folder that a writer killed on the way left behind. A writer holds a
// lock on its temporary file from just after making it until it is renamed; one that is unlocked and has
// not changed for a while has no writer any more.
void RemoveStaleTemporaries(int folder) {
    UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.Get() < 0) return;
    DIR* dir = ::fdopendir(listing.Get());
    if (!dir) return;
    listing.Release();
    const auto now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!ConfinedFolder::IsTemporaryName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < ConfinedFolder::StaleAfter.count()) continue;
        UniqueFd file(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.Get() < 0 || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

// A temporary file of a folder holding the whole new content, flushed, under a lock while it lives (so no
// writer's file counts as stale); removed unless it was committed under its real name.
class Temporary {
public:
    Temporary(int folder, std::string_view bytes, const std::filesystem::path& full, mode_t mode,
              std::optional<mode_t> exactMode)
        : folder_(folder) {
        for (int attempt = 0; fd_.Get() < 0; ++attempt) {
            name_ = TemporaryName();
            fd_.Reset(::openat(folder, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (fd_.Get() < 0 && (errno != EEXIST || attempt == 10)) Fail(errno == ENOENT ? ENOTDIR : errno, full);
        }
        try {
            if (::flock(fd_.Get(), LOCK_EX) != 0) Fail(errno, full);
            if (exactMode) ::fchmod(fd_.Get(), *exactMode);
            WriteAll(fd_.Get(), bytes, full);
            if (::fsync(fd_.Get()) != 0) Fail(errno, full);
        } catch (...) {
            ::unlinkat(folder_, name_.c_str(), 0);
            throw;
        }
    }
    ~Temporary() {
        if (!committed_) ::unlinkat(folder_, name_.c_str(), 0);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    const std::string& Name() const { return name_; }
    void Committed() { committed_ = true; }

private:
    int folder_;
    std::string name_;
    UniqueFd fd_;
    bool committed_ = false;
};

// Where a write goes: the folder and last part of the name, and the file there already, if any (which must
// be a regular one).
struct WriteTarget {
    Resolved at;
    std::optional<struct stat> existing;
};

WriteTarget ResolveForWriting(const std::filesystem::path& root, std::string_view name,
                              const std::filesystem::path& full) {
    WriteTarget t{Resolve(root, name, full), std::nullopt};
    if (t.at.leaf.empty()) Fail(EISDIR, full);
    if (ConfinedFolder::IsTemporaryName(t.at.leaf))
        throw std::invalid_argument(fmt::format("The name '{}' is reserved for temporary files.", name));
    struct stat st {};
    if (::fstatat(t.at.folder.Get(), t.at.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        RequireRegular(st, full);
        t.existing = st;
    } else if (errno != ENOENT) {
        Fail(errno, full);
    }
    return t;
}

}  // namespace

bool ConfinedFolder::IsTemporaryName(std::string_view fileName) {
    if (fileName.size() != kTempPrefix.size() + kTempRandom + kTempSuffix.size()) return false;
    if (!fileName.starts_with(kTempPrefix) || !fileName.ends_with(kTempSuffix)) return false;
    for (char c : fileName.substr(kTempPrefix.size(), kTempRandom))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

std::string ConfinedFolder::ReadFile(std::string_view name) const {
    const auto full = root_ / name;
    auto r = Resolve(root_, name, full);
    if (r.leaf.empty()) Fail(EISDIR, full);
    // Looked at before it is opened, so a FIFO or a device is never opened at all; opened without blocking
    // and looked at again, in case it was replaced in between.
    struct stat st {};
    if (::fstatat(r.folder.Get(), r.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) Fail(errno, full);
    RequireRegular(st, full);
    UniqueFd fd(::openat(r.folder.Get(), r.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) Fail(errno, full);
    if (::fstat(fd.Get(), &st) != 0) Fail(errno, full);
    RequireRegular(st, full);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(errno, full);
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void ConfinedFolder::WriteFile(std::string_view name, std::string_view bytes) const {
    const auto full = root_ / name;
    auto target = ResolveForWriting(root_, name, full);
    const int folder = target.at.folder.Get();
    const std::string& leaf = target.at.leaf;
    RemoveStaleTemporaries(folder);

    Temporary temp(folder, bytes, full, 0666,
                   target.existing ? target.existing->st_mode & 07777 : std::optional<mode_t>());
    if (::renameat(folder, temp.Name().c_str(), folder, leaf.c_str()) != 0)
        Fail(errno == ENOTDIR ? EISDIR : errno, full);
    temp.Committed();
}

bool ConfinedFolder::CreateFile(std::string_view name, std::string_view bytes, mode_t mode) const {
    const auto full = root_ / name;
    auto r = Resolve(root_, name, full);
    if (r.leaf.empty()) Fail(EISDIR, full);
    if (IsTemporaryName(r.leaf))
        throw std::invalid_argument(fmt::format("The name '{}' is reserved for temporary files.", name));
    const int folder = r.folder.Get();
    struct stat st {};
    if (::fstatat(folder, r.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return false;
    RemoveStaleTemporaries(folder);
    Temporary temp(folder, bytes, full, mode, std::nullopt);
    if (::renameat2(folder, temp.Name().c_str(), folder, r.leaf.c_str(), RENAME_NOREPLACE) != 0) {
        int err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // A file system without the no-replace rename: a hard link is made only where nothing is.
            err = ::linkat(folder, temp.Name().c_str(), folder, r.leaf.c_str(), 0) == 0 ? 0 : errno;
            if (err == 0) return true;  // the temporary's own name goes with it
        }
        if (err == EEXIST) return false;
        Fail(err, full);
    }
    temp.Committed();
    return true;
}

void ConfinedFolder::CreateFolder(std::string_view name, mode_t mode) const {
    const auto full = root_ / name;
    auto r = Resolve(root_, name, full);
    if (r.leaf.empty()) return;  // the root itself, or a folder already opened on the way
    if (::mkdirat(r.folder.Get(), r.leaf.c_str(), mode) == 0) return;
    if (errno != EEXIST) Fail(errno, full, errno == ENOENT ? At::Parent : At::Leaf);
    struct stat st {};
    if (::fstatat(r.folder.Get(), r.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) Fail(errno, full);
    if (S_ISLNK(st.st_mode)) Fail(ELOOP, full);
    if (!S_ISDIR(st.st_mode)) Fail(ENOTDIR, full);
}

bool ConfinedFolder::DeleteFile(std::string_view name) const {
    const auto full = root_ / name;
    auto r = Resolve(root_, name, full);
    if (r.leaf.empty()) Fail(EISDIR, full);
    struct stat st {};
    if (::fstatat(r.folder.Get(), r.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return false;
        Fail(errno, full);
    }
    RequireRegular(st, full);
    if (::unlinkat(r.folder.Get(), r.leaf.c_str(), 0) != 0) Fail(errno, full);
    return true;
}

void ConfinedFolder::AppendFile(std::string_view name, std::string_view bytes) const {
    const auto full = root_ / name;
    auto target = ResolveForWriting(root_, name, full);
    const int folder = target.at.folder.Get();
    const std::string& leaf = target.at.leaf;
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = true;
    UniqueFd fd(::openat(folder, leaf.c_str(), kFlags | O_CREAT | O_EXCL, 0666));
    if (fd.Get() < 0 && errno == EEXIST) {
        created = false;
        fd.Reset(::openat(folder, leaf.c_str(), kFlags));
    }
    if (fd.Get() < 0) Fail(errno, full, errno == ENOENT ? At::Parent : At::Leaf);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) Fail(errno, full);
    RequireRegular(st, full);
    try {
        WriteAll(fd.Get(), bytes, full);
    } catch (...) {
        // Nothing of a failed append stays, so a retry cannot repeat what was written.
        if (created) {
            ::unlinkat(folder, leaf.c_str(), 0);
        } else if (::ftruncate(fd.Get(), st.st_size) != 0) {
            // the append's own failure is the one reported
        }
        throw;
    }
}

bool ConfinedFolder::IsFile(std::string_view name) const {
    const auto full = root_ / name;
    Resolved r;
    try {
        r = Resolve(root_, name, full);
    } catch (const FileAccessError& e) {
        if (e.Error() == ELOOP) throw;
        return false;  // a missing folder on the way, or one that cannot be looked into
    }
    if (r.leaf.empty()) return false;
    struct stat st {};
    if (::fstatat(r.folder.Get(), r.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISREG(st.st_mode)) return true;
    if (S_ISDIR(st.st_mode)) return false;
    RequireRegular(st, full);  // a link or a special file
    return false;
}

}  // namespace Velmo::Platform
