#pragma once
// The first-run indicator: true exactly on the first run of the application after installation. It is
// decided once per process, on first use, from the local settings key "IsFirstRun": a run that finds no
// such key is the first one and records it (the boolean true) for every later run.
#include <optional>

namespace Velmo::Platform::WinRT {

class SystemInformation {
public:
    static constexpr const char* IsFirstRunKey = "IsFirstRun";

    // Decides on first use (reading and writing the local settings); throws when they cannot be used, and
    // then decides again on the next call.
    static bool IsFirstRun();
    // The decision, when this process has made it already; never touches the settings.
    static std::optional<bool> FirstRunIfDecided();

    // Test hook: forget the decision of this process.
    static void ResetForTesting();
};

}  // namespace Velmo::Platform::WinRT
