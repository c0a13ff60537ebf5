#include "bridge/sdks/registration/RegistrationHelper.h"

#include <chrono>

#include "bridge/JsonRecord.h"
#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::RegistrationSDK {

using Enums::ConsentState;
using Enums::RegistrationCommands;
using Enums::RegistrationTransmission;
using ::Velmo::Platform::Json;

namespace {

constexpr const char* kEmptyRequest = "{}";

Json TextValue(const JsonObjects::Text& text) { return text ? Json(*text) : Json(); }

std::string Serialize(const Json& request) { return request.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool IsBlank(const std::string& text) {
    for (char c : text)
        if (c != ' ' && (c < '\t' || c > '\r')) return false;
    return true;
}

// The "result" of a reply object, or `fallback` when it has none.
std::int32_t ResultOf(const std::string& responseMessage, std::int32_t fallback) {
    Json reply = ::Velmo::Platform::ParseJson(responseMessage);
    return JsonRecordReader::PassingFailuresThrough(reply, "reply").Field("result", fallback);
}

[[noreturn]] void Unsupported(std::int32_t value) {
    throw Enums::InvalidOperationError(::Velmo::Platform::Text::FormatSlots("value {0} is not supported by the client.",
                                                                            {::Velmo::Platform::Text::Int(value)}));
}

// Reads the reply where the caller waits: at once when the command already ended (a failed open), else
// when the caller asks for the value.
template <class T, class Read>
std::future<T> ReadReply(std::future<std::string> reply, Read read) {
    if (reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        std::promise<T> done;
        try {
            done.set_value(read(reply.get()));
        } catch (...) {
            done.set_exception(std::current_exception());
        }
        return done.get_future();
    }
    return std::async(std::launch::deferred, [reply = std::move(reply), read]() mutable { return read(reply.get()); });
}

std::string FullRequest(JsonObjects::RegistrationRequest request) { return Serialize(request.ToJson()); }

}  // namespace

Json JsonObjects::RegistrationRequest::ToJson() const {
    Json j = Json::object();
    j["firstName"] = TextValue(FirstName);
    j["lastName"] = TextValue(LastName);
    j["email"] = TextValue(Email);
    j["emailConsent"] = TextValue(EmailConsent);
    j["countryCode"] = TextValue(CountryCode);
    return j;
}

RegistrationHelper::RegistrationHelper() : RegistrationHelper(std::make_shared<DataAccess::RpcDataAccess>()) {}
RegistrationHelper::RegistrationHelper(std::shared_ptr<DataAccess::IDataAccess> dataAccess)
    : dataAccess_(std::move(dataAccess)) {}

std::future<RegistrationTransmission> RegistrationHelper::RegisterAsync() {
    return ReadReply<RegistrationTransmission>(
        dataAccess_->RunCommandAsync(RegistrationCommands::RegisterWithoutParameters, kEmptyRequest), &GetTransmission);
}

std::future<ConsentState> RegistrationHelper::GetMcAfeeConsentFromOobeFile() {
    return ReadReply<ConsentState>(
        dataAccess_->RunCommandAsync(RegistrationCommands::GetMcAfeeConsentFromOobeFile, kEmptyRequest),
        &GetConsentState);
}

std::future<RegistrationTransmission> RegistrationHelper::RegisterAsync(Text firstName, Text lastName, Text email,
                                                                        Text emailConsent, Text countryCode) {
    std::string message = FullRequest(
        {std::move(firstName), std::move(lastName), std::move(email), std::move(emailConsent), std::move(countryCode)});
    return ReadReply<RegistrationTransmission>(
        dataAccess_->RunCommandAsync(RegistrationCommands::RegisterWithParameters, std::move(message)),
        &GetTransmission);
}

std::future<RegistrationTransmission> RegistrationHelper::RegisterMcAfee(Text email) {
    JsonObjects::RegistrationRequest request;
    request.Email = std::move(email);
    return ReadReply<RegistrationTransmission>(
        dataAccess_->RunCommandAsync(RegistrationCommands::RegisterMcAfee, FullRequest(std::move(request))),
        &GetTransmission);
}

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
    return GetTransmission(
        dataAccess_->RunCommand(RegistrationCommands::RegisterMcAfee, FullRequest(std::move(request))));
}

void RegistrationHelper::Dispose() { dataAccess_->ForceClose(); }

RegistrationTransmission RegistrationHelper::GetTransmission(const std::string& responseMessage) {
    if (IsBlank(responseMessage)) return RegistrationTransmission::Unknown;
    std::int32_t value = ResultOf(responseMessage, JsonObjects::RegistrationResponse{}.Result);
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
    if (IsBlank(responseMessage)) return ConsentState::Unknown;
    std::int32_t value = ResultOf(responseMessage, JsonObjects::ConsentStateResponse{}.Result);
    if (value < 0 || value > 3) Unsupported(value);
    return static_cast<ConsentState>(value);
}

}  // namespace Qx::Bridge::Client::SDKs::RegistrationSDK
