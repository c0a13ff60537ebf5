#pragma once
// Starts the full-trust companion program that the package's manifest declares (an Extension of category
// "windows.fullTrustProcess" with an Executable inside the package folder). The program gets no standard
// input and writes its output to our standard error, so standard output stays the bridge's. A package that
// declares no program of its own gets the in-process companion (FullTrustCompanion).
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/winrt/AsyncAction.h"

namespace Velmo::Platform::WinRT {

class FullTrustProcessLauncher {
public:
    // Completes once the program (or the in-process companion) has started; fails when it cannot be started
    // or the process has no package identity.
    static std::shared_ptr<AsyncAction> LaunchFullTrustProcessForCurrentAppAsync();

    // The declared program of the package in `packageFolder`, if any; throws when the manifest cannot be
    // read or the declared path leaves the package folder.
    static std::optional<std::filesystem::path> DeclaredProgram(const std::filesystem::path& packageFolder);
    // Starts the program detached from this process; throws with the reason when it cannot be started.
    static void StartDetached(const std::filesystem::path& program);
};

}  // namespace Velmo::Platform::WinRT
