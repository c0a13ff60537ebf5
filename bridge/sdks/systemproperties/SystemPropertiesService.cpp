#include "bridge/sdks/systemproperties/SystemPropertiesService.h"

#include "bridge/HsaClientException.h"
#include "bridge/RpcErrorHelper.h"

namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Detail {

using Exceptions::HsaClientException;
using ::Velmo::Platform::Json;

namespace {
const Error::RpcErrorHelper& ErrorHelper() {
    static const Error::RpcErrorHelper* helper =
        new Error::RpcErrorHelper(&Enums::SystemPropertiesServiceErrors::ErrorMessages());
    return *helper;
}
}  // namespace

void OpenConnection() {
    if (std::int32_t status = Sdk::client()->OpenConnection(); status != 0) throw HsaClientException(status);
}

std::optional<Version> GetVersion() {
    OpenConnection();
    auto info = Sdk::client()->RpcServerInfo();
    if (!info) return std::nullopt;
    return info->ServerVersion;
}

std::string RemoveOptionalParameters(const std::string& request) {
    auto version = GetVersion();
    // A missing version is not "older": without it nothing can be decided, so nothing is sent.
    if (!version) throw HsaClientException("The service did not report its version.");
    if (version->Major > 1 || (version->Major == 1 && version->Minor >= 21)) return request;

    Json json = ::Velmo::Platform::ParseJson(request);
    bool removed = false;
    if (json.is_object()) {
        auto params = json.find("commandParams");
        if (params != json.end() && params->is_object() && params->contains("delayDeliverySec")) {
            params->erase("delayDeliverySec");
            removed = true;
        }
    }
    return removed ? JsonObjects::Serialize(json) : request;
}

void SendDirect(std::uint32_t command, const std::string& message) {
    std::optional<std::string> reply;
    std::int32_t status = Sdk::client()->ExecuteCommand(SystemPropertiesService.ServiceName, command, message, reply);
    if (status == 0) return;
    auto text = ErrorHelper().GetMessageForStatus(status);
    if (text && !text->empty()) throw HsaClientException(status, *text);
    throw HsaClientException(status);
}

}  // namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Detail
