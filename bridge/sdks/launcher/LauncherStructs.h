#pragma once
// The launcher's reply records, the app-service information a launch request may carry, and
// LauncherResult, which holds a command's status and reply next to the parsed record.
//
// A record is read from the reply's "result" member: a missing or null member keeps its default (0, false,
// empty); a member of the wrong type or outside its field's range fails (Utils::ResultConversionError).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/RpcClient.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::LauncherSDK::Structs {

using ::Velmo::Platform::Json;
using Text = std::optional<std::string>;

struct LauncherCreateProcessResult {
    std::uint32_t LaunchedPid = 0;
    std::uint32_t ProcessExitEode = 0;
    static LauncherCreateProcessResult FromJson(const Json& result);
};

struct LauncherIsProcessRunningResult {
    bool IsRunning = false;
    static LauncherIsProcessRunningResult FromJson(const Json& result);
};

struct LauncherWaitForProcessToExitResult {
    std::uint32_t ProcessExitEode = 0;
    static LauncherWaitForProcessToExitResult FromJson(const Json& result);
};

struct LauncherKillProcessResult {
    std::uint32_t ProcessId = 0;
    static LauncherKillProcessResult FromJson(const Json& result);
};

struct LauncherProtectProcessResult {
    std::uint32_t ProcessId = 0;
    static LauncherProtectProcessResult FromJson(const Json& result);
};

struct LauncherKillAllProcessesWithNameResult {
    std::vector<std::uint32_t> ProcessIds;  // empty while never set
    static LauncherKillAllProcessesWithNameResult FromJson(const Json& result);
};

// Names an app service that travels with a launch request.
struct AppServiceInfo {
    Text PackageFamilyName;
    Text AppServiceName;

    AppServiceInfo() = default;
    AppServiceInfo(Text packageFamilyName, Text appServiceName)
        : PackageFamilyName(std::move(packageFamilyName)), AppServiceName(std::move(appServiceName)) {}
    Json ToJson() const;
};

// A create-process reply as another component may relay it; the SDK itself neither builds nor reads it.
struct LauncherCreateProcessResultAppServiceMessage {
    std::int32_t Status = 0;
    LauncherCreateProcessResult Result;
};

// "Error origin: <origin>", and for an application status ". Application Error: <text>"; a status the
// launcher's table does not know reads "Unknown application error code" there.
std::string FriendlyStatusMessage(std::int32_t status);

template <class T>
struct LauncherResult {
    // The command's status and the reply text exactly as received; never taken from the reply.
    Client::RpcClientResult RpcClientResult;
    // The reply record; at its defaults whenever the status is not 0.
    T Result{};

    std::string GetFriendlyStatusMessage() const { return FriendlyStatusMessage(RpcClientResult.Status); }
    static std::string GetFriendlyStatusMessage(std::int32_t status) { return FriendlyStatusMessage(status); }

    // The whole reply, a JSON object whose "result" member fills Result (other members are ignored).
    // Throws the JSON reader's error when the text is no such object.
    static LauncherResult FromReply(const std::optional<std::string>& reply);
    // A command's status and reply: the reply read when the status is 0, kept as it came in every case.
    static LauncherResult FromResult(Client::RpcClientResult result) {
        LauncherResult r;
        if (result.Status == 0) r = FromReply(result.Message);
        r.RpcClientResult = std::move(result);
        return r;
    }
};

// The "result" member of a reply object; null when it is missing. Throws unless the text is a JSON object.
Json ResultMemberOf(const std::optional<std::string>& reply);

template <class T>
LauncherResult<T> LauncherResult<T>::FromReply(const std::optional<std::string>& reply) {
    LauncherResult<T> r;
    Json result = ResultMemberOf(reply);
    if (!result.is_null()) r.Result = T::FromJson(result);
    return r;
}

}  // namespace Qx::Bridge::Client::SDKs::LauncherSDK::Structs
