/*
 * Checks the text members that a class declares against the length named in their Type. Both
 * checks walk the members through ForEachOwnTextField and read the length with VarcharLength;
 * ValidateMetaData looks at the form of the Type alone, while ValidateEventInstance goes on to
 * measure the values. A check that returns has passed, and the first member that fails ends the
 * walk with an exception.
 */
#include "analytics/library/DataClassValidators.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "analytics/library/AnalyticsExceptions.h"
#include "platform/json/Json.h"

namespace QX::Analytics {

namespace {

// The text members declared on the class itself that carry a field descriptor, in declaration order.
template <class F>
void ForEachOwnTextField(const DataClassType& type, F&& f) {
    // OwnMembers leaves out inherited members, so a derived class is not checked for the texts of
    // its base.
    for (const auto& member : type.OwnMembers())
        if (member.Field && member.Type.Kind == ValueKind::Text) f(member);
}

// Uses the descriptor's Name, not the member's. Without one the message has two spaces in a row:
// "field  in".
std::string NotSpecifiedText(const DataClassMember& member, const DataClassType& type) {
    return "The string field " + member.Field->Name.value_or("") + " in " + type.FullName() +
           " does not have a Type specified in its DataClassFieldInfo";
}

}  // namespace

std::optional<std::int32_t> DataClassValidators::VarcharLength(std::string_view type) {
    constexpr std::string_view open = "varchar(";
    // After a mismatch the search resumes one character further on, so a later "varchar(" can
    // still match.
    for (auto at = type.find(open); at != std::string_view::npos; at = type.find(open, at + 1)) {
        std::string_view rest = type.substr(at + open.size());
        auto digits = rest.find_first_not_of("0123456789");
        // Zero digits rules out "varchar()" and "varchar(x)"; npos means the text ended before a
        // closing parenthesis, as in "varchar(12".
        if (digits == 0 || digits == std::string_view::npos || rest[digits] != ')') continue;
        std::int32_t n = 0;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + digits, n);
        // With digits only, the conversion can fail just by range: 2147483648 throws. That ends
        // the search, even if a usable length follows.
        if (ec != std::errc() || end != rest.data() + digits)
            throw std::overflow_error("Value was either too large or too small for an Int32.");
        return n;
    }
    return std::nullopt;
}

void DataClassValidators::ValidateMetaData(const DataClassType& dataClassType) {
    ForEachOwnTextField(dataClassType, [&](const DataClassMember& member) {
        const auto& info = *member.Field;
        if (!info.Type) throw StringTypeNotSpecifiedException(NotSpecifiedText(member, dataClassType));
        bool matches = false;
        try {
            matches = VarcharLength(*info.Type).has_value();
        } catch (const std::overflow_error&) {
            matches = true;  // of the form, if not of a usable length
        }
        if (!matches)
            throw StringTypeInvalidException("The string field " + info.Name.value_or("") + " in " +
                                             dataClassType.FullName() + " does not have a valid Type specified");
    });
}

void DataClassValidators::ValidateEventInstance(const BaseDataClass& instance) {
    const DataClassType& type = instance.ClassType();
    ForEachOwnTextField(type, [&](const DataClassMember& member) {
        const auto& info = *member.Field;
        if (!info.Type) throw StringTypeNotSpecifiedException(NotSpecifiedText(member, type));
        // An overflow from here goes on to the caller, since this check needs the number itself
        // and not just the form.
        auto n = VarcharLength(*info.Type);
        if (!n) throw std::runtime_error("The Type of the string field " + member.Name + " has no length.");
        FieldValue value = member.Get(instance);
        const auto* text = std::get_if<std::string>(&value);
        // An absent text counts as 0 units and fits any length; whether it is required is decided
        // when the event JSON is written.
        std::size_t length = text ? ::Velmo::Platform::Utf16Length(*text) : 0;
        // A text of exactly N units passes. The comparison is unsigned, so max keeps a negative
        // number from turning into a huge limit.
        if (length > static_cast<std::size_t>(std::max(*n, 0)))
            throw StringTooLongException("The string property " + member.Name + " in " + type.FullName() +
                                         " is set to a value greater than its specified maximum");
    });
}

}  // namespace QX::Analytics
