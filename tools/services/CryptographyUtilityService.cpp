// "CryptographyUtilityService" on the application-helper endpoint. The simulator holds no cipher: the
// profile lists, per configuration id, the plain text of each cipher text it can decrypt.
//   "CryptographyUtilityService": { "configurations": { "cfg-1": { "c1ph3r": "plain text" } } }
// An unknown configuration id is answered "configuration id not supported" (4), a cipher text its
// configuration lacks "not enough parts available" (5), a request without both texts "json parser
// error" (3). A plain text may be {"$status": N}.
#include <stdexcept>

#include "bridge/RpcClient.h"
#include "bridge/sdks/cryptography/CryptographyUtilityEnums.h"
#include "tools/ServiceSimulator.h"

namespace Velmo::Tools {
namespace {

using Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::Enums::CryptographyUtilityCommands;
using Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::Enums::CryptographyUtilityErrors;

void Install(const ServiceContext& context) {
    if (!context.Data.is_object())
        throw std::invalid_argument("the profile's \"CryptographyUtilityService\" is not an object");
    Json configurations = context.Data.value("configurations", Json::object());
    if (!configurations.is_object())
        throw std::invalid_argument("the profile's \"CryptographyUtilityService\" configurations are not an object");
    for (const auto& [id, texts] : configurations.items()) {
        if (!texts.is_object())
            throw std::invalid_argument("the configuration \"" + id + "\" of the profile is not an object");
        for (const auto& [cipher, plain] : texts.items()) ProfileStatus(plain);
    }
    context.Host.On(
        "CryptographyUtilityService", static_cast<std::uint32_t>(CryptographyUtilityCommands::DecryptInformation),
        [configurations](const std::string& message, const NativeRpc::ProgressSink&) -> NativeRpc::ServiceReply {
            auto request = ::Velmo::Platform::TryParseJson(message);
            if (!request || !request->is_object() || !request->value("information", Json()).is_string() ||
                !request->value("configurationId", Json()).is_string())
                return {CryptographyUtilityErrors::JsonParserError, std::nullopt};
            auto configuration = configurations.find(request->at("configurationId").get<std::string>());
            if (configuration == configurations.end())
                return {CryptographyUtilityErrors::ConfigurationIdNotSupportedError, std::nullopt};
            auto plain = configuration->find(request->at("information").get<std::string>());
            if (plain == configuration->end())
                return {CryptographyUtilityErrors::NotEnoughPartsAvailableError, std::nullopt};
            if (auto status = ProfileStatus(*plain)) return {*status, std::nullopt};
            Json reply = Json::object();
            reply["information"] = *plain;
            return {0, reply.dump()};
        });
}

}  // namespace

VELMO_SIMULATED_SERVICE("CryptographyUtilityService", Qx::Bridge::Client::RpcClient::AppHelperEndpoint, &Install);

}  // namespace Velmo::Tools
