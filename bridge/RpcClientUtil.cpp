/*
 * Turns the statuses of one open and one command into either a returned value or a thrown
 * exception. BeginCommand has to come first: it checks the pointers and opens the client, while
 * ExecuteCommand takes references and makes no such checks. Both choose the outcome from the
 * caller's FailureReporting, where the open and the command have separate modes.
 */
#include "bridge/RpcClientUtil.h"

#include <stdexcept>

#include "platform/core/Text.h"

namespace Qx::Bridge::Client::Utils {

namespace {

// The same text goes into the exception's message and into the std::invalid_argument kept as its
// inner exception.
[[noreturn]] void ThrowNullArgument(std::string_view name) {
    std::string text = ::Velmo::Platform::Text::ArgumentNullText(name);
    UtilHelper::GenerateExceptionStatic(RpcClientUtil::MethodName, text,
                                        std::make_exception_ptr(std::invalid_argument(text)))
        .Throw();
}

}  // namespace

std::int32_t RpcClientUtil::BeginCommand(RpcClient* client, const UtilHelper* utilHelper,
                                         const FailureReporting& reporting) {
    if (!client) ThrowNullArgument("client");
    if (!utilHelper) ThrowNullArgument("utilHelper");
    std::int32_t status = client->OpenConnection();
    if (status == 0) return 0;
    switch (reporting.Open) {
        case Reported::InResult:
            return status;
        case Reported::Logged:
            utilHelper->GenerateException(reporting.Caller, "", nullptr, status, EventLevel::Error).Throw();
        default:
            // Raised lands here, and so does TableText, which has no case of its own for an open.
            // With the text "Open: " and status 1722 the message reads "Open: 1722".
            if (!reporting.OpenFailureText.empty())
                throw HsaClientException(std::string(reporting.OpenFailureText) + ::Velmo::Platform::Text::Int(status));
            throw HsaClientException(status);
    }
}

RpcClientResult RpcClientUtil::ExecuteCommand(RpcClient& client, const UtilHelper& utilHelper,
                                              std::string_view serviceName, std::string_view message,
                                              std::uint32_t command, const FailureReporting& reporting,
                                              const RpcProgressCallback& callback) {
    RpcClientResult result;
    result.Status = client.ExecuteCommand(serviceName, command, message, callback, result.Message);
    if (result.Status == 0 || reporting.Status == Reported::InResult) return result;
    auto text = utilHelper.GetErrorText(result.Status);
    switch (reporting.Status) {
        case Reported::Logged:
            utilHelper
                .GenerateException(reporting.Caller, text.value_or(std::string()), nullptr, result.Status,
                                   EventLevel::Warning)
                .Throw();
        case Reported::TableText: {
            const auto& table = utilHelper.ErrorMessages();
            // An entry may exist without a text, hence the second test. A missing entry and a
            // textless one both go on to the Raised form.
            if (auto it = table.find(result.Status); it != table.end() && it->second)
                throw HsaClientException(*it->second);
            [[fallthrough]];
        }
        default:
            UtilHelper::GenerateExceptionStatic(reporting.Caller, text.value_or(std::string()), nullptr, result.Status)
                .Throw();
    }
}

}  // namespace Qx::Bridge::Client::Utils
