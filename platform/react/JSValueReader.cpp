/*
 * Reads JSON values leniently into C++ types, with strict lookups only through operator[] of the
 * two wrapper classes. Lenient lookups and AsArray return references, either into the value passed
 * in or to a shared constant, so the result must not outlive that value. AsInt32 builds on
 * AsInt64, which falls back to AsDouble for whatever is not stored as an integer.
 */
#include "platform/react/JSValueReader.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Velmo::Platform::React {

namespace {
// Allocated once and never freed, so a returned reference stays valid even while static objects
// are being destroyed at exit.
const JSValue& Null() {
    static const JSValue* n = new JSValue(nullptr);
    return *n;
}
const JSValue& EmptyArray() {
    static const JSValue* a = new JSValue(JSValue::array());
    return *a;
}
// The whole text must be a number, apart from leading white space, which strtod skips, and
// trailing spaces or tabs: "12 " gives 12, while "12px" and "" give 0.
double TextNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double d = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    return end == begin || (end && *end) ? 0.0 : d;
}
}  // namespace

const JSValue& JSValueObject::operator[](std::string_view key) const {
    auto it = value_.find(key);
    if (it == value_.end()) throw KeyNotFoundError(key);
    return *it;
}

const JSValue& JSValueArray::operator[](std::size_t i) const {
    if (i >= value_.size())
        throw std::out_of_range(
            "Index was out of range. Must be non-negative and less than the size of the collection.");
    return value_[i];
}

const JSValue& MemberOf(const JSValue& value, std::string_view key) {
    if (!value.is_object()) return Null();
    auto it = value.find(key);
    return it == value.end() ? Null() : *it;
}

std::string AsString(const JSValue& value) {
    if (value.is_null()) return "null";
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_float()) return JsNumberText(value.get<double>());
    return "";
}

bool AsBoolean(const JSValue& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) {
        // The match is exact and case-sensitive, so "True" and " 1" read as false.
        auto s = value.get<std::string>();
        return s == "true" || s == "1" || s == "yes" || s == "y" || s == "on";
    }
    if (value.is_object() || value.is_array()) return !value.empty();
    return false;
}

double AsDouble(const JSValue& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_string()) return TextNumber(value.get<std::string>());
    return 0.0;
}

std::int64_t AsInt64(const JSValue& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    double d = AsDouble(value);
    // A text such as "nan" gets here as NaN, which neither range check below would catch.
    if (std::isnan(d)) return 0;
    // The bound is 2^63, the first double past the 64-bit range. Clamping comes before the cast
    // because casting an out-of-range double is undefined; infinities end here too.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(d));
}

// Keeps the low 32 bits instead of clamping: 4294967297 (2^32 + 1) reads as 1.
std::int32_t AsInt32(const JSValue& value) { return static_cast<std::int32_t>(AsInt64(value)); }

const JSValue& AsArray(const JSValue& value) { return value.is_array() ? value : EmptyArray(); }

}  // namespace Velmo::Platform::React
