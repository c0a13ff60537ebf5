#include "bridge/sdks/wmi/WMIHelper.h"

#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"

namespace Qx::Bridge::Client::SDKs::WMISDK {

using Sdk = ServiceSdk<WMIService>;

namespace Detail {

std::future<RpcClientResult> RunRawAsync(Enums::WMIServiceCommands command, std::string message,
                                         RpcProgressCallback callback) {
    const auto& client = Sdk::client();
    std::int32_t status = client->OpenConnection();
    if (status != 0)
        return Utils::FailedFuture<RpcClientResult>(
            Utils::UtilHelper::GenerateExceptionStatic("", "", nullptr, status).ToExceptionPtr());
    return client->ExecuteCommandAsync(std::string(WMIService.ServiceName), static_cast<std::uint32_t>(command),
                                       std::move(message), std::move(callback));
}

std::vector<std::string> SetBiosSettings(const BiosSettingList& settingList,
                                         const std::optional<std::string>& password) {
    std::vector<std::string> results;
    for (const auto& [name, value] : settingList) {
        std::int32_t code = SetBiosSettingCommand::One.Run(name, value, password);
        results.push_back(name + ", " + value + " : Return code = " + ::Velmo::Platform::Text::Int(code));
    }
    return results;
}

template <class Request, class... A>
std::future<RpcClientResult> RunRawRequestAsync(Enums::WMIServiceCommands command, RpcProgressCallback callback,
                                                A&&... args) {
    try {
        return RunRawAsync(command, MessageOf(Request(std::forward<A>(args)...)), std::move(callback));
    } catch (...) {
        return Utils::FailedFuture<RpcClientResult>(std::current_exception());
    }
}

}  // namespace Detail

std::future<std::vector<std::string>> SetBiosSettingCommand::operator()(BiosSettingList settingList,
                                                                        std::optional<std::string> password) const {
    return ::Velmo::Platform::ThreadPool::Default().Run(
        [settingList = std::move(settingList), password = std::move(password)] {
            return Detail::SetBiosSettings(settingList, password);
        });
}

std::future<RpcClientResult> WMIHelper::GetWmiClassObjectTextAsync(RpcProgressCallback callback,
                                                                   std::optional<std::string> wmiClass,
                                                                   std::optional<std::string> filter,
                                                                   std::optional<std::string> wmiNamespace) {
    return Detail::RunRawRequestAsync<JsonObjects::GetWmiClassObjectTextRequest>(
        Cmd::GetWmiClassObjectText, std::move(callback), std::move(wmiClass), std::move(filter),
        std::move(wmiNamespace));
}

std::future<RpcClientResult> WMIHelper::RegisterBiosWmiEventNotificationAsync(RpcProgressCallback callback,
                                                                              std::int32_t filterEvent) {
    return Detail::RunRawRequestAsync<JsonObjects::FilterBiosEventRequest>(Cmd::RegisterBiosWmiEventNotification,
                                                                           std::move(callback), filterEvent);
}

std::future<RpcClientResult> WMIHelper::UnregisterBiosWmiEventNotificationAsync(std::int32_t filterEvent) {
    return Detail::RunRawRequestAsync<JsonObjects::FilterBiosEventRequest>(Cmd::UnregisterBiosWmiEventNotification, {},
                                                                           filterEvent);
}

void WMIHelper::CloseWMIConnection() { Sdk::CloseRPCConnection(); }

}  // namespace Qx::Bridge::Client::SDKs::WMISDK
