#pragma once
// A file's new content, written to a temporary file beside it and put in place in one step once it is
// complete and flushed: a reader sees the old content or the whole new one, never a part, and a failure
// (or a crash) leaves the old file as it was. The temporary's name starts with "." and ends in ".tmp".
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace Velmo::Platform {

// Why an atomic write failed: the step, and the system's error number as the code.
class AtomicFileError : public std::system_error {
public:
    enum class Step { Create, Write, Commit };
    AtomicFileError(Step step, int error, const std::filesystem::path& target);
    Step FailedStep() const { return step_; }

private:
    Step step_;
};

class AtomicFile {
public:
    // Creates the temporary beside `target` with `mode` (less the umask); when `target` is a regular file
    // already, the temporary takes its permission bits instead. Throws AtomicFileError (Create).
    explicit AtomicFile(std::filesystem::path target, mode_t mode = 0666);
    // Removes the temporary unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes; throws AtomicFileError (Write).
    void Write(std::string_view bytes);
    // Flushes the content to disk and renames the temporary over the target. Throws AtomicFileError
    // (Write for the flush, Commit for the rename); the target is then unchanged.
    void CommitReplacing();
    // Flushes, then puts the content in place as `name` (a path in the same folder) unless something of
    // that name exists: then false, and the file can be committed under another name. Throws
    // AtomicFileError for any other failure.
    bool CommitIfAbsent(const std::filesystem::path& name);

    const std::filesystem::path& Target() const { return target_; }

    // Test seam: from now on every atomic file's writes fail with EIO once this many bytes of it have been
    // written (the bytes before that point are written). nullopt ends it.
    static void FailWritesAfterForTesting(std::optional<std::size_t> bytes);

private:
    void Flush();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    std::size_t written_ = 0;
    bool flushed_ = false;
    bool committed_ = false;
};

// The whole content in one step (AtomicFile, then CommitReplacing).
void WriteFileAtomically(const std::filesystem::path& target, std::string_view content, mode_t mode = 0666);

}  // namespace Velmo::Platform
