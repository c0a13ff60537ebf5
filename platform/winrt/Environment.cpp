#include "platform/winrt/Environment.h"

#include <cstdlib>

namespace Velmo::Platform::WinRT {

std::optional<std::string> Environment::GetEnvironmentVariable(const std::string& name) {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
}

}  // namespace Velmo::Platform::WinRT
