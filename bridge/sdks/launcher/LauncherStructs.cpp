/*
 * Turns a launcher command's JSON reply into typed records and its status number into readable
 * text. A reply goes first through ResultMemberOf, which takes out the "result" member, and then
 * through the FromJson of the record the command expects; LauncherResult joins these two steps and
 * runs them only for status 0. FriendlyStatusMessage works from the status alone, so it is usable
 * when there is no reply to parse.
 */
#include "bridge/sdks/launcher/LauncherStructs.h"

#include "bridge/ErrorParser.h"
#include "bridge/JsonRecord.h"
#include "bridge/RpcErrorHelper.h"
#include "bridge/sdks/launcher/LauncherEnums.h"

namespace Qx::Bridge::Client::SDKs::LauncherSDK::Structs {

namespace {

// A record of the reply: a member that does not convert fails with the conversion's own error.
constexpr auto Reader = &JsonRecordReader::PassingFailuresThrough;

// The default branch catches a value without a case of its own, so the result is never null and
// can be appended to a std::string directly.
const char* OriginName(Error::ErrorOrigin origin) {
    switch (origin) {
        case Error::ErrorOrigin::NoError:
            return "NoError";
        case Error::ErrorOrigin::System:
            return "System";
        case Error::ErrorOrigin::Service:
            return "Service";
        case Error::ErrorOrigin::ServiceHost:
            return "ServiceHost";
        case Error::ErrorOrigin::Client:
            return "Client";
        default:
            return "Unknown";
    }
}

}  // namespace

// Fields start at their defaults and are filled one by one. A failed conversion leaves by
// exception before the return, so a caller never receives a half-filled record.
LauncherCreateProcessResult LauncherCreateProcessResult::FromJson(const Json& result) {
    auto reader = Reader(result, "LauncherCreateProcessResult");
    LauncherCreateProcessResult r;
    reader.Read("launchedPid", r.LaunchedPid);
    reader.Read("processExitCode", r.ProcessExitEode);
    return r;
}

LauncherIsProcessRunningResult LauncherIsProcessRunningResult::FromJson(const Json& result) {
    LauncherIsProcessRunningResult r;
    Reader(result, "LauncherIsProcessRunningResult").Read("isRunning", r.IsRunning);
    return r;
}

LauncherWaitForProcessToExitResult LauncherWaitForProcessToExitResult::FromJson(const Json& result) {
    LauncherWaitForProcessToExitResult r;
    Reader(result, "LauncherWaitForProcessToExitResult").Read("processExitCode", r.ProcessExitEode);
    return r;
}

LauncherKillProcessResult LauncherKillProcessResult::FromJson(const Json& result) {
    LauncherKillProcessResult r;
    Reader(result, "LauncherKillProcessResult").Read("processId", r.ProcessId);
    return r;
}

LauncherProtectProcessResult LauncherProtectProcessResult::FromJson(const Json& result) {
    LauncherProtectProcessResult r;
    Reader(result, "LauncherProtectProcessResult").Read("processId", r.ProcessId);
    return r;
}

LauncherKillAllProcessesWithNameResult LauncherKillAllProcessesWithNameResult::FromJson(const Json& result) {
    LauncherKillAllProcessesWithNameResult r;
    Reader(result, "LauncherKillAllProcessesWithNameResult").Read("processIds", r.ProcessIds);
    return r;
}

// Both members are written even when a text is absent, which then goes out as JSON null: a package
// name of "pkg" with no service name gives "pkg" and null.
Json AppServiceInfo::ToJson() const {
    Json j = Json::object();
    j["packageFamilyName"] = PackageFamilyName ? Json(*PackageFamilyName) : Json();
    j["appServiceName"] = AppServiceName ? Json(*AppServiceName) : Json();
    return j;
}

std::string FriendlyStatusMessage(std::int32_t status) {
    std::string text = std::string("Error origin: ") + OriginName(Error::ErrorParser::GetErrorOrigin(status));
    if (Error::ErrorParser::IsApplicationErrorCode(status)) {
        // An entry may exist without a text, so finding the status is not enough; both cases fall
        // back to the unknown-error text.
        const auto& table = Enums::LauncherServiceErrors::ErrorMessages();
        auto it = table.find(status);
        text += ". Application Error: ";
        text +=
            it != table.end() && it->second ? *it->second : std::string(Error::RpcErrorHelper::UnknownApplicationError);
    }
    return text;
}

Json ResultMemberOf(const std::optional<std::string>& reply) {
    // An absent reply is parsed as empty text, so it fails the way a reply that is not JSON does
    // and needs no check by the caller.
    Json json = ::Velmo::Platform::ParseJson(reply ? *reply : std::string());
    return Reader(json, "reply").Member("result");
}

}  // namespace Qx::Bridge::Client::SDKs::LauncherSDK::Structs
