/*
 * Turns each operation into one command id and a JSON message, sends it through the data access
 * and maps the reply's "result" to an enumeration value. The asynchronous forms pass
 * GetTransmission or GetConsentState along as the reader, and the Sync forms call the same
 * function on the returned text, so both forms accept and reject the same replies.
 */
#include "bridge/sdks/registration/RegistrationHelper.h"

#include "bridge/JsonRecord.h"
#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::RegistrationSDK {

using Enums::ConsentState;
using Enums::RegistrationCommands;
using Enums::RegistrationTransmission;
using ::Velmo::Platform::Json;

namespace {

constexpr const char* kEmptyRequest = "{}";

// The "result" of a reply object, or `fallback` when it has none.
std::int32_t ResultOf(const std::string& responseMessage, std::int32_t fallback) {
    // The fallback covers an absent member only; text that is not JSON throws here.
    Json reply = ::Velmo::Platform::ParseJson(responseMessage);
    return JsonRecordReader::PassingFailuresThrough(reply, "reply").Field("result", fallback);
}

// Being noreturn, it lets the default branch of GetTransmission end without a return value.
[[noreturn]] void Unsupported(std::int32_t value) {
    throw Enums::InvalidOperationError(::Velmo::Platform::Text::FormatSlots("value {0} is not supported by the client.",
                                                                            {::Velmo::Platform::Text::Int(value)}));
}

std::string FullRequest(const JsonObjects::RegistrationRequest& request) {
    return JsonRecord::Serialize(request.ToJson());
}

}  // namespace

Json JsonObjects::RegistrationRequest::ToJson() const {
    // The members are written in the order they are added, and the tests compare the exact text,
    // so reordering these calls changes the message.
    return JsonRecord()
        .Add("firstName", FirstName)
        .Add("lastName", LastName)
        .Add("email", Email)
        .Add("emailConsent", EmailConsent)
        .Add("countryCode", CountryCode);
}

// Each default helper gets its own RpcDataAccess, but all of those use one static client and so
// one connection.
RegistrationHelper::RegistrationHelper() : RegistrationHelper(std::make_shared<DataAccess::RpcDataAccess>()) {}
RegistrationHelper::RegistrationHelper(std::shared_ptr<DataAccess::IDataAccess> dataAccess)
    : dataAccess_(std::move(dataAccess)) {}

std::future<RegistrationTransmission> RegistrationHelper::RegisterAsync() {
    // The reader is a static member function, so the running operation keeps no pointer to this
    // helper.
    return dataAccess_->ReadReplyAsync(RegistrationCommands::RegisterWithoutParameters, kEmptyRequest,
                                       &GetTransmission);
}

std::future<ConsentState> RegistrationHelper::GetMcAfeeConsentFromOobeFile() {
    return dataAccess_->ReadReplyAsync(RegistrationCommands::GetMcAfeeConsentFromOobeFile, kEmptyRequest,
                                       &GetConsentState);
}

std::future<RegistrationTransmission> RegistrationHelper::RegisterAsync(Text firstName, Text lastName, Text email,
                                                                        Text emailConsent, Text countryCode) {
    // The braces fill RegistrationRequest in the order its members are declared. All five have the
    // same type, so reordering the struct would swap values without a compile error.
    std::string message = FullRequest(
        {std::move(firstName), std::move(lastName), std::move(email), std::move(emailConsent), std::move(countryCode)});
    return dataAccess_->ReadReplyAsync(RegistrationCommands::RegisterWithParameters, std::move(message),
                                       &GetTransmission);
}

std::future<RegistrationTransmission> RegistrationHelper::RegisterMcAfee(Text email) {
    JsonObjects::RegistrationRequest request;
    request.Email = std::move(email);
    return dataAccess_->ReadReplyAsync(RegistrationCommands::RegisterMcAfee, FullRequest(request), &GetTransmission);
}

// The Sync forms run on the calling thread and throw directly instead of storing the failure in a
// future.
RegistrationTransmission RegistrationHelper::RegisterSync() {
    return GetTransmission(dataAccess_->RunCommand(RegistrationCommands::RegisterWithoutParameters, kEmptyRequest));
}

ConsentState RegistrationHelper::GetMcAfeeConsentFromOobeFileSync() {
    return GetConsentState(dataAccess_->RunCommand(RegistrationCommands::GetMcAfeeConsentFromOobeFile, kEmptyRequest));
}

RegistrationTransmission RegistrationHelper::RegisterSync(Text firstName, Text lastName, Text email, Text emailConsent,
                                                          Text countryCode) {
    return GetTransmission(
        dataAccess_->RunCommand(RegistrationCommands::RegisterWithParameters,
                                FullRequest({std::move(firstName), std::move(lastName), std::move(email),
                                             std::move(emailConsent), std::move(countryCode)})));
}

RegistrationTransmission RegistrationHelper::RegisterMcAfeeSync(Text email) {
    JsonObjects::RegistrationRequest request;
    request.Email = std::move(email);
    return GetTransmission(dataAccess_->RunCommand(RegistrationCommands::RegisterMcAfee, FullRequest(request)));
}

// dataAccess_ is kept, so the helper remains usable: over RpcDataAccess the next operation opens
// the connection again.
void RegistrationHelper::Dispose() { dataAccess_->ForceClose(); }

RegistrationTransmission RegistrationHelper::GetTransmission(const std::string& responseMessage) {
    // This has to come before parsing, because blank text is not JSON and would throw.
    if (::Velmo::Platform::Text::IsBlank(responseMessage)) return RegistrationTransmission::Unknown;
    std::int32_t value = ResultOf(responseMessage, JsonObjects::RegistrationResponse{}.Result);
    // The known values have a gap between 3 and 99, so they are listed one by one; 50 would be
    // rejected. A new enumerator needs its own case here.
    switch (value) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 99:
            return static_cast<RegistrationTransmission>(value);
        default:
            Unsupported(value);
    }
}

ConsentState RegistrationHelper::GetConsentState(const std::string& responseMessage) {
    if (::Velmo::Platform::Text::IsBlank(responseMessage)) return ConsentState::Unknown;
    std::int32_t value = ResultOf(responseMessage, JsonObjects::ConsentStateResponse{}.Result);
    // These values are contiguous, so a range check is enough: -1 and 5 throw. It comes before the
    // cast, which would accept any number.
    if (value < 0 || value > 3) Unsupported(value);
    return static_cast<ConsentState>(value);
}

}  // namespace Qx::Bridge::Client::SDKs::RegistrationSDK
