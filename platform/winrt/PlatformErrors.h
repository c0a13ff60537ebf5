/*
 * Exception types that pair a fixed message with a signed result code.
 */
#pragma once
// The platform's general failures, with its messages and result codes.
#include <cstdint>
#include <stdexcept>

namespace Velmo::Platform::WinRT {

class AccessDeniedError : public std::runtime_error {
public:
    AccessDeniedError() : std::runtime_error("Access is denied.") {}
    // The cast is needed because the top bit is set: 0x80070005 becomes -2147024891 as a signed
    // 32-bit value.
    static constexpr std::int32_t HResult = static_cast<std::int32_t>(0x80070005);
};

class ElementNotFoundError : public std::runtime_error {
public:
    ElementNotFoundError() : std::runtime_error("Element not found.") {}
    static constexpr std::int32_t HResult = static_cast<std::int32_t>(0x80070490);
};

// Derives from std::invalid_argument, so a handler for std::runtime_error catches the other two
// but not this one.
class InvalidParameterError : public std::invalid_argument {
public:
    InvalidParameterError() : std::invalid_argument("The parameter is incorrect.") {}
    static constexpr std::int32_t HResult = static_cast<std::int32_t>(0x80070057);
};

}  // namespace Velmo::Platform::WinRT
