#include "bridge/sdks/cryptography/CryptographyUtilityHelper.h"

#include <chrono>

#include "bridge/HsaClientException.h"
#include "bridge/JsonRecord.h"
#include "bridge/RpcClientUtil.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK {

using Enums::CryptographyUtilityCommands;
using Enums::CryptographyUtilityErrors;
using ::Qx::Bridge::Client::Exceptions::HsaClientException;
using ::Velmo::Platform::Json;

namespace DataAccess {

namespace {
void Open(RpcClient& client) {
    if (std::int32_t code = client.OpenConnection(); code != 0)
        throw HsaClientException("Problem while opening connection with custom capability. Code: " +
                                 ::Velmo::Platform::Text::Int(code));
}
RpcClientResult Execute(RpcClient& client, CryptographyUtilityCommands command, const std::string& requestMessage) {
    RpcClientResult result;
    result.Status = client.ExecuteCommand(RpcDataAccess::registrationServiceName, static_cast<std::uint32_t>(command),
                                          requestMessage, result.Message);
    return result;
}
}  // namespace

const std::shared_ptr<RpcClient>& RpcDataAccess::client() {
    static const std::shared_ptr<RpcClient> c = RpcClient::GetClientForEndpoint(rpcClientEndPointName);
    return c;
}

std::future<RpcClientResult> RpcDataAccess::RunCommandAsync(CryptographyUtilityCommands command,
                                                            std::string requestMessage) {
    try {
        std::shared_ptr<RpcClient> c = client();
        Open(*c);
        return ::Velmo::Platform::ThreadPool::Default().Run(
            [c, command, requestMessage = std::move(requestMessage)] { return Execute(*c, command, requestMessage); });
    } catch (...) {
        return Utils::FailedFuture<RpcClientResult>(std::current_exception());
    }
}

RpcClientResult RpcDataAccess::RunCommand(CryptographyUtilityCommands command, const std::string& requestMessage) {
    Open(*client());
    return Execute(*client(), command, requestMessage);
}

void RpcDataAccess::ForceClose() { client()->CloseConnection(); }

}  // namespace DataAccess

namespace {

bool IsBlank(const std::string& text) {
    for (char c : text)
        if (c != ' ' && (c < '\t' || c > '\r')) return false;
    return true;
}

// Steps one to three: the inputs, then the request.
std::string RequestFor(const JsonObjects::Text& cipherText, const JsonObjects::Text& configurationId) {
    if (!cipherText || !configurationId)
        throw Exceptions::ArgumentNullError(
            ::Velmo::Platform::Text::ArgumentNullText("Information and configuration can't be null."));
    if (IsBlank(*cipherText) || IsBlank(*configurationId))
        throw Exceptions::ArgumentError("Information and configuration can't be empty.");
    Json request = Json::object();
    request["information"] = *cipherText;
    request["configurationId"] = *configurationId;
    return request.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string TableText(std::int32_t status) { return *CryptographyUtilityErrors::ErrorMessages().at(status); }

}  // namespace

CryptographyUtilityHelper::CryptographyUtilityHelper()
    : CryptographyUtilityHelper(std::make_shared<DataAccess::RpcDataAccess>()) {}
CryptographyUtilityHelper::CryptographyUtilityHelper(std::shared_ptr<DataAccess::IDataAccess> dataAccess)
    : dataAccess_(std::move(dataAccess)) {}

JsonObjects::DecryptInformationResponse CryptographyUtilityHelper::Interpret(const RpcClientResult& result) {
    const std::int32_t status = result.Status;
    if (status == CryptographyUtilityErrors::ConfigurationIdNotSupportedError ||
        status == CryptographyUtilityErrors::NotEnoughPartsAvailableError)
        throw Exceptions::CryptoConfigurationException(TableText(status));
    if (status == CryptographyUtilityErrors::FunctionNotFoundError ||
        status == CryptographyUtilityErrors::InternalError || status == CryptographyUtilityErrors::JsonParserError)
        throw HsaClientException(TableText(status));
    if (status != 0) throw std::runtime_error(TableText(CryptographyUtilityErrors::UnknownError));

    Json reply = ::Velmo::Platform::ParseJson(result.Message.value_or(""));
    JsonObjects::DecryptInformationResponse response;
    JsonRecordReader::PassingFailuresThrough(reply, "DecryptInformationResponse")
        .Read("information", response.Information);
    return response;
}

std::future<JsonObjects::DecryptInformationResponse> CryptographyUtilityHelper::DecryptInformationAsync(
    Text cipherText, Text configurationId) {
    using Response = JsonObjects::DecryptInformationResponse;
    std::future<RpcClientResult> reply;
    try {
        reply = dataAccess_->RunCommandAsync(CryptographyUtilityCommands::DecryptInformation,
                                             RequestFor(cipherText, configurationId));
    } catch (...) {
        return Utils::FailedFuture<Response>(std::current_exception());
    }
    // Read where the caller waits: at once when the command already ended (a failed open).
    if (reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        std::promise<Response> done;
        try {
            done.set_value(Interpret(reply.get()));
        } catch (...) {
            done.set_exception(std::current_exception());
        }
        return done.get_future();
    }
    return std::async(std::launch::deferred, [reply = std::move(reply)]() mutable { return Interpret(reply.get()); });
}

JsonObjects::DecryptInformationResponse CryptographyUtilityHelper::DecryptInformation(Text cipherText,
                                                                                      Text configurationId) {
    return Interpret(dataAccess_->RunCommand(CryptographyUtilityCommands::DecryptInformation,
                                             RequestFor(cipherText, configurationId)));
}

void CryptographyUtilityHelper::Dispose() { dataAccess_->ForceClose(); }

}  // namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK
