#pragma once
// Command ids, outcomes and error table of the "RegistrationService" module.
#include <cstdint>
#include <stdexcept>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::SDKs::RegistrationSDK::Enums {

enum class RegistrationCommands : std::uint32_t {
    RegisterWithParameters = 0,
    RegisterWithoutParameters = 1,
    RegisterMcAfee = 3,
    GetMcAfeeConsentFromOobeFile = 4,
};

// The outcome of a registration.
enum class RegistrationTransmission : std::int32_t {
    WebServiceAckedAndAccepted = 0,
    WebServiceAckedButReportedProblem = 1,
    ArgumentInvalid = 2,
    ConnectivityProblem = 3,
    Unknown = 99,
};

enum class ConsentState : std::int32_t { No = 0, Yes = 1, Unknown = 2, NotFound = 3 };

struct RegistrationErrors {
    static constexpr std::int32_t QxHsaSuccess = 0;
    static constexpr std::int32_t FunctionNotFoundError = ServiceError(1);
    static constexpr std::int32_t InternalError = ServiceError(2);
    static constexpr std::int32_t JsonParserError = ServiceError(3);

    static const Error::ErrorTable& ErrorMessages();
};

// A reply value the client does not know.
class InvalidOperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Qx::Bridge::Client::SDKs::RegistrationSDK::Enums
