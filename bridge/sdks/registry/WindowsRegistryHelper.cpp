/*
 * Converts the "result" of the three read commands into typed values, and passes connection
 * matters on to the shared client. The read rows name these converters as template arguments, so a
 * converter's parameters must match its row's reply and request types.
 */
#include "bridge/sdks/registry/WindowsRegistryHelper.h"

namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK {

namespace Detail {

namespace {
// A null result gets this far and is refused, so it cannot pass for a key without values, which is
// {}.
const Json& ObjectOf(const Json& result) {
    if (!result.is_object()) throw JsonRecordError("The result is not a JSON object of registry values.");
    return result;
}
}  // namespace

JsonObjects::RegistryValueResult ReadNamedValue(Json&& result, const JsonObjects::ReadRegistryValueRequest& request) {
    const Json& values = ObjectOf(result);
    // The request's constructor refuses an absent name, so the optional holds a value here.
    auto it = values.find(*request.KeyValueName);
    if (it == values.end()) throw JsonRecordError("The result holds no value of the requested name.");
    return JsonObjects::RegistryValueResult::FromJson(*it);
}

RegistryValues ReadValues(Utils::JsonObject&& result, const JsonObjects::ReadRegistryValuesRequest&) {
    RegistryValues values;
    // One unreadable value fails the whole read; no partial map is returned.
    for (const auto& [name, value] : ObjectOf(result.Value).items())
        values[name] = JsonObjects::RegistryValueResult::FromJson(value);
    return values;
}

RegistrySubKeys ReadSubKeys(Utils::JsonObject&& result, const JsonObjects::ReadRegistrySubKeysRequest&) {
    RegistrySubKeys subKeys;
    // Members stay raw JSON because the reply may hold text or an object under a name.
    for (auto& [name, value] : ObjectOf(result.Value).items()) subKeys[name] = value;
    return subKeys;
}

}  // namespace Detail

std::optional<Client::ServerInfo> WindowsRegistryHelper::ServerInfo() {
    return ServiceSdk<WindowsRegistryService>::client()->RpcServerInfo();
}

void WindowsRegistryHelper::CloseRPCConnection() { ServiceSdk<WindowsRegistryService>::CloseRPCConnection(); }

}  // namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK
