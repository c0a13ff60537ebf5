/*
 * Loads the machine profile by reading the file in one piece and parsing it, with the path given
 * by the caller or taken from the environment.
 */
#include "platform/json/MachineProfile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Velmo::Platform {

std::optional<Json> ReadMachineProfile() {
    const char* path = std::getenv(MachineProfileVariable);
    if (!path || !*path) return std::nullopt;
    return ReadMachineProfile(std::string(path));
}

Json ReadMachineProfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read the machine profile '" + path + "'.");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("Cannot read the machine profile '" + path + "'.");
    // An empty file gives an empty text, which ends as JsonParseError.
    return ParseJson(text.str());
}

}  // namespace Velmo::Platform
