#pragma once
// The registration SDK's seam to the service: one command's reply text, and closing the connection.
#include <string>
#include <string_view>

#include "bridge/DataAccess.h"
#include "bridge/HsaEventSource.h"
#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/registration/RegistrationEnums.h"

namespace Qx::Bridge::Client::SDKs::RegistrationSDK {

// The "RegistrationService" module of the network service. Failures are HsaClientExceptions that carry
// only a message: "Problem while opening connection with custom capability. Code: N" for a failed open,
// this SDK's text for a status of its table; any other status gives its general text with the status as
// code. Nothing is logged.
inline constexpr ServiceDeclaration RegistrationService{
    .ServiceName = "RegistrationService",
    .Endpoint = RpcClient::NetworkEndpoint,
    .EventSource = &EventSourceOf<Logging::NetworkEventSource>,
    .ErrorMessages = &Enums::RegistrationErrors::ErrorMessages,
    .Failures = {.Open = Reported::Raised,
                 .Status = Reported::TableText,
                 .OpenFailureText = CustomCapabilityOpenFailure},
};

namespace DataAccess {

// The reply text of a successful command.
using IDataAccess = IDataAccessOf<Enums::RegistrationCommands, std::string>;

// Over the process-wide client of "QXNetworkRpcEndpoint".
class RpcDataAccess final : public RpcDataAccessOf<RegistrationService, Enums::RegistrationCommands, std::string> {
public:
    static constexpr std::string_view registrationServiceName = RegistrationService.ServiceName;
    static constexpr std::string_view rpcClientEndPointName = RegistrationService.Endpoint;
};

}  // namespace DataAccess
}  // namespace Qx::Bridge::Client::SDKs::RegistrationSDK
