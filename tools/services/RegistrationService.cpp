// "RegistrationService" on the network endpoint: the outcomes of the product and McAfee registrations and
// the McAfee consent of the first-run setup, from the profile.
//   "RegistrationService": { "transmission": 0, "mcAfeeTransmission": 0, "mcAfeeConsent": 1 }
// Each is the "result" of its commands' reply (defaults as shown); any may be {"$status": N}. A request
// that is not a JSON object is answered with the module's "json parser error".
#include <stdexcept>

#include "bridge/RpcClient.h"
#include "bridge/sdks/registration/RegistrationEnums.h"
#include "tools/ServiceSimulator.h"

namespace Velmo::Tools {
namespace {

using Qx::Bridge::Client::SDKs::RegistrationSDK::Enums::RegistrationCommands;
using Qx::Bridge::Client::SDKs::RegistrationSDK::Enums::RegistrationErrors;

struct Answer {
    RegistrationCommands command;
    const char* key;
    int fallback;
};

constexpr Answer kAnswers[] = {
    {RegistrationCommands::RegisterWithParameters, "transmission", 0},
    {RegistrationCommands::RegisterWithoutParameters, "transmission", 0},
    {RegistrationCommands::RegisterMcAfee, "mcAfeeTransmission", 0},
    {RegistrationCommands::GetMcAfeeConsentFromOobeFile, "mcAfeeConsent", 1},
};

void Install(const ServiceContext& context) {
    if (!context.Data.is_object())
        throw std::invalid_argument("the profile's \"RegistrationService\" is not an object");
    for (const auto& answer : kAnswers) {
        Json value = context.Data.value(answer.key, Json(answer.fallback));
        ProfileStatus(value);  // a malformed status fails now, not at the first command
        context.Host.On("RegistrationService", static_cast<std::uint32_t>(answer.command),
                        [value](const std::string& message, const NativeRpc::ProgressSink&) -> NativeRpc::ServiceReply {
                            auto request = ::Velmo::Platform::TryParseJson(message);
                            if (!request || !request->is_object())
                                return {RegistrationErrors::JsonParserError, std::nullopt};
                            return ResultReply(value);
                        });
    }
}

}  // namespace

VELMO_SIMULATED_SERVICE("RegistrationService", Qx::Bridge::Client::RpcClient::NetworkEndpoint, &Install);

}  // namespace Velmo::Tools
