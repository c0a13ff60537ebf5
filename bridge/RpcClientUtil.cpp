#include "bridge/RpcClientUtil.h"

#include <stdexcept>

#include "platform/core/Text.h"

namespace Qx::Bridge::Client::Utils {

namespace {

[[noreturn]] void ThrowNullArgument(std::string_view name) {
    std::string text = ::Velmo::Platform::Text::ArgumentNullText(name);
    UtilHelper::GenerateExceptionStatic(RpcClientUtil::MethodName, text,
                                        std::make_exception_ptr(std::invalid_argument(text)))
        .Throw();
}

}  // namespace

void RpcClientUtil::BeginCommand(RpcClient* client, const UtilHelper* utilHelper) {
    if (!client) ThrowNullArgument("client");
    if (!utilHelper) ThrowNullArgument("utilHelper");
    std::int32_t status = client->OpenConnection();
    if (status != 0) utilHelper->GenerateException(MethodName, "", nullptr, status, EventLevel::Error).Throw();
}

RpcClientResult RpcClientUtil::ExecuteCommand(RpcClient& client, const UtilHelper& utilHelper,
                                              std::string_view serviceName, std::string_view message,
                                              std::uint32_t command) {
    RpcClientResult result;
    result.Status = client.ExecuteCommand(serviceName, command, message, result.Message);
    if (result.Status != 0) {
        auto text = utilHelper.GetErrorText(result.Status);
        utilHelper
            .GenerateException(MethodName, text.value_or(std::string()), nullptr, result.Status, EventLevel::Warning)
            .Throw();
    }
    return result;
}

}  // namespace Qx::Bridge::Client::Utils
