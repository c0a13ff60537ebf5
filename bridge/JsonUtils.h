#pragma once
// Reads the value of a command's reply: the member "result" (or another the SDK names) of the reply's JSON
// object, converted to the type the SDK asks for.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "bridge/HsaEventSource.h"
#include "bridge/RpcClient.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::Utils {

using ::Velmo::Platform::Json;

struct RpcClientConstants {
    static constexpr std::string_view ResultJsonName = "result";
};

// A reply member read as a JSON object or array (a JSON value of another kind fails); read as plain Json
// it is taken whatever its kind.
struct JsonObject {
    Json Value;  // null when the member is missing
};
struct JsonArray {
    Json Value;
};

// What a member is converted to.
enum class ResultKind {
    Text,
    Boolean,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Double,
    Token,
    Object,
    Array
};

// A member that cannot be converted to the requested kind. The message never quotes the value.
class ResultConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The invariant conversion of a (non-null) member to a requested kind, as one table. The answer is a Json
// holding the converted value: a string, a boolean, a signed or unsigned integer, a double, or the member.
//
//   member \ kind | Text              | Boolean              | integer kinds              | Double
//   --------------+-------------------+----------------------+----------------------------+---------------------
//   string        | as it is          | "true"/"false", case | blanks, sign, decimal      | blanks, sign, digits
//                 |                   | and blanks ignored   | digits; range-checked      | with "." and exponent
//   true / false  | "True" / "False"  | as it is             | 1 / 0                      | 1 / 0
//   integer       | decimal, "-"      | nonzero is true      | range-checked              | nearest double
//   double        | shortest round-   | nonzero is true      | rounded half to even, then | as it is
//                 | trip text ("1E+20")|                     | range-checked              |
//   object, array | failure           | failure              | failure                    | failure
//
// Token takes any member as it is; Object and Array take only a member of that kind. "Blanks" are space,
// tab, and line feed to carriage return (U+0009 to U+000D); digits are ASCII. Everything else is a failure:
// a text without digits, digit group separators ("1,000"), hexadecimal, "NaN" and "Infinity" (no JSON
// number can carry them back), and a value outside the kind's range.
Json ConvertResultValue(const Json& member, ResultKind kind);

// The name a conversion failure gives the kind ("String", "Boolean", "Int32", "JObject", ...).
std::string_view ResultKindName(ResultKind kind);

template <class T>
struct ResultTraits;

#define VELMO_RESULT_KIND(Type, K)                                                             \
    template <>                                                                                \
    struct ResultTraits<Type> {                                                                \
        static constexpr ResultKind Kind = ResultKind::K;                                      \
        static Type From(const std::optional<Json>& v) { return v ? v->get<Type>() : Type{}; } \
    }
VELMO_RESULT_KIND(std::string, Text);
VELMO_RESULT_KIND(bool, Boolean);
VELMO_RESULT_KIND(std::int8_t, Int8);
VELMO_RESULT_KIND(std::uint8_t, UInt8);
VELMO_RESULT_KIND(std::int16_t, Int16);
VELMO_RESULT_KIND(std::uint16_t, UInt16);
VELMO_RESULT_KIND(std::int32_t, Int32);
VELMO_RESULT_KIND(std::uint32_t, UInt32);
VELMO_RESULT_KIND(std::int64_t, Int64);
VELMO_RESULT_KIND(std::uint64_t, UInt64);
VELMO_RESULT_KIND(double, Double);
#undef VELMO_RESULT_KIND

template <>
struct ResultTraits<Json> {
    static constexpr ResultKind Kind = ResultKind::Token;
    static Json From(const std::optional<Json>& v) { return v ? *v : Json(); }
};
template <>
struct ResultTraits<JsonObject> {
    static constexpr ResultKind Kind = ResultKind::Object;
    static JsonObject From(const std::optional<Json>& v) { return {v ? *v : Json()}; }
};
template <>
struct ResultTraits<JsonArray> {
    static constexpr ResultKind Kind = ResultKind::Array;
    static JsonArray From(const std::optional<Json>& v) { return {v ? *v : Json()}; }
};
// std::optional<U>: absent when the member is missing or null.
template <class U>
struct ResultTraits<std::optional<U>> {
    static constexpr ResultKind Kind = ResultTraits<U>::Kind;
    static std::optional<U> From(const std::optional<Json>& v) {
        return v ? std::optional<U>(ResultTraits<U>::From(v)) : std::nullopt;
    }
};

class JsonUtils {
public:
    // The member `resultJsonName` of the reply converted to T; the default of T (0, false, empty, absent)
    // when the member is missing or null. Throws HsaClientException: a null eventSource (null-argument
    // text), an absent or empty reply ("result message is empty"), a reply that is not a JSON object or a
    // member that does not convert ("unable to deserialize result object", the failure as inner
    // exception); each but the first is logged at Warning through eventSource.
    template <class T>
    static T GetResultFromResponse(Logging::IHsaEventSource* eventSource, std::string_view methodName,
                                   const RpcClientResult& result,
                                   std::string_view resultJsonName = RpcClientConstants::ResultJsonName) {
        return ResultTraits<T>::From(
            ReadResult(eventSource, methodName, result, resultJsonName, ResultTraits<T>::Kind));
    }

    // The converted member, or nothing when it is missing or null.
    static std::optional<Json> ReadResult(Logging::IHsaEventSource* eventSource, std::string_view methodName,
                                          const RpcClientResult& result, std::string_view resultJsonName,
                                          ResultKind kind);
};

}  // namespace Qx::Bridge::Client::Utils
