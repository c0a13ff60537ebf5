#pragma once
// The machine's SMBIOS information: the serial number of the system structure (type 1), from the
// "SMBiosService" structures of the machine profile ($VELMO_MACHINE_PROFILE, the simulator's format:
// "data" is the formatted area after the four header bytes).
#include <string>

#include "platform/json/Json.h"

namespace Velmo::Platform::WinRT {

class SmbiosInformation {
public:
    // The serial number string of the first type 1 structure; "" without a profile, a structure or a
    // string there, and for a profile that cannot be read.
    static std::string SerialNumber();
    // The same from a profile already read; "" when it holds none.
    static std::string SerialNumberOfProfile(const Json& profile) noexcept;
};

}  // namespace Velmo::Platform::WinRT
