/*
 * Gives typed reading, text and equality for a value held in a variant whose index is its kind.
 * The getters go through one checked helper that throws on a mismatch. The text form switches on
 * the kind first, so its direct std::get calls match the alternative held.
 */
#include "platform/winrt/PropertyValue.h"

#include <bit>

#include "platform/core/Text.h"

namespace Velmo::Platform::WinRT {
namespace {

// Type() is the index of the kind in Storage.
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(PropertyType::String), PropertyValue::Storage>,
                   std::string>);
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(PropertyType::DateTime), PropertyValue::Storage>,
                   DateTimeOffset>);
// With the two checks above this pins both ends and the length of the lists. The kinds between are
// matched by position, so a new kind must take the same place in PropertyType and Storage.
static_assert(std::variant_size_v<PropertyValue::Storage> == static_cast<std::size_t>(PropertyType::DateTime) + 1);

template <class T>
const T& Get(const PropertyValue::Storage& value, const char* kind) {
    // Nothing is converted: an Int32 read as Int64 throws. The reference points into the stored
    // value and lasts only while that value is kept unchanged.
    if (const T* v = std::get_if<T>(&value)) return *v;
    throw PropertyTypeMismatchError(std::string("The value is not a ") + kind + ".");
}

}  // namespace

const std::string& PropertyValue::GetString() const { return Get<std::string>(value_, "String"); }
bool PropertyValue::GetBoolean() const { return Get<bool>(value_, "Boolean"); }
std::int32_t PropertyValue::GetInt32() const { return Get<std::int32_t>(value_, "Int32"); }
std::int64_t PropertyValue::GetInt64() const { return Get<std::int64_t>(value_, "Int64"); }
double PropertyValue::GetDouble() const { return Get<double>(value_, "Double"); }
const DateTimeOffset& PropertyValue::GetDateTime() const { return Get<DateTimeOffset>(value_, "DateTime"); }

std::string PropertyValue::ToString() const {
    switch (Type()) {
        case PropertyType::String:
            return std::get<std::string>(value_);
        case PropertyType::Boolean:
            return Text::Bool(std::get<bool>(value_));
        case PropertyType::Int32:
            return Text::Int(std::get<std::int32_t>(value_));
        case PropertyType::Int64:
            return Text::Int(std::get<std::int64_t>(value_));
        case PropertyType::Double:
            return Text::Double(std::get<double>(value_));
        case PropertyType::DateTime:
            return Text::DateTimeWithOffset(std::get<DateTimeOffset>(value_));
    }
    // The cases above cover each named kind; this answers for a variant left without a value by a
    // failed assignment.
    return {};
}

bool PropertyValue::operator==(const PropertyValue& other) const {
    // The variant's own comparison would make NaN differ from itself and 0.0 equal -0.0. Different
    // kinds fall through and compare unequal, so Int32 5 is not Int64 5.
    if (Type() == PropertyType::Double && other.Type() == PropertyType::Double)
        return std::bit_cast<std::uint64_t>(std::get<double>(value_)) ==
               std::bit_cast<std::uint64_t>(std::get<double>(other.value_));
    return value_ == other.value_;
}

}  // namespace Velmo::Platform::WinRT
