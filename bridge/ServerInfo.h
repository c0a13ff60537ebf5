#pragma once
// What a service reports about itself when a connection opens: its version.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"

namespace Qx::Bridge::Client {

// A version number major.minor[.build[.revision]]; build and revision are -1 when not given.
struct Version {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Build = -1;
    std::int32_t Revision = -1;

    // Two to four parts of decimal digits, each within a signed 32-bit number; throws std::invalid_argument
    // (without quoting the text) otherwise.
    static Version Parse(std::string_view text);
    std::string ToString() const;
    friend bool operator==(const Version&, const Version&) = default;
};

class ServerInfo {
public:
    ServerInfo() = default;  // no version
    // Parses the text as a version number; throws std::invalid_argument when it is not one.
    explicit ServerInfo(std::string_view serverVersion) : ServerVersion(Version::Parse(serverVersion)) {}

    std::optional<Version> ServerVersion;
};

// Reads a ServerInfo from JSON: only an object, whose "Version" member (when it is text) is the version;
// members that are not text are left out. Throws std::runtime_error for anything but an object, and
// std::invalid_argument for a null or unreadable version.
class ServerInfoConverter {
public:
    static constexpr std::string_view VersionKey = "Version";
    static constexpr bool CanWrite = false;

    static ServerInfo ReadJson(const ::Velmo::Platform::Json& json);
    [[noreturn]] static void WriteJson();  // always fails: "WriteJson not implemented"
};

}  // namespace Qx::Bridge::Client
