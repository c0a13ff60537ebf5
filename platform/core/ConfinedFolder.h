#pragma once
// Files beneath one folder, named by relative paths that cannot lead out of it. Every part of a name is
// opened relative to the part before it and no symbolic link is followed (a link anywhere in the name is
// refused), ".." and rooted names are refused, and only regular files are read or written: a FIFO, device
// or socket is refused without being opened in a way that could block. This is the one rule for every
// module that reads or writes files under the application's data folders.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmo::Platform {

// A file call that failed. what() is the platform's message, naming the full path.
class FileAccessError : public std::runtime_error {
public:
    FileAccessError(int error, const std::string& message) : std::runtime_error(message), error_(error) {}
    // The errno of the failure: ELOOP for a symbolic link, EINVAL for a file that is not a regular one.
    int Error() const { return error_; }

private:
    int error_;
};

class ConfinedFolder {
public:
    // A temporary file of WriteFile that no writer holds and that has not changed for this long is stale.
    static constexpr std::chrono::seconds StaleAfter{10};

    // `root` itself is trusted (it may be reached through links); names beneath it are not.
    explicit ConfinedFolder(std::filesystem::path root) : root_(std::move(root)) {}
    const std::filesystem::path& Root() const { return root_; }

    // Names are relative, with "/" between parts; empty and "." parts are skipped. A rooted name, a ".."
    // part or a NUL character throws std::invalid_argument; every other failure throws FileAccessError.

    // The bytes of an existing regular file.
    std::string ReadFile(std::string_view name) const;
    // Creates the file or replaces it whole: the bytes go to a temporary file in the same folder, which is
    // flushed and renamed over it, so a failure or a kill never leaves it half written. Stale temporary
    // files of that folder are removed first.
    void WriteFile(std::string_view name, std::string_view bytes) const;
    // Creates a new file whole, as WriteFile does, with `mode` (less the umask), but only where nothing of
    // that name is: false (and nothing written) when something is, even one made while the bytes were written.
    bool CreateFile(std::string_view name, std::string_view bytes, mode_t mode = 0666) const;
    // Creates the folder when it is missing (the folders on the way must exist); an existing folder is kept.
    void CreateFolder(std::string_view name, mode_t mode = 0777) const;
    // Removes a regular file; false when nothing of that name is there. A link or a special file throws.
    bool DeleteFile(std::string_view name) const;
    // Appends the bytes, creating the file when it does not exist. On failure the file is cut back to its
    // length before the call (and a file the call created is removed): it happens whole or not at all.
    void AppendFile(std::string_view name, std::string_view bytes) const;
    // True for a regular file; false when nothing is there, for a folder, and for a path that cannot be
    // inspected. A symbolic link or a special file throws FileAccessError.
    bool IsFile(std::string_view name) const;

    // The name pattern of WriteFile's temporary files: ".velmo-" 8 letters or digits ".tmp". Such names are
    // reserved: writing or appending to one throws std::invalid_argument.
    static bool IsTemporaryName(std::string_view fileName);

private:
    std::filesystem::path root_;
};

}  // namespace Velmo::Platform
