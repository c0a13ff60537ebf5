/*
 * Fixes the numbers used with the home-info service: a command id selects the reading to request,
 * and a failing status is turned into text through ErrorMessages.
 */
#pragma once
// Command ids and error table of the "HomeInfoService" module.
#include <cstdint>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::SDKs::AppHomeInfoSDK::Enums {

// Consecutive ids from 0x10 to 0x17, not single bits as in the file-system service.
enum class HomeInfoCommands : std::uint32_t {
    GetCpuUsage = 0x10,
    GetCpuTemp = 0x11,
    GetMemoryUsage = 0x12,
    GetNetworkSpeed = 0x13,
    CheckIfnVidia = 0x14,
    GetNVGPUUsage = 0x15,
    GetNVGPUTemp = 0x16,
    GetQXWMICpuTemp = 0x17,
};

// Codes have meaning only within their own service: ServiceError(3) is ResultEmpty here but
// PathNullError in the file-system table.
struct HomeInfoServiceErrors {
    static constexpr std::int32_t QxHsaSuccess = 0;
    static constexpr std::int32_t FunctionNotFoundError = ServiceError(1);
    static constexpr std::int32_t InternalError = ServiceError(2);
    static constexpr std::int32_t ResultEmpty = ServiceError(3);
    static constexpr std::int32_t ResultDeserializeError = ServiceError(4);
    static constexpr std::int32_t ResultBadFormat = ServiceError(5);

    static const Error::ErrorTable& ErrorMessages();
};

}  // namespace Qx::Bridge::Client::SDKs::AppHomeInfoSDK::Enums
