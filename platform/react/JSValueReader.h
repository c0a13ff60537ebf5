#pragma once
// The host's reading of JSON-like values, as view managers see it. A member of a property's top-level
// object is looked up strictly (a missing one is an error); members below it leniently (missing, or a
// member of something that is not an object, reads as null). Conversions:
//   text:    null "null"; booleans "true"/"false"; numbers as JavaScript writes them; objects, arrays ""
//   boolean: null false; a number when not zero; a text when "true", "1", "yes", "y" or "on"; an object or
//            array when not empty
//   integer: a number's integer part; a boolean 0 or 1; a text the number it spells; else 0
//   list:    an array's elements; anything else an empty list
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/react/JSValue.h"

namespace Velmo::Platform::React {

class KeyNotFoundError : public std::out_of_range {
public:
    explicit KeyNotFoundError(std::string_view key)
        : std::out_of_range("The given key '" + std::string(key) + "' was not present in the dictionary.") {}
};

// A property's object value: its members are looked up strictly.
class JSValueObject {
public:
    JSValueObject() = default;
    explicit JSValueObject(JSValue value) : value_(value.is_object() ? std::move(value) : JSValue::object()) {}
    const JSValue& operator[](std::string_view key) const;  // throws KeyNotFoundError
    bool Contains(std::string_view key) const { return value_.contains(key); }
    const JSValue& Value() const { return value_; }

private:
    JSValue value_ = JSValue::object();
};

// A property's array value (anything else reads as an empty one).
class JSValueArray {
public:
    JSValueArray() = default;
    explicit JSValueArray(JSValue value) : value_(value.is_array() ? std::move(value) : JSValue::array()) {}
    std::size_t Size() const { return value_.size(); }
    const JSValue& operator[](std::size_t i) const;  // throws std::out_of_range
    const JSValue& Value() const { return value_; }

private:
    JSValue value_ = JSValue::array();
};

// A member read leniently: null when missing or when the value is no object.
const JSValue& MemberOf(const JSValue& value, std::string_view key);
std::string AsString(const JSValue& value);
bool AsBoolean(const JSValue& value);
std::int64_t AsInt64(const JSValue& value);
std::int32_t AsInt32(const JSValue& value);  // the 64-bit reading, cut to 32 bits
double AsDouble(const JSValue& value);       // numbers, booleans 0/1, a text the number it spells; else 0
const JSValue& AsArray(const JSValue& value);

}  // namespace Velmo::Platform::React
