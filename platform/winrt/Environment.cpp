/*
 * Reads environment variables and finds the user's base folders: XdgBaseFolder falls back to
 * HomeFolder, which falls back to the password database.
 */
#include "platform/winrt/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace Velmo::Platform::WinRT {

std::optional<std::string> Environment::GetEnvironmentVariable(const std::string& name) {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
}

std::filesystem::path Environment::HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a zero return with a null result, so both are checked. pw_dir
    // points into buffer, and the returned path copies the text before buffer is freed.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    throw std::runtime_error("The application data folder cannot be found: HOME is not set.");
}

std::filesystem::path Environment::XdgBaseFolder(const char* variable, const std::filesystem::path& belowHome) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') return xdg;
    return HomeFolder() / belowHome;
}

}  // namespace Velmo::Platform::WinRT
