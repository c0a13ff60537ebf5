#pragma once
// The live figures of the application's home page, read from the "HomeInfoService" module of the
// application-helper service: one command per figure, each sent with an empty message.
#include <cstdint>
#include <string_view>

#include "bridge/HsaEventSource.h"
#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/homeinfo/HomeInfoCommands.h"

namespace Qx::Bridge::Client::SDKs::AppHomeInfoSDK {

using Enums::HomeInfoCommands;
using Enums::HomeInfoServiceErrors;

// The SDK logs through the system-information source although it talks to the application-helper endpoint.
inline constexpr ServiceDeclaration HomeInfoService{
    .ServiceName = "HomeInfoService",
    .Endpoint = RpcClient::AppHelperEndpoint,
    .EventSource = &EventSourceOf<Logging::SystemInformationEventSource>,
    .ErrorMessages = &HomeInfoServiceErrors::ErrorMessages,
    .DefaultMessage = "",
};

class HomeInfoHelper {
public:
    using Sdk = ServiceSdk<HomeInfoService>;
    static constexpr std::string_view HOMEInfoServiceName = HomeInfoService.ServiceName;
    static constexpr std::string_view RpcClientEndPointName = HomeInfoService.Endpoint;

    // Closes the endpoint's shared client; the next command of any SDK on it opens it again.
    static void CloseRPCConnection() { Sdk::CloseRPCConnection(); }

    // Each figure: GetMemoryUsageAsync() gives a future; GetMemoryUsageAsync.Run() is the synchronous core.
    static constexpr Command<HomeInfoService, std::int32_t> GetMemoryUsageAsync{HomeInfoCommands::GetMemoryUsage};
    static constexpr Command<HomeInfoService, std::int32_t> GetCPUUsageAsync{HomeInfoCommands::GetCpuUsage};
    static constexpr Command<HomeInfoService, std::int32_t> GetCPUTempAsync{HomeInfoCommands::GetCpuTemp};
    static constexpr Command<HomeInfoService, std::int32_t> GetQXWMICPUTempAsync{HomeInfoCommands::GetQXWMICpuTemp};
    static constexpr Command<HomeInfoService, double> GetNetworkBandwidthAsync{HomeInfoCommands::GetNetworkSpeed};
    static constexpr Command<HomeInfoService, bool> ChechIfnVidiaAsync{HomeInfoCommands::CheckIfnVidia};
    static constexpr Command<HomeInfoService, std::int32_t> GetnVidiaGPUTempAsync{HomeInfoCommands::GetNVGPUTemp};
    static constexpr Command<HomeInfoService, std::int32_t> GetnVidiaGPUUsageAsync{HomeInfoCommands::GetNVGPUUsage};
};

}  // namespace Qx::Bridge::Client::SDKs::AppHomeInfoSDK
