/*
 * Opens the endpoint's shared client and then runs a command on it, on the thread pool or on the
 * caller's thread. A status other than 0 from either step becomes an HsaClientException, so a
 * returned string means that the command succeeded.
 */
#include "bridge/sdks/registration/RpcDataAccess.h"

#include "bridge/HsaClientException.h"
#include "bridge/RpcClientUtil.h"
#include "bridge/RpcErrorHelper.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"

namespace Qx::Bridge::Client::SDKs::RegistrationSDK::DataAccess {

using Exceptions::HsaClientException;

namespace {

void Open(RpcClient& client) {
    if (std::int32_t code = client.OpenConnection(); code != 0)
        throw HsaClientException("Problem while opening connection with custom capability. Code: " +
                                 ::Velmo::Platform::Text::Int(code));
}

std::string Execute(RpcClient& client, Enums::RegistrationCommands command, const std::string& requestMessage) {
    std::optional<std::string> reply;
    std::int32_t status = client.ExecuteCommand(RpcDataAccess::registrationServiceName,
                                                static_cast<std::uint32_t>(command), requestMessage, reply);
    // A success without reply text becomes "", which the helper reads as Unknown.
    if (status == 0) return reply.value_or("");
    const auto& table = Enums::RegistrationErrors::ErrorMessages();
    // A text from the module's own table is thrown without the status. Other statuses are passed
    // on, so 5 arrives as HResult 5.
    if (auto it = table.find(status); it != table.end() && it->second) throw HsaClientException(*it->second);
    auto text = Error::RpcErrorHelper(&table).GetMessageForStatus(status);
    throw HsaClientException(
        status, text && !text->empty() ? *text : std::string(HsaClientException::ClientConnectionErrorMessage));
}

}  // namespace

const std::shared_ptr<RpcClient>& RpcDataAccess::client() {
    // Looked up on first use and then shared by every RpcDataAccess in the process.
    static const std::shared_ptr<RpcClient> c = RpcClient::GetClientForEndpoint(rpcClientEndPointName);
    return c;
}

std::future<std::string> RpcDataAccess::RunCommandAsync(Enums::RegistrationCommands command,
                                                        std::string requestMessage) {
    try {
        std::shared_ptr<RpcClient> c = client();
        Open(*c);
        // The task holds its own reference to the client and owns the message, so this object may
        // be destroyed while it runs.
        return ::Velmo::Platform::ThreadPool::Default().Run(
            [c, command, requestMessage = std::move(requestMessage)] { return Execute(*c, command, requestMessage); });
    } catch (...) {
        return Utils::FailedFuture<std::string>(std::current_exception());
    }
}

std::string RpcDataAccess::RunCommand(Enums::RegistrationCommands command, const std::string& requestMessage) {
    // Nothing is caught here: a failed open is thrown straight to the caller.
    Open(*client());
    return Execute(*client(), command, requestMessage);
}

void RpcDataAccess::ForceClose() { client()->CloseConnection(); }

}  // namespace Qx::Bridge::Client::SDKs::RegistrationSDK::DataAccess
