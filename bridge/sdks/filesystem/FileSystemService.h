#pragma once
// The "FileSystemService" module of the system-information endpoint, as the SDK declares it.
#include "bridge/ConvertedCommand.h"
#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/filesystem/FileSystemEnums.h"

namespace Qx::Bridge::Client::SDKs::FileSystemSDK {

inline constexpr ServiceDeclaration FileSystemService{
    .ServiceName = "FileSystemService",
    .Endpoint = RpcClient::SysInfoEndpoint,
    .EventSource = &EventSourceOf<Logging::SystemInformationEventSource>,
    .ErrorMessages = &Enums::FileSystemServiceErrors::ErrorMessages,
};

}  // namespace Qx::Bridge::Client::SDKs::FileSystemSDK
