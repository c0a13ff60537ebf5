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

}  // namespace Qx::Bridge::Client::SDKs::WMISDK
