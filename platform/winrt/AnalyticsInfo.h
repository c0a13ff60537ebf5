#pragma once
// The platform's analytics information: the version of the operating system the device runs, as the
// device-family version text, one decimal number that packs the four parts
// (major << 48 | minor << 32 | build << 16 | revision).
//
// On Linux there is no such system: the text comes from VELMO_DEVICE_FAMILY_VERSION when it is set (the
// platform's decimal form, or dotted "10.0.19045.0", which is packed the same way), else it is that of
// Windows 10.0.22631.0. Tests set it with SetDeviceFamilyVersionForTesting.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Velmo::Platform::WinRT {

class AnalyticsVersionInfo {
public:
    explicit AnalyticsVersionInfo(std::string deviceFamilyVersion) : version_(std::move(deviceFamilyVersion)) {}
    const std::string& DeviceFamilyVersion() const { return version_; }
    // The four 16-bit parts of the version, highest first (major, minor, build, revision). Throws
    // std::invalid_argument when the text is not a decimal number.
    std::array<std::uint16_t, 4> DeviceFamilyVersionParts() const;

private:
    std::string version_;
};

class AnalyticsInfo {
public:
    static constexpr const char* VersionVariable = "VELMO_DEVICE_FAMILY_VERSION";
    static constexpr const char* DefaultDeviceFamilyVersion = "2814751250251776";  // 10.0.22631.0

    static AnalyticsVersionInfo VersionInfo();

    // Test control: the text later reads give, as it stands; nullopt goes back to the variable or default.
    static void SetDeviceFamilyVersionForTesting(std::optional<std::string> deviceFamilyVersion);
};

}  // namespace Velmo::Platform::WinRT
