/*
 * Validates a decryption's two inputs, serializes them as a JSON request, sends it over the data
 * access and translates the resulting status and reply. Both the asynchronous and the synchronous
 * form go through RequestFor and Interpret, so they share the same checks and errors. They differ
 * in delivery: one reports every failure through its future, the other throws to its caller.
 */
#include "bridge/sdks/cryptography/CryptographyUtilityHelper.h"

#include "bridge/HsaClientException.h"
#include "bridge/JsonRecord.h"
#include "platform/core/Text.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK {

using Enums::CryptographyUtilityCommands;
using Enums::CryptographyUtilityErrors;
using ::Qx::Bridge::Client::Exceptions::HsaClientException;
using ::Velmo::Platform::Json;

namespace {

// Steps one to three: the inputs, then the request.
std::string RequestFor(const JsonObjects::Text& cipherText, const JsonObjects::Text& configurationId) {
    // Must come before the blank check, which dereferences both values.
    if (!cipherText || !configurationId)
        throw Exceptions::ArgumentNullError(
            ::Velmo::Platform::Text::ArgumentNullText("Information and configuration can't be null."));
    if (::Velmo::Platform::Text::IsBlank(*cipherText) || ::Velmo::Platform::Text::IsBlank(*configurationId))
        throw Exceptions::ArgumentError("Information and configuration can't be empty.");
    return JsonRecord::Serialize(JsonRecord().Add("information", cipherText).Add("configurationId", configurationId));
}

// The lookup throws for a code without an entry, so callers pass only codes known to be in the
// table.
std::string TableText(std::int32_t status) { return *CryptographyUtilityErrors::ErrorMessages().at(status); }

}  // namespace

CryptographyUtilityHelper::CryptographyUtilityHelper()
    : CryptographyUtilityHelper(std::make_shared<DataAccess::RpcDataAccess>()) {}
CryptographyUtilityHelper::CryptographyUtilityHelper(std::shared_ptr<DataAccess::IDataAccess> dataAccess)
    : dataAccess_(std::move(dataAccess)) {}

JsonObjects::DecryptInformationResponse CryptographyUtilityHelper::Interpret(const RpcClientResult& result) {
    const std::int32_t status = result.Status;
    // Whole status values are compared, not just their low digits: 0x20000004 is a configuration
    // error, whereas 0x60000002 matches no known code.
    if (status == CryptographyUtilityErrors::ConfigurationIdNotSupportedError ||
        status == CryptographyUtilityErrors::NotEnoughPartsAvailableError)
        throw Exceptions::CryptoConfigurationException(TableText(status));
    if (status == CryptographyUtilityErrors::FunctionNotFoundError ||
        status == CryptographyUtilityErrors::InternalError || status == CryptographyUtilityErrors::JsonParserError)
        throw HsaClientException(TableText(status));
    // Uses the fixed unknown-error entry, because looking up an arbitrary status such as
    // 0x80070005 would throw the wrong exception.
    if (status != 0) throw std::runtime_error(TableText(CryptographyUtilityErrors::UnknownError));

    // Reached only on success, so the message of a failed command is never parsed.
    Json reply = ::Velmo::Platform::ParseJson(result.Message.value_or(""));
    JsonObjects::DecryptInformationResponse response;
    JsonRecordReader::PassingFailuresThrough(reply, "DecryptInformationResponse")
        .Read("information", response.Information);
    return response;
}

std::future<JsonObjects::DecryptInformationResponse> CryptographyUtilityHelper::DecryptInformationAsync(
    Text cipherText, Text configurationId) {
    std::string request;
    // Checks the inputs on the calling thread and turns a throw into a failed future, so callers
    // handle errors in one place.
    try {
        request = RequestFor(cipherText, configurationId);
    } catch (...) {
        return Utils::FailedFuture<JsonObjects::DecryptInformationResponse>(std::current_exception());
    }
    return dataAccess_->ReadReplyAsync(CryptographyUtilityCommands::DecryptInformation, std::move(request), &Interpret);
}

JsonObjects::DecryptInformationResponse CryptographyUtilityHelper::DecryptInformation(Text cipherText,
                                                                                      Text configurationId) {
    // The request is built as an argument, so bad input throws before RunCommand is entered.
    return Interpret(dataAccess_->RunCommand(CryptographyUtilityCommands::DecryptInformation,
                                             RequestFor(cipherText, configurationId)));
}

void CryptographyUtilityHelper::Dispose() { dataAccess_->ForceClose(); }

}  // namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK
