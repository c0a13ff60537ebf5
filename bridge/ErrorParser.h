#pragma once
// How a status is read. 0 is success; with bit 29 clear a non-zero status is a system status (a Windows
// error or HRESULT); with bit 29 set the top nibble names the producer (0x2 a service module, 0x6 the
// service host, 0xA the client) and the low 28 bits carry that producer's own error number.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Qx::Bridge::Client::Error {

// Status to text; an entry may hold no text, and numbers may have gaps.
using ErrorTable = std::map<std::int32_t, std::optional<std::string>>;

enum class ErrorOrigin : std::int32_t {
    Unknown = 0,
    NoError = 1,
    System = 2,
    Service = 3,
    ServiceHost = 4,
    Client = 5
};

class ErrorParser {
public:
    static constexpr std::uint32_t QxServiceErrorCodeBitMask = 0x20000000;
    static constexpr std::uint32_t QxServiceHostErrorCodeBitMask = 0x60000000;
    static constexpr std::uint32_t QxClientErrorCodeBitMask = 0xA0000000;
    static constexpr std::uint32_t HsaReservedBitMask = 0x0FFFFFFF;
    static constexpr std::uint32_t ApplicationErrorCodeBitMask = 0x20000000;
    static constexpr std::int32_t QxHsaSuccess = 0;

    // 0 for 0, else (err AND 0x0FFFFFFF) OR mask.
    static constexpr std::int32_t ApplicationErrorCode(std::int32_t err, std::uint32_t mask) {
        if (err == 0) return 0;
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(err) & HsaReservedBitMask) | mask);
    }
    static constexpr std::int32_t ServiceApplicationErrorCode(std::int32_t err) {
        return ApplicationErrorCode(err, QxServiceErrorCodeBitMask);
    }
    static constexpr std::int32_t ServiceHostApplicationErrorCode(std::int32_t err) {
        return ApplicationErrorCode(err, QxServiceHostErrorCodeBitMask);
    }
    static constexpr std::int32_t ClientApplicationErrorCode(std::int32_t err) {
        return ApplicationErrorCode(err, QxClientErrorCodeBitMask);
    }

    static constexpr bool IsSystemErrorCode(std::int32_t status) {
        return status != 0 && (static_cast<std::uint32_t>(status) & ApplicationErrorCodeBitMask) == 0;
    }
    static constexpr bool IsApplicationErrorCode(std::int32_t status) {
        return status != 0 && (static_cast<std::uint32_t>(status) & ApplicationErrorCodeBitMask) != 0;
    }

    static constexpr ErrorOrigin GetErrorOrigin(std::int32_t status) {
        switch (static_cast<std::uint32_t>(status) >> 28) {
            case 0x2:
                return ErrorOrigin::Service;
            case 0x6:
                return ErrorOrigin::ServiceHost;
            case 0xA:
                return ErrorOrigin::Client;
            default:
                break;
        }
        if (IsSystemErrorCode(status)) return ErrorOrigin::System;
        return status == 0 ? ErrorOrigin::NoError : ErrorOrigin::Unknown;
    }
};

}  // namespace Qx::Bridge::Client::Error

namespace Qx::Bridge::Client::SDKs {

// The service-module status of a module's own error number n: 0x20000000 | n (0 stays 0). The SDKs' error
// tables and the simulated services name their statuses with it.
constexpr std::int32_t ServiceError(std::int32_t n) { return Error::ErrorParser::ServiceApplicationErrorCode(n); }

}  // namespace Qx::Bridge::Client::SDKs
