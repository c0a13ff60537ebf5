// "HomeInfoService" on the application-helper endpoint: the home page's live figures from the profile.
//   "HomeInfoService": { "cpuUsage": 23, "cpuTemp": 48, "memoryUsage": 61, "networkSpeed": 37.5,
//                        "hasNvidia": true, "nvidiaGpuUsage": 12, "nvidiaGpuTemp": 40, "qxWmiCpuTemp": 47 }
// Each figure is the "result" of its command as the profile writes it; a figure the profile lacks is a
// function the machine does not support.
#include "bridge/RpcClient.h"
#include "bridge/sdks/homeinfo/HomeInfoCommands.h"
#include "tools/ServiceSimulator.h"

namespace Velmo::Tools {
namespace {

using Qx::Bridge::Client::SDKs::AppHomeInfoSDK::Enums::HomeInfoCommands;
using Qx::Bridge::Client::SDKs::AppHomeInfoSDK::Enums::HomeInfoServiceErrors;

struct Figure {
    HomeInfoCommands command;
    const char* key;
};

constexpr Figure kFigures[] = {
    {HomeInfoCommands::GetCpuUsage, "cpuUsage"},       {HomeInfoCommands::GetCpuTemp, "cpuTemp"},
    {HomeInfoCommands::GetMemoryUsage, "memoryUsage"}, {HomeInfoCommands::GetNetworkSpeed, "networkSpeed"},
    {HomeInfoCommands::CheckIfnVidia, "hasNvidia"},    {HomeInfoCommands::GetNVGPUUsage, "nvidiaGpuUsage"},
    {HomeInfoCommands::GetNVGPUTemp, "nvidiaGpuTemp"}, {HomeInfoCommands::GetQXWMICpuTemp, "qxWmiCpuTemp"},
};

void Install(const ServiceContext& context) {
    if (!context.Data.is_object()) throw std::invalid_argument("the profile's \"HomeInfoService\" is not an object");
    for (const auto& figure : kFigures) {
        std::optional<Json> value;
        if (auto it = context.Data.find(figure.key); it != context.Data.end()) {
            value = *it;
            ProfileStatus(*value);  // a malformed status fails now, not at the first command
        }
        context.Host.On("HomeInfoService", static_cast<std::uint32_t>(figure.command),
                        [value](const std::string&, const NativeRpc::ProgressSink&) -> NativeRpc::ServiceReply {
                            if (!value) return {HomeInfoServiceErrors::FunctionNotFoundError, std::nullopt};
                            return ResultReply(*value);
                        });
    }
}

}  // namespace

VELMO_SIMULATED_SERVICE("HomeInfoService", Qx::Bridge::Client::RpcClient::AppHelperEndpoint, &Install);

}  // namespace Velmo::Tools
