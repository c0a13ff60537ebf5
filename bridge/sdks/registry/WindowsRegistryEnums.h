/*
 * Fixes the numbers both ends of the registry protocol must agree on: a command id selects the
 * operation, a data type travels inside messages and replies, and a failure status leads to its
 * text through the error table.
 */
#pragma once
// The registry service's command ids, value data types and error texts.
#include <cstdint>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums {

// A request carries one id, so these are not flags to combine, although those after 0 are powers
// of two. Renumbering one would ask the service for a different operation.
enum class WindowsRegistryServiceCommands : std::uint32_t {
    CheckRegistryPathExists = 0,
    WriteRegistryKey = 2,
    ReadRegistryValue = 4,
    ReadRegistryValues = 8,
    WriteRegistryValue = 0x10,
    DeleteRegistryKey = 0x20,
    DeleteRegistryValue = 0x40,
    ReadRegistrySubKeys = 0x80,
};

// The Windows registry value-type codes; in messages and replies as their numbers.
enum class RegistryValueDataTypes : std::int32_t {
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    // Windows gives 8 to 10 to hardware resource types, which have no name here.
    REG_QWORD = 11,
};

class WindowsRegistryServiceErrors {
public:
    static constexpr std::int32_t QxHsaSuccess = 0;
    static constexpr std::int32_t FunctionNotFoundError = ServiceError(1);
    static constexpr std::int32_t InternalError = ServiceError(2);
    static constexpr std::int32_t KeyPathNullError = ServiceError(3);
    // ServiceError(4) gives 0x20000004, which the caller sees as the exception's code.
    static constexpr std::int32_t KeyPathNotFoundError = ServiceError(4);
    static constexpr std::int32_t InvalidRootKeyError = ServiceError(5);
    static constexpr std::int32_t RegValueNameNullError = ServiceError(6);
    static constexpr std::int32_t InvalidRequestedValueDataType = ServiceError(7);
    static constexpr std::int32_t WriteDataValueNullError = ServiceError(8);
    static constexpr std::int32_t KeyPathNotAllowedError = ServiceError(9);

    static const Error::ErrorTable& ErrorMessages();
};

}  // namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums
