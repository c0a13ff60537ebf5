#pragma once
// The machine profile: one JSON file that describes the simulated machine (what the maker's services
// answer and the hardware the stand-ins see). The running application finds it through
// $VELMO_MACHINE_PROFILE; each stand-in reads its own section.
#include <optional>
#include <string>

#include "platform/json/Json.h"

namespace Velmo::Platform {

inline constexpr const char* MachineProfileVariable = "VELMO_MACHINE_PROFILE";

// The profile named by $VELMO_MACHINE_PROFILE; nullopt when the variable is unset or empty. Throws
// std::runtime_error when the file cannot be read and JsonParseError when it is not JSON.
std::optional<Json> ReadMachineProfile();
Json ReadMachineProfile(const std::string& path);

}  // namespace Velmo::Platform
