#pragma once
// Which API contracts, types and enumeration values the platform offers. Every contract the system asks
// about is present by default, as on the desktop systems the application runs on, and so is every type
// and enumeration value; a test can say otherwise, and VELMO_ABSENT_API (names separated by commas) names
// types ("Windows.UI.Xaml.Media.AcrylicBrush") and enumeration values ("<enumeration type>.<value>") that
// are absent.
#include <cstdint>
#include <string>

namespace Velmo::Platform::WinRT {

class ApiInformation {
public:
    static bool IsApiContractPresent(const std::string& contractName, std::uint16_t majorVersion,
                                     std::uint16_t minorVersion = 0);

    static bool IsTypePresent(const std::string& typeName);
    static bool IsEnumNamedValuePresent(const std::string& enumTypeName, const std::string& valueName);

    // Test control: the contract is present up to the given version, or absent (present = false).
    static void SetApiContract(const std::string& contractName, bool present, std::uint16_t majorVersion = 1,
                               std::uint16_t minorVersion = 0);
    // Test control: the type, or the enumeration value, is present or absent whatever VELMO_ABSENT_API says.
    static void SetTypePresent(const std::string& typeName, bool present);
    static void SetEnumNamedValuePresent(const std::string& enumTypeName, const std::string& valueName, bool present);
    // Forgets every test setting.
    static void ResetForTesting();
};

}  // namespace Velmo::Platform::WinRT
