/*
 * Runs one command as client lookup, open and execute, in that order, and folds the outcome into a
 * JSON object. The keys tell where it ended: "errorCode" alone means the open failed, while
 * "response" beside it means the command was sent.
 */
#include "modules/vendorrpc/VendorRpcWrapper.h"

namespace QX::AppFramework::VendorRpc {

React::JSValue VendorRpcWrapper::ExecuteCommand(const std::string& endpoint, const std::string& serviceProvider,
                                                std::uint32_t command, const std::string& message,
                                                ProgressCallback callback) {
    ComponentClient client = rpcClient_->GetClientForEndpoint(endpoint);
    std::string serverInfo;
    React::JSValue result = React::JSValue::object();
    std::int32_t status = rpcClient_->OpenConnection(client, ServerInfoSize, serverInfo);
    if (status != 0) {
        result["errorCode"] = status;
        return result;
    }
    std::optional<std::string> resultMessage;
    status = rpcClient_->ExecuteCommand(client, serviceProvider, command, message, callback, resultMessage);
    result["errorCode"] = status;
    // An absent reply becomes "", so the key is present after each command that was sent, whatever
    // its status.
    result["response"] = resultMessage.value_or(std::string());
    return result;
}

}  // namespace QX::AppFramework::VendorRpc
