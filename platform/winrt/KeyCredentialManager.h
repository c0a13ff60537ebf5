#pragma once
// Whether Windows Hello can be used: false unless the machine profile ($VELMO_MACHINE_PROFILE) says
// "windowsHello": true, or a test says otherwise.
#include <future>
#include <optional>

#include "platform/json/Json.h"

namespace Velmo::Platform::WinRT {

class KeyCredentialManager {
public:
    // Throws when the profile cannot be read.
    static bool IsSupported();
    // What a profile already read says.
    static bool IsSupportedByProfile(const Json& profile) noexcept;
    // The same on the thread pool.
    static std::future<bool> IsSupportedAsync();

    // Test surface: the answer from now on (nullopt: the profile decides again).
    static void SetSupportedForTesting(std::optional<bool> supported);
};

}  // namespace Velmo::Platform::WinRT
