#pragma once
// The client of the "WMIService" module: BIOS WMI commands, WMI property reads, BIOS settings and
// defaults, the text of WMI class objects, and BIOS event listening.
//
// The runner rows: Op(args...) gives a std::future (every failure, a refused argument included, fails it;
// the open runs on the calling thread) and Op.Run(args...) is the synchronous core for work already on the
// pool; failures are HsaClientExceptions with a service status as code. The raw operations (class-object
// text, registration and unregistration) hand back the command's RpcClientResult, status included, and
// fail only for a refused argument or a failed open ("Unable to connect to Server", not logged).
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/wmi/BiosEventListening.h"
#include "bridge/sdks/wmi/WMIEnums.h"
#include "bridge/sdks/wmi/WMIJsonObjects.h"
#include "bridge/sdks/wmi/WMIService.h"

namespace Qx::Bridge::Client::SDKs::WMISDK {

// BIOS settings to set in one go, in the order given.
using BiosSettingList = JsonMap<std::string>;

namespace Detail {
std::vector<std::string> SetBiosSettings(const BiosSettingList& settingList,
                                         const std::optional<std::string>& password);
}  // namespace Detail

// Both forms of setting BIOS settings.
struct SetBiosSettingCommand {
    using Row = RequestCommand<WMIService, std::int32_t, JsonObjects::SetBiosSettingRequest>;
    static constexpr Row One{Enums::WMIServiceCommands::SetBiosSetting};

    // (name, value, password = "") -> the service's "result" code
    std::future<std::int32_t> operator()(std::optional<std::string> name, std::optional<std::string> value,
                                         std::optional<std::string> password = std::string()) const {
        return One(std::move(name), std::move(value), std::move(password));
    }
    std::int32_t Run(std::optional<std::string> name, std::optional<std::string> value,
                     std::optional<std::string> password = std::string()) const {
        return One.Run(std::move(name), std::move(value), std::move(password));
    }

    // (settings, password = "") -> "<name>, <value> : Return code = <code>" per setting, each sent after
    // the previous one answered; the first failure ends it (the settings before stay set).
    std::future<std::vector<std::string>> operator()(BiosSettingList settingList,
                                                     std::optional<std::string> password = std::string()) const;
    std::vector<std::string> Run(const BiosSettingList& settingList,
                                 const std::optional<std::string>& password = std::string()) const {
        return Detail::SetBiosSettings(settingList, password);
    }
};

class WMIHelper {
    template <class T, class Request>
    using Row = RequestCommand<WMIService, T, Request>;
    template <class Request>
    using RawRow = ProgressCommand<WMIRawService, RpcClientResult, Request>;
    using Cmd = Enums::WMIServiceCommands;

    static constexpr RawRow<JsonObjects::GetWmiClassObjectTextRequest> ClassObjectText{Cmd::GetWmiClassObjectText};
    static constexpr RawRow<JsonObjects::FilterBiosEventRequest> RawRegistration{Cmd::RegisterBiosWmiEventNotification};
    static constexpr RawRow<JsonObjects::FilterBiosEventRequest> RawUnregistration{
        Cmd::UnregisterBiosWmiEventNotification};

public:
    static constexpr std::string_view WMIServiceName = WMIService.ServiceName;
    static constexpr std::string_view RpcClientEndPointName = WMIService.Endpoint;
    // The event filter that means every BIOS event.
    static constexpr std::int32_t NotFilterBiosEvent = 0;

    // (command, commandType, inputDataSize, inputData, returnDataSize) -> the "result" object
    // {"returnCode", "returnData"}; a null Value when the reply has none
    static constexpr Row<Utils::JsonObject, JsonObjects::ExecuteBiosWmiCommandRequest> ExecuteBiosWmiCommandAsync{
        Cmd::ExecuteBiosWmiCommand};
    // <T>(property, wmiClass, filter = absent, wmiNamespace = "ROOT\CIMV2") -> "result" as T
    template <class T>
    static constexpr Row<T, JsonObjects::GetWmiPropertyValueRequest> GetWmiPropertyValueAsync{Cmd::GetWmiPropertyValue};
    // <T>(the same) -> the values of every matching instance as T (callers ask for a JSON array)
    template <class T>
    static constexpr Row<T, JsonObjects::GetWmiPropertyValueRequest> GetWmiPropertyMultiValuesAsync{
        Cmd::GetWmiPropertyMultiValues};
    static constexpr SetBiosSettingCommand SetBiosSettingAsync{};
    // (password = "") -> the service's "result" code
    static constexpr Row<std::int32_t, JsonObjects::SetBiosSystemDefaultsRequest> SetBiosSystemDefaultsAsync{
        Cmd::SetBiosSystemDefaults};

    // The service pushes each object's text through the callback; the command's result comes back as it is.
    static std::future<RpcClientResult> GetWmiClassObjectTextAsync(
        RpcProgressCallback callback, std::optional<std::string> wmiClass,
        std::optional<std::string> filter = std::nullopt,
        std::optional<std::string> wmiNamespace = std::string(DefaultWmiNamespace));

    // <T>(callback, filterEvent = 0): listens until the registration is removed; see BiosEventListening.h.
    template <class T>
    static constexpr StartBiosEventListeningCommand<T> StartBiosEventListeningAsync{};
    // <T>(filterEvent = 0) -> the unregistration's "result" as T; this ends the matching listening.
    template <class T>
    static constexpr Row<T, JsonObjects::FilterBiosEventRequest> StopBiosEventListeningAsync{
        Cmd::UnregisterBiosWmiEventNotification};
    static std::future<RpcClientResult> RegisterBiosWmiEventNotificationAsync(RpcProgressCallback callback,
                                                                              std::int32_t filterEvent = 0);
    static std::future<RpcClientResult> UnregisterBiosWmiEventNotificationAsync(std::int32_t filterEvent = 0);

    // Closes the endpoint's connection, shared by every SDK on it; the next command opens it again.
    static void CloseWMIConnection();
};

}  // namespace Qx::Bridge::Client::SDKs::WMISDK
