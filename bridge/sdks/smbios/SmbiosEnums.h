/*
 * Fixes the numbers that the client and the SMBIOS service must agree on: the command id a request
 * carries and the status a failed one returns.
 */
#pragma once
// The SMBIOS service's command ids and error texts.
#include <cstdint>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::SDKs::SmbiosSDK::Enums {

// These values go out with each request, so renumbering one would send a different command.
enum class SmbiosCommands : std::int32_t {
    ReadRawData = 1,
    ReadType = 2,
    ReadString = 3,
    ReadByte = 4,
    ReadWord = 5,
    ReadDWord = 6,
    ReadQWord = 7,
};

class SmbiosServiceErrors {
public:
    static constexpr std::int32_t QxHsaSuccess = 0;
    // ServiceError places the code in the service's status range: ServiceError(5) is 0x20000005.
    static constexpr std::int32_t FunctionNotFoundError = ServiceError(1);
    static constexpr std::int32_t InternalError = ServiceError(2);
    static constexpr std::int32_t ReadRawDataError = ServiceError(3);
    static constexpr std::int32_t RequestTypeUnknownError = ServiceError(4);
    static constexpr std::int32_t RequestTypeNotSupportError = ServiceError(5);
    static constexpr std::int32_t RequestIndexNotSupportError = ServiceError(6);
    static constexpr std::int32_t EncodedStringError = ServiceError(7);

    static const Error::ErrorTable& ErrorMessages();
};

}  // namespace Qx::Bridge::Client::SDKs::SmbiosSDK::Enums
