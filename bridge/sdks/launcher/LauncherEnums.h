/*
 * Fixes the values that launcher requests and replies are built on: numeric command ids, status
 * codes and JSON key spellings. The request builders start from a base id and shift it when the
 * caller wants to wait, so the numbering itself carries meaning. The status codes key the table
 * from ErrorMessages, which the service declaration points to for turning a status into text.
 */
#pragma once
// Command ids, error table and JSON names of the "LauncherService" module.
#include <cstdint>
#include <string_view>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::SDKs::LauncherSDK::Enums {

// Each starting command and its AndWaitForExit twin lie exactly 3 apart: 2 and 5, 4 and 7, 22 and
// 25, and so on. Plus in LauncherHelper.cpp relies on this, so renumbering one of a pair alone
// would send a different command.
enum class LauncherCommands : std::uint32_t {
    CreateProcess = 2,
    CreateProcessWithoutCertificatePinning = 3,
    CreateProcessAsSystem = 4,
    CreateProcessAndWaitForExit = 5,
    CreateProcessWithoutCertificatePinningAndWaitForExit = 6,
    CreateProcessAsSystemAndWaitForExit = 7,
    IsProcessStillRunningByPid = 8,
    WaitForProcessToExit = 9,
    KillProcess = 10,
    KillAllProcessesWithName = 11,
    ProtectProcess = 12,
    DownloadAndCreateProcess = 22,
    DownloadAndCreateProcessWithoutCertificatePinning = 23,
    DownloadAndCreateProcessAsSystem = 24,
    DownloadAndCreateProcessAndWaitForExit = 25,
    DownloadAndCreateProcessWithoutCertificatePinningAndWaitForExit = 26,
    DownloadAndCreateProcessAsSystemAndWaitForExit = 27,
};

// The codes hold their origin as well as the small number: ServiceError(4) is 0x20000004, and the
// table is keyed by that full value, not by 4.
struct LauncherServiceErrors {
    static constexpr std::int32_t FunctionNotFoundError = ServiceError(1);
    static constexpr std::int32_t InternalError = ServiceError(2);
    static constexpr std::int32_t ApplicationNotFoundError = ServiceError(3);
    static constexpr std::int32_t UserIsNotInAdministratorGroupError = ServiceError(4);
    static constexpr std::int32_t ApplicationIsNotTrusted = ServiceError(5);
    static constexpr std::int32_t CannotLaunchProcess = ServiceError(6);

    static const Error::ErrorTable& ErrorMessages();
};

}  // namespace Qx::Bridge::Client::SDKs::LauncherSDK::Enums

namespace Qx::Bridge::Client::SDKs::LauncherSDK {

// The JSON names of the requests and reply records.
struct Constants {
    static constexpr std::string_view JsonPropertyNameResult = "result";
    static constexpr std::string_view JsonPropertyNamePath = "path";
    static constexpr std::string_view JsonPropertyNameArguments = "arguments";
    static constexpr std::string_view JsonPropertyNameElevated = "elevated";
    static constexpr std::string_view JsonPropertyNameWorkingDirectory = "workingDirectory";
    static constexpr std::string_view JsonPropertyNameRedirectToLocalCache = "redirectToLocalCache";
    static constexpr std::string_view JsonPropertyNameStatus = "status";
    // Process ids travel under this key in requests and in the kill and protect replies.
    static constexpr std::string_view JsonPropertyNamePid = "processId";
    static constexpr std::string_view JsonPropertyNameKillProccessWhenIQuit = "killProcessWhenIQuit";
    static constexpr std::string_view JsonPropertyNameProcessName = "processName";
    static constexpr std::string_view JsonPropertyNameAppServiceInfo = "appServiceInfo";
    static constexpr std::string_view JsonPropertyNameUri = "uri";
    static constexpr std::string_view JsonPropertyNameHeaders = "headers";
};

}  // namespace Qx::Bridge::Client::SDKs::LauncherSDK
