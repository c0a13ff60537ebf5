#pragma once
// Which API contracts the platform offers. Every contract the system asks about is present by default,
// as on the desktop systems the application runs on; a test can say otherwise.
#include <cstdint>
#include <string>

namespace Velmo::Platform::WinRT {

class ApiInformation {
public:
    static bool IsApiContractPresent(const std::string& contractName, std::uint16_t majorVersion,
                                     std::uint16_t minorVersion = 0);

    // Test control: the contract is present up to the given version, or absent (present = false).
    static void SetApiContract(const std::string& contractName, bool present, std::uint16_t majorVersion = 1,
                               std::uint16_t minorVersion = 0);
    // Forgets every test setting.
    static void ResetForTesting();
};

}  // namespace Velmo::Platform::WinRT
