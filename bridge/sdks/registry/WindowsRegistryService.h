#pragma once
// The "WindowsRegistryService" module of the system-information endpoint, as the SDK declares it.
#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/registry/WindowsRegistryEnums.h"

namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK {

inline constexpr ServiceDeclaration WindowsRegistryService{
    .ServiceName = "WindowsRegistryService",
    .Endpoint = RpcClient::SysInfoEndpoint,
    .EventSource = &EventSourceOf<Logging::SystemInformationEventSource>,
    .ErrorMessages = &Enums::WindowsRegistryServiceErrors::ErrorMessages,
};

}  // namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK
