#include "bridge/sdks/launcher/LauncherStructs.h"

#include "bridge/ErrorParser.h"
#include "bridge/JsonUtils.h"
#include "bridge/RpcErrorHelper.h"
#include "bridge/sdks/launcher/LauncherEnums.h"

namespace Qx::Bridge::Client::SDKs::LauncherSDK::Structs {

using Utils::ConvertResultValue;
using Utils::ResultConversionError;
using Utils::ResultKind;

namespace {

void RequireObject(const Json& json) {
    if (!json.is_object())
        throw ResultConversionError(std::string("A JSON ") + json.type_name() + " cannot be converted to a record.");
}

const Json* Member(const Json& json, std::string_view name) {
    auto it = json.find(name);
    if (it == json.end() || it->is_null()) return nullptr;
    return &*it;
}

void Read(const Json& json, std::string_view name, std::uint32_t& out) {
    if (const Json* m = Member(json, name)) out = ConvertResultValue(*m, ResultKind::UInt32).get<std::uint32_t>();
}
void Read(const Json& json, std::string_view name, bool& out) {
    if (const Json* m = Member(json, name)) out = ConvertResultValue(*m, ResultKind::Boolean).get<bool>();
}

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

LauncherCreateProcessResult LauncherCreateProcessResult::FromJson(const Json& result) {
    RequireObject(result);
    LauncherCreateProcessResult r;
    Read(result, "launchedPid", r.LaunchedPid);
    Read(result, "processExitCode", r.ProcessExitEode);
    return r;
}

LauncherIsProcessRunningResult LauncherIsProcessRunningResult::FromJson(const Json& result) {
    RequireObject(result);
    LauncherIsProcessRunningResult r;
    Read(result, "isRunning", r.IsRunning);
    return r;
}

LauncherWaitForProcessToExitResult LauncherWaitForProcessToExitResult::FromJson(const Json& result) {
    RequireObject(result);
    LauncherWaitForProcessToExitResult r;
    Read(result, "processExitCode", r.ProcessExitEode);
    return r;
}

LauncherKillProcessResult LauncherKillProcessResult::FromJson(const Json& result) {
    RequireObject(result);
    LauncherKillProcessResult r;
    Read(result, "processId", r.ProcessId);
    return r;
}

LauncherProtectProcessResult LauncherProtectProcessResult::FromJson(const Json& result) {
    RequireObject(result);
    LauncherProtectProcessResult r;
    Read(result, "processId", r.ProcessId);
    return r;
}

LauncherKillAllProcessesWithNameResult LauncherKillAllProcessesWithNameResult::FromJson(const Json& result) {
    RequireObject(result);
    LauncherKillAllProcessesWithNameResult r;
    if (const Json* ids = Member(result, "processIds")) {
        if (!ids->is_array())
            throw ResultConversionError(std::string("A JSON ") + ids->type_name() +
                                        " cannot be converted to an array of UInt32.");
        for (const Json& id : *ids)
            r.ProcessIds.push_back(ConvertResultValue(id, ResultKind::UInt32).get<std::uint32_t>());
    }
    return r;
}

Json AppServiceInfo::ToJson() const {
    Json j = Json::object();
    j["packageFamilyName"] = PackageFamilyName ? Json(*PackageFamilyName) : Json();
    j["appServiceName"] = AppServiceName ? Json(*AppServiceName) : Json();
    return j;
}

std::string FriendlyStatusMessage(std::int32_t status) {
    std::string text = std::string("Error origin: ") + OriginName(Error::ErrorParser::GetErrorOrigin(status));
    if (Error::ErrorParser::IsApplicationErrorCode(status)) {
        const auto& table = Enums::LauncherServiceErrors::ErrorMessages();
        auto it = table.find(status);
        text += ". Application Error: ";
        text +=
            it != table.end() && it->second ? *it->second : std::string(Error::RpcErrorHelper::UnknownApplicationError);
    }
    return text;
}

Json ResultMemberOf(const std::optional<std::string>& reply) {
    Json json = ::Velmo::Platform::ParseJson(reply ? *reply : std::string());
    RequireObject(json);
    auto it = json.find("result");
    return it == json.end() ? Json() : *it;
}

}  // namespace Qx::Bridge::Client::SDKs::LauncherSDK::Structs
