#pragma once
// Turns a status into its text, with one SDK's table for service-module statuses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::Error {

class RpcErrorHelper {
public:
    static constexpr std::string_view Success = "Success";
    static constexpr std::string_view SystemError = "System Error: Refer to MSDN";
    static constexpr std::string_view UnknownApplicationError = "Unknown application error code";

    RpcErrorHelper() = default;
    explicit RpcErrorHelper(const ErrorTable* serviceErrors) : serviceErrors_(serviceErrors) {}

    // "Success" for 0; the system text for a system status; the SDK table's text for a service-module
    // status and the service host's for a host status, absent where the entry holds none; otherwise
    // (no entry, a client status, an unknown producer) the unknown-application text.
    std::optional<std::string> GetMessageForStatus(std::int32_t status) const;

private:
    const ErrorTable* serviceErrors_ = nullptr;
};

}  // namespace Qx::Bridge::Client::Error
