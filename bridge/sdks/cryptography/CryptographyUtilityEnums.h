#pragma once
// Command, error table and exception types of the "CryptographyUtilityService" module.
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::Enums {

enum class CryptographyUtilityCommands : std::uint32_t { DecryptInformation = 1 };

struct CryptographyUtilityErrors {
    static constexpr std::int32_t QxHsaSuccess = 0;
    static constexpr std::int32_t FunctionNotFoundError = ServiceError(1);
    static constexpr std::int32_t InternalError = ServiceError(2);
    static constexpr std::int32_t JsonParserError = ServiceError(3);
    static constexpr std::int32_t ConfigurationIdNotSupportedError = ServiceError(4);
    static constexpr std::int32_t NotEnoughPartsAvailableError = ServiceError(5);
    static constexpr std::int32_t UnknownError = ServiceError(99);

    static const Error::ErrorTable& ErrorMessages();
};

}  // namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::Enums

namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::Exceptions {

// The service does not support the configuration, or lacks the parts it needs.
class CryptoConfigurationException : public std::runtime_error {
public:
    CryptoConfigurationException()
        : std::runtime_error("Exception of type 'CryptoConfigurationException' was thrown.") {}
    explicit CryptoConfigurationException(const std::string& message) : std::runtime_error(message) {}
    CryptoConfigurationException(const std::string& message, std::exception_ptr innerException)
        : std::runtime_error(message), inner_(std::move(innerException)) {}
    std::exception_ptr InnerException() const noexcept { return inner_; }

private:
    std::exception_ptr inner_;
};

// An argument that cannot be used; ArgumentNullError for one that is absent.
class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
class ArgumentNullError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

}  // namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::Exceptions
