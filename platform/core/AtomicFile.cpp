/*
 * Builds a file's new content under a temporary name in the target's folder, then gives it its
 * final name with one rename. Bytes go through Write, and either commit first calls Flush, which
 * syncs and closes the descriptor, so no writing is possible afterwards. The destructor removes
 * the temporary unless a commit set committed_, which is how every failure on the way cleans up
 * after itself.
 */
#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace Velmo::Platform {
namespace {

// The fault seam: -1 is none.
std::atomic<std::int64_t> failWritesAfter{-1};

std::string StepText(AtomicFileError::Step step) {
    switch (step) {
        case AtomicFileError::Step::Create:
            return "cannot be created";
        case AtomicFileError::Step::Write:
            return "cannot be written";
        case AtomicFileError::Step::Commit:
            return "cannot be put in place";
    }
    return "cannot be written";
}

// Stays in the target's folder because a rename cannot cross file systems. Process id, counter and
// random number keep concurrent writers apart, as in ".doc.json.4211-0-9f3a.tmp".
std::filesystem::path TempPathFor(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    return target.parent_path() /
           fmt::format(".{}.{}-{}-{:x}.tmp", target.filename().string(), ::getpid(), counter.fetch_add(1), rng());
}

}  // namespace

AtomicFileError::AtomicFileError(Step step, int error, const std::filesystem::path& target)
    : std::system_error(error, std::generic_category(),
                        fmt::format("The file '{}' {}", target.string(), StepText(step))),
      step_(step) {}

AtomicFile::AtomicFile(std::filesystem::path target, mode_t mode) : target_(std::move(target)) {
    temp_ = TempPathFor(target_);
    // O_EXCL and O_NOFOLLOW make this fail rather than open something already there under the
    // temporary's name. When it throws, the destructor does not run, and there is nothing to
    // remove.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) throw AtomicFileError(AtomicFileError::Step::Create, errno, target_);
    // A replaced file keeps its permissions.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

void AtomicFile::FailWritesAfterForTesting(std::optional<std::size_t> bytes) {
    failWritesAfter.store(bytes ? static_cast<std::int64_t>(*bytes) : -1);
}

void AtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0 || flushed_) throw AtomicFileError(AtomicFileError::Step::Write, EBADF, target_);
    bool fail = false;
    if (std::int64_t limit = failWritesAfter.load(); limit >= 0) {
        // The limit counts the bytes of the whole file, not of one call: with limit 4 and nothing
        // written, a 20-byte write puts down 4 bytes and then fails.
        auto allowed = static_cast<std::size_t>(limit) > written_ ? static_cast<std::size_t>(limit) - written_ : 0;
        if (bytes.size() > allowed) {
            bytes = bytes.substr(0, allowed);
            fail = true;
        }
    }
    // One write may take only part of the bytes, so the rest is offered again; a signal before any
    // byte just repeats the call.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AtomicFileError(AtomicFileError::Step::Write, errno, target_);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written_ += static_cast<std::size_t>(n);
    }
    if (fail) throw AtomicFileError(AtomicFileError::Step::Write, EIO, target_);
}

// Does nothing the second time, which lets CommitIfAbsent be called again with another name.
void AtomicFile::Flush() {
    if (flushed_) return;
    if (fd_ < 0) throw AtomicFileError(AtomicFileError::Step::Write, EBADF, target_);
    if (::fsync(fd_) != 0) throw AtomicFileError(AtomicFileError::Step::Write, errno, target_);
    // Gives up the descriptor before closing, so the destructor cannot close the same number twice
    // if close reports an error.
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) throw AtomicFileError(AtomicFileError::Step::Write, errno, target_);
    flushed_ = true;
}

void AtomicFile::CommitReplacing() {
    Flush();
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        throw AtomicFileError(AtomicFileError::Step::Commit, errno, target_);
    committed_ = true;
}

bool AtomicFile::CommitIfAbsent(const std::filesystem::path& name) {
    Flush();
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
        committed_ = true;
        return true;
    }
    // Saved at once, since later calls may overwrite errno.
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename: a hard link is made only where nothing is.
        if (::link(temp_.c_str(), name.c_str()) == 0) {
            ::unlink(temp_.c_str());
            committed_ = true;
            return true;
        }
        err = errno;
    }
    // Reached from either the rename or the link. The temporary stays, ready for another name.
    if (err == EEXIST) return false;
    throw AtomicFileError(AtomicFileError::Step::Commit, err, name);
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view content, mode_t mode) {
    AtomicFile file(target, mode);
    file.Write(content);
    file.CommitReplacing();
}

}  // namespace Velmo::Platform
