#pragma once
// The client of the "WindowsRegistryService" module: key tests, creation and deletion; reading one value,
// all values or the subkeys of a key; writing a value of a registry data type; deleting a value.
//
// Each operation is a row: Op(args...) gives a std::future (every failure, a refused argument included,
// fails it; the open runs on the calling thread) and Op.Run(args...) is the synchronous core for work
// already on the pool. Failures are HsaClientExceptions; those of the service carry its status as code.
// The three reads re-raise a failure of their own reading of "result" as an HsaClientException with the
// failure's message, the failure as inner exception and the default code.
#include <optional>
#include <string>
#include <string_view>

#include "bridge/ConvertedCommand.h"
#include "bridge/RpcClient.h"
#include "bridge/ServerInfo.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/registry/WindowsRegistryEnums.h"
#include "bridge/sdks/registry/WindowsRegistryJsonObjects.h"
#include "bridge/sdks/registry/WindowsRegistryService.h"

namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK {

using RegistryValues = JsonMap<JsonObjects::RegistryValueResult>;
using RegistrySubKeys = JsonMap<Json>;

namespace Detail {
// The member named exactly (case-sensitive) as the requested value.
JsonObjects::RegistryValueResult ReadNamedValue(Json&& result, const JsonObjects::ReadRegistryValueRequest& request);
RegistryValues ReadValues(Utils::JsonObject&& result, const JsonObjects::ReadRegistryValuesRequest&);
RegistrySubKeys ReadSubKeys(Utils::JsonObject&& result, const JsonObjects::ReadRegistrySubKeysRequest&);
}  // namespace Detail

class WindowsRegistryHelper {
    template <class Request>
    using Row = RequestCommand<WindowsRegistryService, bool, Request>;
    template <class T, class Request, auto Convert>
    using Read = ConvertedCommand<WindowsRegistryService, T, Request, Convert>;
    using Cmd = Enums::WindowsRegistryServiceCommands;

public:
    static constexpr std::string_view WindowsRegistryServiceName = WindowsRegistryService.ServiceName;
    static constexpr std::string_view RpcClientEndPointName = WindowsRegistryService.Endpoint;

    // (keyPath) -> the key exists
    static constexpr Row<JsonObjects::CheckKeyPathExistsRequest> CheckKeyPathExistsAsync{Cmd::CheckRegistryPathExists};
    // (keyPath) -> the service's success flag
    static constexpr Row<JsonObjects::WriteRegistryKeyRequest> WriteRegistryKeyAsync{Cmd::WriteRegistryKey};
    // (keyPath, keyValueName, expandString = false) -> the value
    static constexpr Read<Json, JsonObjects::ReadRegistryValueRequest, &Detail::ReadNamedValue> ReadRegistryValueAsync{
        Cmd::ReadRegistryValue, "ReadRegistryValueAsync"};
    // (keyPath, expandString = false) -> every value by name
    static constexpr Read<Utils::JsonObject, JsonObjects::ReadRegistryValuesRequest, &Detail::ReadValues>
        ReadRegistryValuesAsync{Cmd::ReadRegistryValues, "ReadRegistryValuesAsync"};
    // (keyPath, keyValueName, requestedDataType, writeDataValue)
    static constexpr Row<JsonObjects::WriteRegistryValueRequest> WriteRegistryValueAsync{Cmd::WriteRegistryValue};
    // (keyPath)
    static constexpr Row<JsonObjects::DeleteRegistryKeyRequest> DeleteRegistryKeyAsync{Cmd::DeleteRegistryKey};
    // (keyPath, valueName)
    static constexpr Row<JsonObjects::DeleteRegistryValueRequest> DeleteRegistryValueAsync{Cmd::DeleteRegistryValue};
    // (keyPath) -> the reply's members by name
    static constexpr Read<Utils::JsonObject, JsonObjects::ReadRegistrySubKeysRequest, &Detail::ReadSubKeys>
        ReadRegistrySubKeysAsync{Cmd::ReadRegistrySubKeys, "ReadRegistrySubKeysAsync"};

    // What the endpoint's service reported at the last open (no version before any open, absent after an
    // unreadable text). Opens nothing.
    static std::optional<Client::ServerInfo> ServerInfo();
    // Closes the endpoint's connection, shared by every SDK on it; the next command opens it again.
    static void CloseRPCConnection();
    void Dispose() { CloseRPCConnection(); }
};

}  // namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK
