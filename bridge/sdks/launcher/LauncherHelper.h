#pragma once
// The client of the "LauncherService" module of the application-helper service: start a program (plainly
// or elevated, as the system account, or without certificate pinning), download an executable and start
// it, ask whether a process runs, wait for one to end, kill one or all of a name, protect one.
//
// Unlike the other SDKs, the launcher reports failures in the result (its declaration says so): every
// operation completes with a LauncherResult whose RpcClientResult holds the open's or the command's status
// and the reply text, and whose Result is the parsed reply record (at its defaults unless the status is 0).
// Only a status-0 reply that is not a JSON object of the expected shape fails the operation, with the JSON
// reader's error. Nothing is logged.
//
// Each operation is a row: Op(args...) opens the shared connection on the calling thread and runs the
// command on the pool (a failed open completes at once); Op.Run(args...) is the synchronous core. The
// overloads of an operation are its forms: each shorter form is the full form with the omitted
// parameters at their defaults (texts absent, redirectToLocalCache false, no app-service information).
// Boolean parameters take only booleans, so a text can never be taken for a flag.
#include <concepts>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/HsaEventSource.h"
#include "bridge/RpcClient.h"
#include "bridge/ServerInfo.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/launcher/LauncherEnums.h"
#include "bridge/sdks/launcher/LauncherStructs.h"

namespace Qx::Bridge::Client::SDKs::LauncherSDK {

using Structs::AppServiceInfo;
using Structs::LauncherResult;
using Structs::Text;
using Headers = std::vector<std::pair<std::string, std::string>>;  // in the caller's order

template <class B>
concept Flag = std::same_as<B, bool>;

// The launcher service: every failure, a failed open included, comes back in the result's status.
inline constexpr ServiceDeclaration LauncherService{
    .ServiceName = "LauncherService",
    .Endpoint = RpcClient::AppHelperEndpoint,
    .EventSource = &EventSourceOf<Logging::ApplicationHelperEventSource>,
    .ErrorMessages = &Enums::LauncherServiceErrors::ErrorMessages,
    .Failures = {.Open = Reported::InResult, .Status = Reported::InResult},
};

// One command as a form of an operation writes it.
using LauncherInvocation = Invocation;

namespace Detail {

// Create-process commands: base 2, 3 or 4, plus 3 when waitForExit.
LauncherInvocation CreateProcessInvocation(Enums::LauncherCommands base, const Text& pathToFile, const Text& arguments,
                                           bool elevated, bool waitForExit, const Text& workingDirectory,
                                           bool redirectToLocalCache,
                                           const std::optional<AppServiceInfo>& appServiceInfo);
// Download commands: base 22, 23 or 24, plus 3 when waitForExit.
LauncherInvocation DownloadInvocation(Enums::LauncherCommands base, const Text& url,
                                      const std::optional<Headers>& headers, bool elevated, const Text& arguments,
                                      bool waitForExit, RpcProgressCallback callback,
                                      const std::optional<AppServiceInfo>& appServiceInfo);
LauncherInvocation Invocation(Enums::LauncherCommands command, const ::Velmo::Platform::Json& request);

}  // namespace Detail

// An operation with its forms (Forms::Of overloads), run as the launcher's rows: the open on the calling
// thread (a failed one completes at once), the command and the reading of its reply on the pool.
template <class T, class Forms>
struct LauncherOperation {
    template <class... A>
    std::future<LauncherResult<T>> operator()(A&&... args) const {
        LauncherInvocation invocation;
        try {
            invocation = Forms::Of(std::forward<A>(args)...);
        } catch (...) {
            return Utils::FailedFuture<LauncherResult<T>>(std::current_exception());
        }
        return ServiceSdk<LauncherService>::RunAsync<RpcClientResult>(std::move(invocation),
                                                                      &LauncherResult<T>::FromResult);
    }
    template <class... A>
    LauncherResult<T> Run(A&&... args) const {
        return LauncherResult<T>::FromResult(
            ServiceSdk<LauncherService>::Run<RpcClientResult>(Forms::Of(std::forward<A>(args)...)));
    }
};

namespace Forms {

using C = Enums::LauncherCommands;
inline constexpr std::nullopt_t none = std::nullopt;

// "elevated" as the caller says; command 2, or 5 when waitForExit.
struct CreateProcess {
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto elevated, Flag auto waitForExit,
                                 Text workingDirectory, Flag auto redirectToLocalCache,
                                 std::optional<AppServiceInfo> appServiceInfo) {
        return Detail::CreateProcessInvocation(C::CreateProcess, pathToFile, arguments, elevated, waitForExit,
                                               workingDirectory, redirectToLocalCache, appServiceInfo);
    }
    static LauncherInvocation Of(Text pathToFile, Flag auto elevated, Flag auto waitForExit) {
        return Of(std::move(pathToFile), none, elevated, waitForExit, none, false, none);
    }
    static LauncherInvocation Of(Text pathToFile, Flag auto elevated, Flag auto waitForExit,
                                 Flag auto redirectToLocalCache) {
        return Of(std::move(pathToFile), none, elevated, waitForExit, none, redirectToLocalCache, none);
    }
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto elevated, Flag auto waitForExit) {
        return Of(std::move(pathToFile), std::move(arguments), elevated, waitForExit, none, false, none);
    }
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto elevated, Flag auto waitForExit,
                                 Flag auto redirectToLocalCache) {
        return Of(std::move(pathToFile), std::move(arguments), elevated, waitForExit, none, redirectToLocalCache, none);
    }
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto elevated, Flag auto waitForExit,
                                 Text workingDirectory) {
        return Of(std::move(pathToFile), std::move(arguments), elevated, waitForExit, std::move(workingDirectory),
                  false, none);
    }
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto elevated, Flag auto waitForExit,
                                 Text workingDirectory, Flag auto redirectToLocalCache) {
        return Of(std::move(pathToFile), std::move(arguments), elevated, waitForExit, std::move(workingDirectory),
                  redirectToLocalCache, none);
    }
};

// "elevated" false; command 3, or 6 when waitForExit.
struct CreateProcessWithoutCertificatePinning {
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto waitForExit, Text workingDirectory,
                                 Flag auto redirectToLocalCache, std::optional<AppServiceInfo> appServiceInfo) {
        return Detail::CreateProcessInvocation(C::CreateProcessWithoutCertificatePinning, pathToFile, arguments, false,
                                               waitForExit, workingDirectory, redirectToLocalCache, appServiceInfo);
    }
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto waitForExit, Text workingDirectory) {
        return Of(std::move(pathToFile), std::move(arguments), waitForExit, std::move(workingDirectory), false, none);
    }
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto waitForExit, Text workingDirectory,
                                 Flag auto redirectToLocalCache) {
        return Of(std::move(pathToFile), std::move(arguments), waitForExit, std::move(workingDirectory),
                  redirectToLocalCache, none);
    }
};

// "elevated" true; command 4, or 7 when waitForExit.
struct CreateProcessAsSystem {
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto waitForExit, Text workingDirectory,
                                 Flag auto redirectToLocalCache, std::optional<AppServiceInfo> appServiceInfo) {
        return Detail::CreateProcessInvocation(C::CreateProcessAsSystem, pathToFile, arguments, true, waitForExit,
                                               workingDirectory, redirectToLocalCache, appServiceInfo);
    }
    static LauncherInvocation Of(Text pathToFile, Flag auto waitForExit) {
        return Of(std::move(pathToFile), none, waitForExit, none, false, none);
    }
    static LauncherInvocation Of(Text pathToFile, Flag auto waitForExit, Flag auto redirectToLocalCache) {
        return Of(std::move(pathToFile), none, waitForExit, none, redirectToLocalCache, none);
    }
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto waitForExit) {
        return Of(std::move(pathToFile), std::move(arguments), waitForExit, none, false, none);
    }
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto waitForExit,
                                 Flag auto redirectToLocalCache) {
        return Of(std::move(pathToFile), std::move(arguments), waitForExit, none, redirectToLocalCache, none);
    }
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto waitForExit, Text workingDirectory) {
        return Of(std::move(pathToFile), std::move(arguments), waitForExit, std::move(workingDirectory), false, none);
    }
    static LauncherInvocation Of(Text pathToFile, Text arguments, Flag auto waitForExit, Text workingDirectory,
                                 Flag auto redirectToLocalCache) {
        return Of(std::move(pathToFile), std::move(arguments), waitForExit, std::move(workingDirectory),
                  redirectToLocalCache, none);
    }
};

// Elevated: command 22 (25 when waitForExit); not elevated: 23 (26).
struct DownloadAndCreateProcess {
    static LauncherInvocation Of(Text url, std::optional<Headers> headers, Flag auto elevated, Text arguments,
                                 Flag auto waitForExit, RpcProgressCallback callback,
                                 std::optional<AppServiceInfo> appServiceInfo = none) {
        return Detail::DownloadInvocation(
            elevated ? C::DownloadAndCreateProcess : C::DownloadAndCreateProcessWithoutCertificatePinning, url, headers,
            elevated, arguments, waitForExit, std::move(callback), appServiceInfo);
    }
    static LauncherInvocation Of(Text url, std::optional<Headers> headers, Flag auto elevated, Text arguments,
                                 Flag auto waitForExit, std::optional<AppServiceInfo> appServiceInfo = none) {
        return Of(std::move(url), std::move(headers), elevated, std::move(arguments), waitForExit,
                  RpcProgressCallback{}, std::move(appServiceInfo));
    }
};

// "elevated" true; command 24, or 27 when waitForExit.
struct DownloadAndCreateProcessAsSystem {
    static LauncherInvocation Of(Text url, std::optional<Headers> headers, Text arguments, Flag auto waitForExit,
                                 RpcProgressCallback callback, std::optional<AppServiceInfo> appServiceInfo = none) {
        return Detail::DownloadInvocation(C::DownloadAndCreateProcessAsSystem, url, headers, true, arguments,
                                          waitForExit, std::move(callback), appServiceInfo);
    }
    static LauncherInvocation Of(Text url, std::optional<Headers> headers, Text arguments, Flag auto waitForExit,
                                 std::optional<AppServiceInfo> appServiceInfo = none) {
        return Of(std::move(url), std::move(headers), std::move(arguments), waitForExit, RpcProgressCallback{},
                  std::move(appServiceInfo));
    }
};

struct IsProccessRunning {
    static LauncherInvocation Of(std::uint32_t proccessId) {
        return Detail::Invocation(C::IsProcessStillRunningByPid, {{"processId", proccessId}});
    }
};
struct WaitForProcessToExit {
    static LauncherInvocation Of(std::uint32_t proccessId, Flag auto killProcessWhenIQuit) {
        return Detail::Invocation(C::WaitForProcessToExit,
                                  {{"processId", proccessId}, {"killProcessWhenIQuit", killProcessWhenIQuit}});
    }
};
struct KillProcess {
    static LauncherInvocation Of(std::uint32_t processId) {
        return Detail::Invocation(C::KillProcess, {{"processId", processId}});
    }
};
struct KillAllProcessesWithName {
    static LauncherInvocation Of(Text process_name) {
        return Detail::Invocation(
            C::KillAllProcessesWithName,
            {{"processName", process_name ? ::Velmo::Platform::Json(*process_name) : ::Velmo::Platform::Json()}});
    }
};
struct ProtectProcess {
    static LauncherInvocation Of() { return Detail::Invocation(C::ProtectProcess, ::Velmo::Platform::Json::object()); }
};

}  // namespace Forms

class LauncherHelper {
    using CreateProcessResult = Structs::LauncherCreateProcessResult;

public:
    static constexpr std::string_view LauncherServiceName = LauncherService.ServiceName;
    static constexpr std::string_view RpcClientEndPointName = LauncherService.Endpoint;

    LauncherHelper() = default;

    static constexpr LauncherOperation<CreateProcessResult, Forms::CreateProcess> CreateProcess{};
    static constexpr LauncherOperation<CreateProcessResult, Forms::CreateProcessWithoutCertificatePinning>
        CreateProcessWithoutCertificatePinning{};
    static constexpr LauncherOperation<CreateProcessResult, Forms::CreateProcessAsSystem> CreateProcessAsSystem{};
    static constexpr LauncherOperation<CreateProcessResult, Forms::DownloadAndCreateProcess> DownloadAndCreateProcess{};
    static constexpr LauncherOperation<CreateProcessResult, Forms::DownloadAndCreateProcessAsSystem>
        DownloadAndCreateProcessAsSystem{};
    static constexpr LauncherOperation<Structs::LauncherIsProcessRunningResult, Forms::IsProccessRunning>
        IsProccessRunning{};
    static constexpr LauncherOperation<Structs::LauncherWaitForProcessToExitResult, Forms::WaitForProcessToExit>
        WaitForProcessToExit{};
    static constexpr LauncherOperation<Structs::LauncherKillProcessResult, Forms::KillProcess> KillProcess{};
    static constexpr LauncherOperation<Structs::LauncherKillAllProcessesWithNameResult, Forms::KillAllProcessesWithName>
        KillAllProcessesWithName{};
    static constexpr LauncherOperation<Structs::LauncherProtectProcessResult, Forms::ProtectProcess> ProtectProcess{};

    // Opens the connection and gives the service's version; none when the open failed or the service
    // reported no version.
    static std::optional<Version> GetVersion();
    // Closes the endpoint's connection, shared by every SDK on it; the next command opens it again.
    static void CloseRPCConnection();
    void Dispose() { CloseRPCConnection(); }
};

}  // namespace Qx::Bridge::Client::SDKs::LauncherSDK
