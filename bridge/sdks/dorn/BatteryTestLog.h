#pragma once
// The battery test log: "BatteryTest.log" in the package's local cache folder, appended to and never
// truncated. An entry is the local time as "yyyy-MM-dd h:mm:ss tt" (the current culture's AM/PM
// designator; the time from the process clock), ": " and the message as given, with no line break added.
#include <filesystem>
#include <string_view>

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

class BatteryTestLog {
public:
    static constexpr std::string_view FileName = "BatteryTest.log";

    // The log's path; throws when the process has no package identity or its cache folder cannot be made.
    static std::filesystem::path Path();
    // Appends one entry as UTF-8, on disk when this returns; entries of concurrent calls never mix. False
    // when the entry could not be written (it is lost; nothing is thrown).
    static bool Append(std::string_view message) noexcept;
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
