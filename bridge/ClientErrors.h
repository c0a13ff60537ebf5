#pragma once
// The two error tables the bridge owns: the statuses the client makes itself, and the service host's.
#include <cstdint>
#include <string_view>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::Error {

class ClientErrors {
public:
    static constexpr std::int32_t QxHsaSuccess = 0;
    static constexpr std::int32_t NullParameter = ErrorParser::ClientApplicationErrorCode(1);
    static constexpr std::int32_t ConnectionNotOpen = ErrorParser::ClientApplicationErrorCode(2);
    static constexpr std::int32_t OutOfMemory = ErrorParser::ClientApplicationErrorCode(3);
    static constexpr std::int32_t ExceptionMakingNativeCall = ErrorParser::ClientApplicationErrorCode(4);

    // Texts of the reply reader.
    static constexpr std::string_view ResultEmptyErrorMessage = "result message is empty";
    static constexpr std::string_view ResultDeserializeErrorMessage = "unable to deserialize result object";

    // The client's texts; they are written only to the log.
    static const ErrorTable& Errors();
};

class ServiceHostErrors {
public:
    static constexpr std::int32_t QxServiceHostNullParam = ErrorParser::ServiceHostApplicationErrorCode(1);
    static constexpr std::int32_t QXServiceHostNotReady = ErrorParser::ServiceHostApplicationErrorCode(2);
    static constexpr std::int32_t QxServiceHostErrorStartingSession = ErrorParser::ServiceHostApplicationErrorCode(3);
    static constexpr std::int32_t QxServiceHostModuleIsNull = ErrorParser::ServiceHostApplicationErrorCode(4);
    static constexpr std::int32_t QxServiceHostInvalidModuleName = ErrorParser::ServiceHostApplicationErrorCode(5);
    static constexpr std::int32_t QxServiceHostUnableToLoadModule = ErrorParser::ServiceHostApplicationErrorCode(6);

    // The not-ready entry exists and holds no text.
    static const ErrorTable& Errors();
};

}  // namespace Qx::Bridge::Client::Error
