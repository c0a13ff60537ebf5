#pragma once
// A typed value kept in the local settings, with the platform's standard text form of each kind.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/core/DateTimeText.h"

namespace Velmo::Platform::WinRT {

enum class PropertyType { String, Boolean, Int32, Int64, Double, DateTime };

class PropertyValue {
public:
    using Storage = std::variant<std::string, bool, std::int32_t, std::int64_t, double, DateTimeOffset>;

    static PropertyValue CreateString(std::string value) { return PropertyValue(Storage(std::move(value))); }
    static PropertyValue CreateBoolean(bool value) { return PropertyValue(Storage(value)); }
    static PropertyValue CreateInt32(std::int32_t value) { return PropertyValue(Storage(value)); }
    static PropertyValue CreateInt64(std::int64_t value) { return PropertyValue(Storage(value)); }
    static PropertyValue CreateDouble(double value) { return PropertyValue(Storage(value)); }
    static PropertyValue CreateDateTime(DateTimeOffset value) { return PropertyValue(Storage(value)); }

    PropertyType Type() const { return static_cast<PropertyType>(value_.index()); }
    const Storage& Value() const { return value_; }

    // Each throws PropertyTypeMismatchError when the value is of another kind.
    const std::string& GetString() const;
    bool GetBoolean() const;
    std::int32_t GetInt32() const;
    std::int64_t GetInt64() const;
    double GetDouble() const;
    const DateTimeOffset& GetDateTime() const;

    // The standard text form: a string as it is; "True" / "False"; integers in decimal; a double as its
    // shortest round-trip text; a date-time as the current culture's general date and long time with offset.
    std::string ToString() const;

    // Same kind and same value (doubles compare by their bits, so NaN equals itself and 0 differs from -0).
    bool operator==(const PropertyValue& other) const;

private:
    explicit PropertyValue(Storage value) : value_(std::move(value)) {}
    Storage value_;
};

class PropertyTypeMismatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Velmo::Platform::WinRT
