#pragma once
// The "WMIService" module of the system-information endpoint, as the SDK declares it.
#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/wmi/WMIEnums.h"

namespace Qx::Bridge::Client::SDKs::WMISDK {

inline constexpr ServiceDeclaration WMIService{
    .ServiceName = "WMIService",
    .Endpoint = RpcClient::SysInfoEndpoint,
    .EventSource = &EventSourceOf<Logging::SystemInformationEventSource>,
    .ErrorMessages = &Enums::WMIServiceErrors::ErrorMessages,
};

// The raw operations (class-object text, registration and unregistration of BIOS events): a failed open
// raises its HsaClientException unlogged, a command's status comes back in its RpcClientResult.
inline constexpr ServiceDeclaration WMIRawService =
    WMIService.With({.Open = Reported::Raised, .Status = Reported::InResult});

// BIOS event listening: the runner's failures and reading, under the listening operation's name.
inline constexpr ServiceDeclaration WMIListeningService = WMIService.With({.Caller = "StartBiosEventListeningAsync"});

}  // namespace Qx::Bridge::Client::SDKs::WMISDK
