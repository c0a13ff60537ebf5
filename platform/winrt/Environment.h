#pragma once
// The process environment, read as the platform reads it.
#include <optional>
#include <string>

namespace Velmo::Platform::WinRT {

class Environment {
public:
    // The variable's value, or nothing when it is not set.
    static std::optional<std::string> GetEnvironmentVariable(const std::string& name);
};

}  // namespace Velmo::Platform::WinRT
