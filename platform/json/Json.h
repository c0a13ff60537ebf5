#pragma once
// The JSON value of the whole system: members keep their order. Plain nlohmann::json sorts keys and is not used.
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace Velmo::Platform {

using Json = nlohmann::ordered_json;

// Parse failure that never quotes the text it read: replies and messages may carry passwords.
class JsonParseError : public std::runtime_error {
public:
    explicit JsonParseError(std::size_t byte)
        : std::runtime_error("The text is not valid JSON (error at byte " + std::to_string(byte) + ")."), byte_(byte) {}
    std::size_t Byte() const { return byte_; }

private:
    std::size_t byte_;
};

Json ParseJson(std::string_view text);  // throws JsonParseError
std::optional<Json> TryParseJson(std::string_view text) noexcept;

// Integer read that checks the range: a JSON integer (or a double with no fraction) that fits T.
template <class T>
std::optional<T> ReadInteger(const Json& j) noexcept {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(v);
    }
    if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) return std::nullopt;
        } else {
            if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return std::nullopt;
        }
        return static_cast<T>(v);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (!(d == d) || d != static_cast<double>(static_cast<long double>(d))) return std::nullopt;
        if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
            d >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0)
            return std::nullopt;
        auto t = static_cast<T>(d);
        if (static_cast<double>(t) != d) return std::nullopt;
        return t;
    }
    return std::nullopt;
}

// A member of an object, read without ever adding it: operator[] on a non-const value inserts a missing
// member (and may move the others, leaving references to them dangling). Null when `object` is not an
// object or has no member `key`.
const Json* FindMember(const Json& object, std::string_view key) noexcept;

// Writes JSON as JavaScript's JSON.stringify would: 2.0 as 2, 2.5 as 2.5, 1e21 as 1e+21.
std::string DumpJs(const Json& j);
// A number as JavaScript's Number.prototype.toString writes it.
std::string JsNumberText(double value);

// Base64 (standard alphabet, padded).
std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text) noexcept;
// Hexadecimal digit pairs ("01 A2,ff"; blanks and commas between them are skipped) to bytes.
std::optional<std::string> HexDecode(std::string_view text) noexcept;

// UTF-8 <-> UTF-16. Invalid input (bad bytes, lone surrogates) becomes U+FFFD; the output is always valid.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Number of UTF-16 code units of a UTF-8 text (the system's "length in characters").
std::size_t Utf16Length(std::string_view text);
// Makes a possibly invalid UTF-8 text valid (invalid sequences become U+FFFD).
std::string SanitizeUtf8(std::string_view text);

}  // namespace Velmo::Platform
