#pragma once
// Typed reads of a method's arguments by position. A missing or mistyped argument is reported (ArgumentError
// or an empty optional), never converted undefinedly; what to do about it is the method's choice.
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/react/JSValue.h"

namespace Velmo::Platform::React {

class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Reads one argument as T. Supported: std::string, bool, int32_t, uint32_t, int64_t, double, float, enumerations
// (read as a 32-bit integer), std::vector<uint8_t> (an array of byte values), std::map<std::string,std::string>
// (an object of texts; std::vector<std::pair<std::string, std::string>> keeps their order), JSValue (passed through; missing is null) and std::optional<T> (missing or null is empty).
template <class T>
struct ArgReader;

namespace Detail {
std::string ArgText(std::size_t index, const char* what);

template <class I>
std::optional<I> ReadIntegral(const JSValue& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return ReadInteger<I>(v);
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
        if (d < static_cast<double>(std::numeric_limits<I>::min()) ||
            d >= static_cast<double>(std::numeric_limits<I>::max()) + 1.0)
            return std::nullopt;
        return static_cast<I>(d);
    }
    return std::nullopt;
}
}  // namespace Detail

template <>
struct ArgReader<std::string> {
    static std::string Read(const JSValue& v, std::size_t i) {
        if (!v.is_string()) throw ArgumentError(Detail::ArgText(i, "a string"));
        return v.get<std::string>();
    }
};
template <>
struct ArgReader<bool> {
    static bool Read(const JSValue& v, std::size_t i) {
        if (!v.is_boolean()) throw ArgumentError(Detail::ArgText(i, "a boolean"));
        return v.get<bool>();
    }
};
template <>
struct ArgReader<double> {
    static double Read(const JSValue& v, std::size_t i) {
        if (!v.is_number()) throw ArgumentError(Detail::ArgText(i, "a number"));
        return v.get<double>();
    }
};
// A 32-bit float: the nearest float to the number (beyond the float range an infinity).
template <>
struct ArgReader<float> {
    static float Read(const JSValue& v, std::size_t i) {
        if (!v.is_number()) throw ArgumentError(Detail::ArgText(i, "a number"));
        double d = v.get<double>();
        constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
        if (d > kMax) return std::numeric_limits<float>::infinity();
        if (d < -kMax) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(d);
    }
};
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct ArgReader<I> {
    static I Read(const JSValue& v, std::size_t i) {
        if (!v.is_number()) throw ArgumentError(Detail::ArgText(i, "a number"));
        auto r = Detail::ReadIntegral<I>(v);
        if (!r)
            throw ArgumentError(Detail::ArgText(
                i, std::is_signed_v<I> ? "a whole number in range" : "a non-negative whole number in range"));
        return *r;
    }
};
template <class E>
requires std::is_enum_v<E>
struct ArgReader<E> {
    static E Read(const JSValue& v, std::size_t i) { return static_cast<E>(ArgReader<std::int32_t>::Read(v, i)); }
};
template <>
struct ArgReader<std::vector<std::uint8_t>> {
    static std::vector<std::uint8_t> Read(const JSValue& v, std::size_t i) {
        if (!v.is_array()) throw ArgumentError(Detail::ArgText(i, "an array of bytes"));
        std::vector<std::uint8_t> out;
        out.reserve(v.size());
        for (const auto& b : v) {
            auto r = Detail::ReadIntegral<std::uint8_t>(b);
            if (!r) throw ArgumentError(Detail::ArgText(i, "an array of bytes"));
            out.push_back(*r);
        }
        return out;
    }
};
// An object of texts, its members in the caller's order.
template <>
struct ArgReader<std::vector<std::pair<std::string, std::string>>> {
    static std::vector<std::pair<std::string, std::string>> Read(const JSValue& v, std::size_t i) {
        if (!v.is_object()) throw ArgumentError(Detail::ArgText(i, "an object of texts"));
        std::vector<std::pair<std::string, std::string>> out;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!it.value().is_string()) throw ArgumentError(Detail::ArgText(i, "an object of texts"));
            out.emplace_back(it.key(), it.value().get<std::string>());
        }
        return out;
    }
};
template <>
struct ArgReader<std::map<std::string, std::string>> {
    static std::map<std::string, std::string> Read(const JSValue& v, std::size_t i) {
        auto pairs = ArgReader<std::vector<std::pair<std::string, std::string>>>::Read(v, i);
        return std::map<std::string, std::string>(pairs.begin(), pairs.end());
    }
};
template <>
struct ArgReader<JSValue> {
    static JSValue Read(const JSValue& v, std::size_t) { return v; }
};
template <class T>
struct ArgReader<std::optional<T>> {
    static std::optional<T> Read(const JSValue& v, std::size_t i) {
        if (v.is_null()) return std::nullopt;
        return ArgReader<T>::Read(v, i);
    }
};

class MethodArgs {
public:
    explicit MethodArgs(const JSValue& array) : args_(array) {}
    std::size_t Size() const { return args_.is_array() ? args_.size() : 0; }
    bool Has(std::size_t i) const { return i < Size(); }
    const JSValue& Raw(std::size_t i) const;  // null when missing

    // Throws ArgumentError for a missing (unless T is optional or JSValue) or mistyped argument.
    template <class T>
    T Get(std::size_t i) const {
        if (!Has(i)) {
            if constexpr (IsOptional<T>::value || std::is_same_v<T, JSValue>) {
                return T{};
            } else {
                throw ArgumentError(Detail::ArgText(i, nullptr));
            }
        }
        return ArgReader<T>::Read(args_[i], i);
    }
    // Empty when missing or mistyped.
    template <class T>
    std::optional<T> TryGet(std::size_t i) const {
        if (!Has(i)) return std::nullopt;
        try {
            return ArgReader<T>::Read(args_[i], i);
        } catch (const ArgumentError&) {
            return std::nullopt;
        }
    }

    // The host's lenient reading, for modules whose arguments are read that way: a missing or mistyped
    // argument is empty (a null text, 0, false). Supported: std::optional<std::string>, float (the nearest
    // float; beyond the float range an infinity), std::int32_t (truncated toward zero; 0 when that does not
    // fit in 32 bits) and bool.
    template <class T>
    T GetLoose(std::size_t i) const;

private:
    const JSValue& args_;
};

template <>
inline std::optional<std::string> MethodArgs::GetLoose<std::optional<std::string>>(std::size_t i) const {
    if (!Has(i) || !args_[i].is_string()) return std::nullopt;
    return args_[i].get<std::string>();
}
template <>
inline bool MethodArgs::GetLoose<bool>(std::size_t i) const {
    return Has(i) && args_[i].is_boolean() && args_[i].get<bool>();
}
template <>
inline float MethodArgs::GetLoose<float>(std::size_t i) const {
    if (!Has(i) || !args_[i].is_number()) return 0.0f;
    return ArgReader<float>::Read(args_[i], i);
}
template <>
inline std::int32_t MethodArgs::GetLoose<std::int32_t>(std::size_t i) const {
    if (!Has(i) || !args_[i].is_number()) return 0;
    const JSValue& v = args_[i];
    if (v.is_number_integer() || v.is_number_unsigned()) return ReadInteger<std::int32_t>(v).value_or(0);
    double t = std::trunc(v.get<double>());
    if (!(t >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          t <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return 0;
    return static_cast<std::int32_t>(t);
}

}  // namespace Velmo::Platform::React
