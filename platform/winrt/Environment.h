#pragma once
// The process environment, read as the platform reads it.
#include <filesystem>
#include <optional>
#include <string>

namespace Velmo::Platform::WinRT {

class Environment {
public:
    // The variable's value, or nothing when it is not set.
    static std::optional<std::string> GetEnvironmentVariable(const std::string& name);
    // $HOME, else the user's home folder of the password database; throws std::runtime_error without one.
    static std::filesystem::path HomeFolder();
    // An XDG base folder: the variable when it holds an absolute path (a relative one is invalid and
    // ignored), else `belowHome` in the home folder (XDG_DATA_HOME: ".local/share").
    static std::filesystem::path XdgBaseFolder(const char* variable, const std::filesystem::path& belowHome);
};

}  // namespace Velmo::Platform::WinRT
