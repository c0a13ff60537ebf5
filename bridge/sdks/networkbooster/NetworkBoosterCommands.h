#pragma once
// Command ids and error table of the "NetworkBoosterService" module.
#include <cstdint>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Enums {

// The ids run 0x10-0x19, 0x20-0x29, 0x30-0x39, 0x40-0x42 and 0x99; the values between are not used.
enum class NetworkBoosterCommands : std::uint32_t {
    Initial = 0x10,
    SDK_IsCrossFireEnabled = 0x11,
    SDK_DllResetDBSetting2Last = 0x12,
    SDK_GetRuleTable = 0x13,
    SDK_GetRuleCount = 0x14,
    SDK_GetProcessCount = 0x15,
    SDK_GetTableRow = 0x16,
    SDK_FirstRule = 0x17,
    SDK_FirstProcess = 0x18,
    SDK_IsShown = 0x19,
    SDK_ChkMemSize = 0x20,
    SDK_SetShapingRuleList = 0x21,
    SDK_SetRulePosition = 0x22,
    SDK_NextRule = 0x23,
    SDK_RuleAppName = 0x24,
    SDK_RuleSendActual = 0x25,
    SDK_RuleRecvActual = 0x26,
    SDK_RulePriority = 0x27,
    SDK_RuleBlocked = 0x28,
    SDK_GetTrafficUsage = 0x29,
    SDK_GetNetAdapterCount = 0x30,
    SDK_DllMapping2EnableAdapter = 0x31,
    SDK_DllGetSpeciNedAdapInfo = 0x32,
    SDK_DllGetAdapterActualRecv = 0x33,
    SDK_IsCrossFireSupported = 0x34,
    SDK_DllGetCRPrioprityBindAdapter = 0x35,
    SDK_SetRulePriority = 0x36,
    SDK_SetRuleBlocked = 0x37,
    SDK_SetRuleNonBlocked = 0x38,
    SDK_EnableCrossFire = 0x39,
    SDK_DllSetCRPriorityBindAdapter = 0x40,
    SDK_SaveRules = 0x41,
    SDK_DllGetAdapterActualSend = 0x42,
    UnInitial = 0x99,
};

// This service numbers 1 and 2 the other way round from the other modules: 1 is the internal error.
struct NetworkBoosterServiceErrors {
    static constexpr std::int32_t QxHsaSuccess = 0;
    static constexpr std::int32_t InternalError = ServiceError(1);
    static constexpr std::int32_t FunctionNotFoundError = ServiceError(2);
    static constexpr std::int32_t FunctionInitialRTKSDKFail = ServiceError(3);
    static constexpr std::int32_t FunctionRequestInputFail = ServiceError(4);
    static constexpr std::int32_t FunctionRequestInvalidAppindex = ServiceError(5);

    static const Error::ErrorTable& ErrorMessages();
};

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Enums
