#pragma once
// Package identity of the running process, read from AppxManifest.xml in the package folder.
//
// The package folder is VELMO_PACKAGE_DIR, else the folder of the running executable. A process whose
// package folder holds no manifest, or one without a valid Identity element, has no package identity:
// Package::Current() then throws NoPackageIdentityError, as every call that needs identity does.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/winrt/StorageFolder.h"

namespace Velmo::Platform::WinRT {

struct PackageVersion {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Build = 0;
    std::uint16_t Revision = 0;
    bool operator==(const PackageVersion&) const = default;
};

enum class ProcessorArchitecture : std::int32_t {
    X86 = 0,
    Arm = 5,
    X64 = 9,
    Neutral = 11,
    Arm64 = 12,
    X86OnArm64 = 14,
    Unknown = 65535,
};

class PackageId {
public:
    PackageId(std::string name, std::string publisher, PackageVersion version, ProcessorArchitecture architecture);

    const std::string& Name() const { return name_; }
    const std::string& Publisher() const { return publisher_; }
    const std::string& PublisherId() const { return publisherId_; }  // 13 characters, from Publisher
    const std::string& FamilyName() const { return familyName_; }    // Name + "_" + PublisherId
    const PackageVersion& Version() const { return version_; }
    ProcessorArchitecture Architecture() const { return architecture_; }

    // Publisher id of a publisher text: the first 8 bytes of SHA-256 over its UTF-16LE form, as 65 bits
    // (one zero bit appended) in 13 characters of the alphabet "0123456789abcdefghjkmnpqrstvwxyz".
    static std::string PublisherIdOf(std::string_view publisher);

private:
    std::string name_;
    std::string publisher_;
    std::string publisherId_;
    std::string familyName_;
    PackageVersion version_;
    ProcessorArchitecture architecture_;
};

// What the platform raises when a call needs package identity and the process has none.
class NoPackageIdentityError : public std::runtime_error {
public:
    static constexpr std::int32_t NoPackageHResult = static_cast<std::int32_t>(0x80073D54);
    explicit NoPackageIdentityError(const std::string& reason);
    std::int32_t HResult() const { return NoPackageHResult; }
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

class Package {
public:
    Package(PackageId id, std::filesystem::path installedLocation);

    const PackageId& Id() const { return id_; }
    const StorageFolder& InstalledLocation() const { return installedLocation_; }

    // The running package. Identity is read once per process; throws NoPackageIdentityError without it.
    static Package Current();
    // Whether the process has package identity; never throws.
    static bool HasIdentity() noexcept;

    // Reads the Identity of AppxManifest.xml in `folder`; throws NoPackageIdentityError saying what is wrong.
    static Package FromFolder(const std::filesystem::path& folder);
    // VELMO_PACKAGE_DIR, else the folder of the running executable.
    static std::filesystem::path DefaultFolder();

    // Test hooks: forget the identity read so the next call reads the manifest again, or replace it
    // (std::nullopt: the process has no identity). Tests that change identity call ResetForTesting after.
    static void ResetForTesting();
    static void SetCurrentForTesting(std::optional<Package> package);

private:
    PackageId id_;
    StorageFolder installedLocation_;
};

}  // namespace Velmo::Platform::WinRT
