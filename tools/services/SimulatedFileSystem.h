#pragma once
// "FileSystemService" of the simulator: the Windows paths of its requests map into one folder of the
// machine profile, and no request reaches anything outside it.
//
//   "FileSystemService": {
//     "root": "files",                               the folder, relative to the profile's own folder
//     "objects": {                                   what the folder cannot say about a file
//       "C:\\Program Files\\QX\\Kaviro.exe": { "fileVersion": "1.21.0.0", "certSubject": "CN=QX" },
//       "C:\\ProgramData\\QX\\Locked.txt": { "$status": "0x20000005" }
//     }
//   }
//
// "C:\\a\\b.txt" is <root>/C/a/b.txt. Paths compare without case (an existing entry is found whatever the
// case of the request), "." and ".." are resolved within the drive, and a path is refused (not allowed)
// when it is not absolute with a drive letter, holds a character Windows forbids in names, or resolves
// (through links too) outside the root. Paths of MAX_PATH characters or more are refused as too long.
// Text is read as UTF-8 unless a byte-order mark says UTF-16; text that is not UTF-8 reads as ANSI
// (Latin-1). Writes use the requested encoding (UTF-16 with a byte-order mark). Dates are UTC,
// "yyyy-MM-ddTHH:mm:ssZ"; sizes are bytes in decimal. A path listed in "objects" as {"$status": N}
// answers N to every command that names it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tools/services/ServiceSupport.h"

namespace Velmo::Tools::Services {

class SimulatedFileSystem : public std::enable_shared_from_this<SimulatedFileSystem> {
public:
    static constexpr std::string_view Module = "FileSystemService";

    // Throws std::invalid_argument when the data names no existing root folder.
    SimulatedFileSystem(const Json& data, const std::filesystem::path& profileFolder);

    ServiceReply Handle(std::uint32_t command, const std::string& message);
    void Install(NativeRpc::ServiceHost& host);

    const std::filesystem::path& Root() const { return root_; }

    // A request path resolved inside the root: the local path, the Windows form, and the Windows form
    // folded for comparison.
    struct Resolved {
        std::filesystem::path local;
        std::string display;
        std::string folded;
    };
    // The resolved path, or the status refusing it.
    std::variant<std::int32_t, Resolved> Resolve(const std::optional<std::string>& windowsPath) const;

private:
    ServiceReply CheckPathExists(const Resolved& path);
    ServiceReply ReadTextFile(const Resolved& path);
    ServiceReply WriteTextFile(const Resolved& path, const Json& request);
    ServiceReply EnumerateDirectory(const Resolved& path, const Json& request);
    ServiceReply Copy(const Resolved& source, const Json& request, bool directory);
    ServiceReply GetFileSystemObject(const Resolved& path);
    ServiceReply CreateFolder(const Resolved& path);
    ServiceReply Delete(const Resolved& path, const Json& request);

    std::filesystem::path root_;  // canonical
    Json objects_;                // folded Windows path -> entry
    std::mutex mutex_;
};

}  // namespace Velmo::Tools::Services
