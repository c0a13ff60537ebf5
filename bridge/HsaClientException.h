#pragma once
// The exception of the bridge SDKs. Its code carries the failing status when one is known.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace Qx::Bridge::Client::Exceptions {

class HsaClientException : public std::exception {
public:
    static constexpr std::string_view ClientConnectionErrorMessage = "Unable to connect to Server";
    // The code of an exception that was given none (the platform's general exception code).
    static constexpr std::int32_t DefaultHResult = static_cast<std::int32_t>(0x80131500u);

    explicit HsaClientException(std::string message) : message_(std::move(message)) {}
    HsaClientException(std::string message, std::exception_ptr innerException)
        : message_(std::move(message)), inner_(std::move(innerException)) {}
    explicit HsaClientException(std::int32_t hResult, std::string message = std::string(ClientConnectionErrorMessage))
        : message_(std::move(message)), hResult_(hResult) {}

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    std::int32_t HResult() const noexcept { return hResult_; }
    std::exception_ptr InnerException() const noexcept { return inner_; }

    // Throws this exception; with an inner exception it travels as the nested exception
    // (std::throw_with_nested), so a handler of HsaClientException catches it and the full text form
    // shows both.
    [[noreturn]] void Throw() const;
    // The same as an exception pointer, for failing a future.
    std::exception_ptr ToExceptionPtr() const noexcept;

private:
    std::string message_;
    std::exception_ptr inner_;
    std::int32_t hResult_ = DefaultHResult;
};

}  // namespace Qx::Bridge::Client::Exceptions
