/*
 * Converts one member of a command's reply to a requested kind and turns failures into client
 * exceptions. ReadResult checks and parses the message, finds the member and passes it to
 * ConvertResultValue, which chooses by kind first and by the member's JSON type second. Integers
 * from text, doubles, booleans and JSON numbers are all reduced to a sign and a 64-bit magnitude,
 * and FitInteger then applies the range of the kind. The helpers throw ResultConversionError,
 * which ReadResult wraps with the method name; nothing here keeps state between calls.
 */
#include "bridge/JsonUtils.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "bridge/ClientErrors.h"
#include "bridge/UtilHelper.h"
#include "platform/core/Text.h"

namespace Qx::Bridge::Client::Utils {

namespace Text = ::Velmo::Platform::Text;
using Error::ClientErrors;

namespace {

// The bounds differ in type so that one row can hold both INT64_MIN and UINT64_MAX.
struct IntegerRange {
    const char* name;
    std::int64_t min;
    std::uint64_t max;
    bool isSigned;
};

IntegerRange RangeOf(ResultKind kind) {
    switch (kind) {
        case ResultKind::Int8:
            return {"SByte", INT8_MIN, INT8_MAX, true};
        case ResultKind::UInt8:
            return {"Byte", 0, UINT8_MAX, false};
        case ResultKind::Int16:
            return {"Int16", INT16_MIN, INT16_MAX, true};
        case ResultKind::UInt16:
            return {"UInt16", 0, UINT16_MAX, false};
        case ResultKind::Int32:
            return {"Int32", INT32_MIN, INT32_MAX, true};
        case ResultKind::UInt32:
            return {"UInt32", 0, UINT32_MAX, false};
        case ResultKind::Int64:
            return {"Int64", INT64_MIN, INT64_MAX, true};
        // Every kind not listed lands here, so a caller must pass integer kinds only.
        default:
            return {"UInt64", 0, UINT64_MAX, false};
    }
}

const char* KindName(ResultKind kind) {
    switch (kind) {
        case ResultKind::Text:
            return "String";
        case ResultKind::Boolean:
            return "Boolean";
        case ResultKind::Double:
            return "Double";
        case ResultKind::Token:
            return "JToken";
        case ResultKind::Object:
            return "JObject";
        case ResultKind::Array:
            return "JArray";
        // The six kinds that are not integers are handled above, which keeps RangeOf within its
        // precondition.
        default:
            return RangeOf(kind).name;
    }
}

[[noreturn]] void Fail(const Json& member, ResultKind kind) {
    throw ResultConversionError(std::string("A JSON ") + member.type_name() + " cannot be converted to " +
                                KindName(kind) + ".");
}

[[noreturn]] void OutOfRange(ResultKind kind) {
    throw ResultConversionError(std::string("Value was either too large or too small for ") + KindName(kind) + ".");
}

// A whole number as sign and magnitude, fitted into the kind's range.
Json FitInteger(bool negative, std::uint64_t magnitude, ResultKind kind) {
    auto range = RangeOf(kind);
    // A negative zero takes the branch below, so "-0" is accepted even for unsigned kinds.
    if (negative && magnitude != 0) {
        // For Int8, min is -128: -(-128 + 1) is 127, plus 1 gives 128, so -128 fits and -129 does
        // not.
        std::uint64_t limit = static_cast<std::uint64_t>(-(range.min + 1)) + 1;  // |min| without overflow
        if (!range.isSigned || magnitude > limit) OutOfRange(kind);
        // The unsigned subtraction wraps, so a magnitude of 2^63 becomes INT64_MIN without
        // negating a signed value that has no positive counterpart.
        return Json(static_cast<std::int64_t>(0 - magnitude));
    }
    if (magnitude > range.max) OutOfRange(kind);
    return range.isSigned ? Json(static_cast<std::int64_t>(magnitude)) : Json(magnitude);
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Narrows the view without copying; a text of blanks only becomes empty, which each caller treats
// as a failure.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Json IntegerFromText(std::string_view text, const Json& member, ResultKind kind) {
    std::string_view s = TrimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) Fail(member, kind);
    std::uint64_t magnitude = 0;
    bool overflow = false;
    // The scan goes on after an overflow, so a long number with a stray letter is reported as not
    // convertible, not as out of range.
    for (char c : s) {
        if (!IsDigit(c)) Fail(member, kind);
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, as the product could wrap. With magnitude 1844674407370955161,
        // a digit 5 gives exactly UINT64_MAX and passes, while a 6 lowers the quotient to
        // 1844674407370955160 and sets the flag.
        if (magnitude > (UINT64_MAX - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (overflow) OutOfRange(kind);
    return FitInteger(negative, magnitude, kind);
}

// Rounds half to even, then fits the kind's range.
Json IntegerFromDouble(double d, ResultKind kind) {
    double r = std::round(d);  // half away from zero
    // Only an exact half that was rounded to an odd number is moved back: 2.5 rounds to 3 and
    // becomes 2, 3.5 stays 4, and -2.5 goes from -3 to -2.
    if (std::fabs(d - std::trunc(d)) == 0.5 && std::fmod(r, 2.0) != 0.0) r -= std::copysign(1.0, d);
    double magnitude = std::fabs(r);
    // The negated comparison also catches NaN. It must come before the cast below, which is
    // undefined for a double that does not fit 64 bits.
    if (!(magnitude < 18446744073709551616.0)) OutOfRange(kind);  // 2^64: beyond every kind
    // A value such as -0.4 has become negative zero, for which r < 0 is false, so it fits unsigned
    // kinds as 0.
    return FitInteger(r < 0, static_cast<std::uint64_t>(magnitude), kind);
}

double DoubleFromText(std::string_view text, const Json& member) {
    std::string_view s = TrimBlanks(text);
    // sign? (digits [. digits?] | . digits) ([eE] sign? digits)?
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++fracDigits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (intDigits + fracDigits == 0) Fail(member, ResultKind::Double);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) Fail(member, ResultKind::Double);
    }
    // Anything left over fails here; "1,000" stops at the comma after one digit.
    if (i != s.size()) Fail(member, ResultKind::Double);
    std::string_view number = s;
    // std::from_chars accepts a leading minus but no plus.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // On a range error such as "1e400", from_chars leaves value at 0, so the error code has to be
    // tested and not just the value.
    if (ec == std::errc::result_out_of_range || !std::isfinite(value)) OutOfRange(ResultKind::Double);
    if (ec != std::errc() || end != number.data() + number.size()) Fail(member, ResultKind::Double);
    return value;
}

// Numeric text is not accepted: the string "1" fails, although the number 1 converts to true.
bool BooleanFromText(std::string_view text, const Json& member) {
    std::string_view s = TrimBlanks(text);
    std::string lower = Text::AsciiLower(s);
    if (lower == "true") return true;
    if (lower == "false") return false;
    Fail(member, ResultKind::Boolean);
}

}  // namespace

std::string_view ResultKindName(ResultKind kind) { return KindName(kind); }

Json ConvertResultValue(const Json& member, ResultKind kind) {
    // Comes before the null check below, so Token passes even a null through.
    if (kind == ResultKind::Token) return member;
    if (kind == ResultKind::Object) {
        if (!member.is_object()) Fail(member, kind);
        return member;
    }
    if (kind == ResultKind::Array) {
        if (!member.is_array()) Fail(member, kind);
        return member;
    }
    // The library counts null and binary values as primitive, so both are excluded by name; from
    // here on the member is a string, a boolean or a number.
    if (!member.is_primitive() || member.is_null() || member.is_binary()) Fail(member, kind);

    switch (kind) {
        case ResultKind::Text:
            if (member.is_string()) return member;
            if (member.is_boolean()) return Text::Bool(member.get<bool>());
            // Unsigned is tested first, here and in the other kinds, because is_number_integer()
            // is also true for unsigned values, and reading one above INT64_MAX as signed would
            // turn it negative.
            if (member.is_number_unsigned()) return Text::UInt(member.get<std::uint64_t>());
            if (member.is_number_integer()) return Text::Int(member.get<std::int64_t>());
            return Text::Double(member.get<double>());
        case ResultKind::Boolean:
            if (member.is_boolean()) return member;
            if (member.is_string()) return BooleanFromText(member.get_ref<const std::string&>(), member);
            if (member.is_number_unsigned()) return member.get<std::uint64_t>() != 0;
            if (member.is_number_integer()) return member.get<std::int64_t>() != 0;
            return member.get<double>() != 0.0;
        case ResultKind::Double:
            if (member.is_boolean()) return member.get<bool>() ? 1.0 : 0.0;
            if (member.is_string()) return DoubleFromText(member.get_ref<const std::string&>(), member);
            if (member.is_number_unsigned()) return static_cast<double>(member.get<std::uint64_t>());
            if (member.is_number_integer()) return static_cast<double>(member.get<std::int64_t>());
            return member.get<double>();
        default:  // integer kinds
            if (member.is_boolean()) return FitInteger(false, member.get<bool>() ? 1 : 0, kind);
            if (member.is_string()) return IntegerFromText(member.get_ref<const std::string&>(), member, kind);
            if (member.is_number_unsigned()) return FitInteger(false, member.get<std::uint64_t>(), kind);
            if (member.is_number_integer()) {
                auto v = member.get<std::int64_t>();
                // Adding 1 before negating keeps INT64_MIN from overflowing: -128 gives 127 and
                // then 128.
                return v < 0 ? FitInteger(true, static_cast<std::uint64_t>(-(v + 1)) + 1, kind)
                             : FitInteger(false, static_cast<std::uint64_t>(v), kind);
            }
            return IntegerFromDouble(member.get<double>(), kind);
    }
}

std::optional<Json> JsonUtils::ReadResult(Logging::IHsaEventSource* eventSource, std::string_view methodName,
                                          const RpcClientResult& result, std::string_view resultJsonName,
                                          ResultKind kind) {
    // Stands outside the try, so an exception from this constructor reaches the caller without
    // passing the handlers below.
    UtilHelper utilHelper(eventSource, &ClientErrors::Errors());
    try {
        // Raised outside the inner try, so an empty reply keeps its own message and is not
        // reported as a deserialization failure.
        if (!result.Message || result.Message->empty())
            utilHelper.GenerateException(methodName, ClientErrors::ResultEmptyErrorMessage).Throw();
        try {
            Json reply = ::Velmo::Platform::ParseJson(*result.Message);
            if (!reply.is_object()) throw ResultConversionError("The reply is not a JSON object.");
            auto it = reply.find(std::string(resultJsonName));
            // Must precede the conversion, which fails on null for most kinds; the caller's
            // ResultTraits turns the empty optional into the default of its type.
            if (it == reply.end() || it->is_null()) return std::nullopt;
            return ConvertResultValue(*it, kind);
        } catch (...) {
            // Parse errors, a reply that is no object and failed conversions all meet here, and
            // the original exception travels along as the inner one.
            utilHelper
                .GenerateException(methodName, ClientErrors::ResultDeserializeErrorMessage, std::current_exception())
                .Throw();
        }
    } catch (const Exceptions::HsaClientException&) {
        // Already generated above; without this handler the next one would wrap it a second time.
        throw;
    } catch (...) {
        utilHelper.GenerateException(methodName, "", std::current_exception()).Throw();
    }
}

}  // namespace Qx::Bridge::Client::Utils
