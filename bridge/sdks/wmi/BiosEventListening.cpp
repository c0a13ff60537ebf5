/*
 * Splits a listening call into two steps: BeginListening builds the request and opens the
 * connection, then Listen runs the registration with that request text. A non-zero status in
 * either step becomes an exception, so a value handed back means that step succeeded.
 */
#include "bridge/sdks/wmi/BiosEventListening.h"

#include "bridge/ConvertedCommand.h"
#include "bridge/sdks/wmi/WMIJsonObjects.h"

namespace Qx::Bridge::Client::SDKs::WMISDK::Detail {

using Sdk = ServiceSdk<WMIService>;

std::string BeginListening(std::int32_t filterEvent) {
    std::string message = MessageOf(JsonObjects::FilterBiosEventRequest(filterEvent));
    std::int32_t status = Sdk::client()->OpenConnection();
    if (status != 0)
        Sdk::utilHelper().GenerateException(StartListeningName, "", nullptr, status, Utils::EventLevel::Error).Throw();
    return message;
}

RpcClientResult Listen(const std::string& message, const RpcProgressCallback& callback) {
    RpcClientResult result;
    result.Status = Sdk::client()->ExecuteCommand(
        WMIService.ServiceName, static_cast<std::uint32_t>(Enums::WMIServiceCommands::RegisterBiosWmiEventNotification),
        message, callback, result.Message);
    if (result.Status != 0) {
        // A status without a table text still ends in the exception, because value_or supplies a
        // fallback text.
        auto text = Sdk::utilHelper().GetErrorText(result.Status).value_or("");
        Sdk::utilHelper().GenerateException(StartListeningName, text, nullptr, result.Status).Throw();
    }
    return result;
}

}  // namespace Qx::Bridge::Client::SDKs::WMISDK::Detail
