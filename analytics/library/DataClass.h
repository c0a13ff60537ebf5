#pragma once
// Data classes: the typed records the analytics agent knows. Each data class derives from BaseDataClass and
// has one static table (DataClassType): its class descriptor, then one row per member in declaration order,
// with the member's value type, its field descriptor (members without one take no part) and its accessor.
//
//   class Sample : public BaseDataClass {
//   public:
//       Sample() : BaseDataClass(Type()) {}
//       static const DataClassType& Type();
//       std::optional<std::string> Name;
//   };
//   const DataClassType& Sample::Type() {
//       static const DataClassType type{"QX.Sample", DataClassInfo{"Sample", "1.1", "1.0"}, &BaseDataClass::Type(),
//                                       {Member("Name", &Sample::Name, {.Id = "1", .Type = "varchar(8)"})}};
//       return type;
//   }
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace QX::Analytics {

// A local date-time, as an instant (written in the process's local time zone).
using LocalDateTime = std::chrono::system_clock::time_point;

// Class descriptor.
struct DataClassInfo {
    std::optional<std::string> Name;     // the class name the agent knows ("Kaviro")
    std::optional<std::string> Id;       // keys the class's events ("10.52")
    std::optional<std::string> Version;  // copied into every instance ("2.0")
};

// Field descriptor of one member.
struct DataClassFieldInfo {
    std::string Id;                   // the member's key in the event JSON, its "id" when registered
    std::optional<std::string> Name;  // absent or empty: the member's own name
    std::optional<std::string> Type;  // absent or empty: from the member's value type
    std::int32_t Order = std::numeric_limits<std::int32_t>::max();  // sort key in the event JSON
    bool Nullable = false;
};

enum class ValueKind { Text, Int32, Int64, UInt32, UInt64, Single, Double, Boolean, DateTime, Enumeration };

// The member names of an enumeration a data class uses. Specialise for each:
//   template <> struct DataClassEnum<Color> {
//       static constexpr std::string_view FullName = "QX.Sample.Color";
//       static constexpr std::array<std::pair<Color, std::string_view>, 2> Members{{{Color::Red, "Red"}, ...}};
//   };
template <class E>
struct DataClassEnum;

struct EnumDescription {
    std::string_view FullName;
    std::vector<std::pair<std::int64_t, std::string_view>> Members;  // value, name
    std::string NameOf(std::int64_t value) const;                    // the decimal number for a value no member has
};

struct ValueType {
    ValueKind Kind = ValueKind::Text;
    bool Optional = false;                  // an optional form of a value type (never for texts)
    const EnumDescription* Enum = nullptr;  // of an enumeration
};

struct EnumValue {
    std::string Name;
};

// A member's current value: absent, or one of the kinds above.
using FieldValue =
    std::variant<std::monostate, std::string, std::int64_t, std::uint64_t, double, bool, LocalDateTime, EnumValue>;

class BaseDataClass;

struct DataClassMember {
    std::string Name;  // the member's own name
    ValueType Type;
    std::optional<DataClassFieldInfo> Field;
    std::function<FieldValue(const BaseDataClass&)> Get;
};

// The static table of one data class.
class DataClassType {
public:
    DataClassType(std::string fullName, std::optional<DataClassInfo> info, const DataClassType* base,
                  std::vector<DataClassMember> ownMembers);

    const std::string& FullName() const { return fullName_; }
    const std::optional<DataClassInfo>& Info() const { return info_; }
    const DataClassType* Base() const { return base_; }
    // Members declared on this class itself, in declaration order.
    const std::vector<DataClassMember>& OwnMembers() const { return ownMembers_; }
    // Own members, then those of the base classes (so Version and DateTime come last).
    std::vector<const DataClassMember*> Members() const;
    // Derived (directly or not) from BaseDataClass; BaseDataClass itself is not.
    bool IsDataClass() const;

private:
    std::string fullName_;
    std::optional<DataClassInfo> info_;
    const DataClassType* base_;
    std::vector<DataClassMember> ownMembers_;
};

// Base of every data class: Version ("V", Order -2) and DateTime ("DT", Order -1).
class BaseDataClass {
public:
    virtual ~BaseDataClass() = default;
    static const DataClassType& Type();
    // The table of the instance's own (most derived) class.
    const DataClassType& ClassType() const { return *type_; }

    std::optional<std::string> Version;
    LocalDateTime DateTime;

protected:
    // Takes Version from the class descriptor and DateTime from the process clock; throws
    // std::runtime_error "DataClassInfo not defined for the derived class" for a class without one.
    explicit BaseDataClass(const DataClassType& type);
    BaseDataClass(const BaseDataClass&) = default;
    BaseDataClass& operator=(const BaseDataClass&) = default;

private:
    const DataClassType* type_;
};

namespace Detail {
template <class V>
struct ValueTraits;

template <ValueKind K, bool Opt = false>
struct Plain {
    static ValueType Type() { return {K, Opt, nullptr}; }
};
template <>
struct ValueTraits<std::string> : Plain<ValueKind::Text> {
    static FieldValue Value(const std::string& v) { return v; }
};
template <>
struct ValueTraits<std::optional<std::string>> : Plain<ValueKind::Text> {
    static FieldValue Value(const std::optional<std::string>& v) { return v ? FieldValue(*v) : FieldValue(); }
};
template <>
struct ValueTraits<bool> : Plain<ValueKind::Boolean> {
    static FieldValue Value(bool v) { return v; }
};
template <>
struct ValueTraits<LocalDateTime> : Plain<ValueKind::DateTime> {
    static FieldValue Value(LocalDateTime v) { return v; }
};
template <class I, ValueKind K>
struct Number : Plain<K> {
    static FieldValue Value(I v) {
        if constexpr (std::is_floating_point_v<I>)
            return static_cast<double>(v);
        else if constexpr (std::is_signed_v<I>)
            return static_cast<std::int64_t>(v);
        else
            return static_cast<std::uint64_t>(v);
    }
};
template <>
struct ValueTraits<std::int32_t> : Number<std::int32_t, ValueKind::Int32> {};
template <>
struct ValueTraits<std::int64_t> : Number<std::int64_t, ValueKind::Int64> {};
template <>
struct ValueTraits<std::uint32_t> : Number<std::uint32_t, ValueKind::UInt32> {};
template <>
struct ValueTraits<std::uint64_t> : Number<std::uint64_t, ValueKind::UInt64> {};
template <>
struct ValueTraits<float> : Number<float, ValueKind::Single> {};
template <>
struct ValueTraits<double> : Number<double, ValueKind::Double> {};

template <class E>
const EnumDescription& DescriptionOf() {
    static const EnumDescription description = [] {
        EnumDescription d{DataClassEnum<E>::FullName, {}};
        for (const auto& [value, name] : DataClassEnum<E>::Members)
            d.Members.emplace_back(static_cast<std::int64_t>(value), name);
        return d;
    }();
    return description;
}
template <class E>
requires std::is_enum_v<E>
struct ValueTraits<E> {
    static ValueType Type() { return {ValueKind::Enumeration, false, &DescriptionOf<E>()}; }
    static FieldValue Value(E v) { return EnumValue{DescriptionOf<E>().NameOf(static_cast<std::int64_t>(v))}; }
};

// The optional form of a value type: same kind, and nullable.
template <class V>
requires(!std::is_same_v<V, std::string>) struct ValueTraits<std::optional<V>> {
    static ValueType Type() {
        ValueType t = ValueTraits<V>::Type();
        t.Optional = true;
        return t;
    }
    static FieldValue Value(const std::optional<V>& v) { return v ? ValueTraits<V>::Value(*v) : FieldValue(); }
};
}  // namespace Detail

// One member row: the member's own name, the data member, and its field descriptor (none: the member takes no
// part in registration, events or validation).
template <class C, class V>
requires std::is_base_of_v<BaseDataClass, C> DataClassMember Member(std::string name, V C::*member,
                                                                    std::optional<DataClassFieldInfo> field) {
    return {std::move(name), Detail::ValueTraits<V>::Type(), std::move(field), [member](const BaseDataClass& object) {
                return Detail::ValueTraits<V>::Value(static_cast<const C&>(object).*member);
            }};
}

// yyyyMMddTHHmmss of the local time (24-hour clock, no zone).
std::string FormatLocalDateTime(LocalDateTime value);
// The local date-time of the given calendar fields.
LocalDateTime MakeLocalDateTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace QX::Analytics
