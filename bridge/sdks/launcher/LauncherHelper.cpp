/*
 * Turns the arguments of a launcher call into a command id and a serialized JSON request, which
 * LauncherOperation then runs over the shared connection. The forms in the header choose the base
 * command and fill in defaults; the builders here write the keys and leave out optional ones that
 * carry nothing. Version and close requests go straight to ServiceSdk.
 */
#include "bridge/sdks/launcher/LauncherHelper.h"

namespace Qx::Bridge::Client::SDKs::LauncherSDK {

using ::Velmo::Platform::Json;

namespace Detail {

namespace {
// Waiting selects the twin command: base 2 with waitForExit gives 2 + 3 = 5. This holds only for
// bases 2 to 4 and 22 to 24; base 8 would become 11, which kills processes by name.
Enums::LauncherCommands Plus(Enums::LauncherCommands base, bool waitForExit) {
    return static_cast<Enums::LauncherCommands>(static_cast<std::uint32_t>(base) + (waitForExit ? 3u : 0u));
}
// An absent text becomes JSON null, so the key is still present in the request.
Json TextValue(const Text& text) { return text ? Json(*text) : Json(); }
// Absent and empty count alike, so passing "" for arguments leaves the key out.
bool Given(const Text& text) { return text && !text->empty(); }
}  // namespace

LauncherInvocation CreateProcessInvocation(Enums::LauncherCommands base, const Text& pathToFile, const Text& arguments,
                                           bool elevated, bool waitForExit, const Text& workingDirectory,
                                           bool redirectToLocalCache,
                                           const std::optional<AppServiceInfo>& appServiceInfo) {
    Json request = Json::object();
    // Keys are added in the order the tests expect, since they compare the request as text.
    request["path"] = TextValue(pathToFile);
    request["elevated"] = elevated;
    request["redirectToLocalCache"] = redirectToLocalCache;
    if (Given(arguments)) request["arguments"] = *arguments;
    if (Given(workingDirectory)) request["workingDirectory"] = *workingDirectory;
    if (appServiceInfo) request["appServiceInfo"] = appServiceInfo->ToJson();
    return {CommandId(Plus(base, waitForExit)), JsonRecord::Serialize(request), {}};
}

LauncherInvocation DownloadInvocation(Enums::LauncherCommands base, const Text& url,
                                      const std::optional<Headers>& headers, bool elevated, const Text& arguments,
                                      bool waitForExit, RpcProgressCallback callback,
                                      const std::optional<AppServiceInfo>& appServiceInfo) {
    Json request = Json::object();
    request["uri"] = TextValue(url);
    request["elevated"] = elevated;
    // An empty header list is treated like an absent one: no "headers" key is sent.
    if (headers && !headers->empty()) {
        Json h = Json::object();
        for (const auto& [name, value] : *headers) h[name] = value;
        request["headers"] = std::move(h);
    }
    if (Given(arguments)) request["arguments"] = *arguments;
    if (appServiceInfo) request["appServiceInfo"] = appServiceInfo->ToJson();
    return {CommandId(Plus(base, waitForExit)), JsonRecord::Serialize(request), std::move(callback)};
}

LauncherInvocation Invocation(Enums::LauncherCommands command, const Json& request) {
    return {CommandId(command), JsonRecord::Serialize(request), {}};
}

}  // namespace Detail

std::optional<Version> LauncherHelper::GetVersion() {
    try {
        return ServiceSdk<LauncherService>::ServerVersion();
    } catch (const std::exception&) {  // no package identity: no client
        return std::nullopt;
    }
}

void LauncherHelper::CloseRPCConnection() { ServiceSdk<LauncherService>::CloseRPCConnection(); }

}  // namespace Qx::Bridge::Client::SDKs::LauncherSDK
