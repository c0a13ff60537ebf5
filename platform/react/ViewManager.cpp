/*
 * Converts JavaScript values for the setters of view managers and runs the tables that a manager's
 * registration fills. An update walks the props in the object's order, looks each one up by name
 * and gathers the failures as text, while an unknown or failing command throws to its caller. The
 * enum conversions at the end search the member list in order, by value when reading and by name
 * when writing.
 */
#include "platform/react/ViewManager.h"

#include <cmath>
#include <limits>

#include "platform/xaml/Media.h"

namespace Velmo::Platform::React {

void IReactPackageBuilder::AddViewManager(std::string, ReactViewManagerProvider) {
    throw std::logic_error("This package builder takes no view managers.");
}

void IReactPackageBuilder::AddEnumSerializer(const EnumSerializer&) {
    throw std::logic_error("This package builder takes no value serializers.");
}

std::int32_t PropReader<std::int32_t>::Read(const JSValue& v) {
    auto i = AsInt64(v);
    // The range is checked in 64 bits before narrowing, so 2147483648 throws instead of wrapping
    // to a negative number.
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("The value " + AsString(v) + " is outside the range of a 32-bit integer.");
    return static_cast<std::int32_t>(i);
}

Xaml::BrushPtr PropReader<Xaml::BrushPtr>::Read(const JSValue& v) { return BrushFromColorValue(v); }

Xaml::BrushPtr BrushFromColorValue(const JSValue& value) {
    if (value.is_null()) return nullptr;
    if (!value.is_number()) throw std::invalid_argument("A colour must be a processed colour number.");
    double d = value.get<double>();
    if (!std::isfinite(d)) throw std::invalid_argument("A colour must be a processed colour number.");
    // The processed colour is 0xAARRGGBB; a negative number is that value taken modulo 2^32.
    auto n = value.is_number_integer() ? value.get<std::int64_t>() : static_cast<std::int64_t>(std::trunc(d));
    // Keeping the low 32 bits makes both forms of a colour meet: -1 and 4294967295 each give
    // 0xFFFFFFFF.
    auto argb = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n) & 0xFFFFFFFFu);
    return std::make_shared<Xaml::SolidColorBrush>(Xaml::Color::FromUInt32(argb));
}

namespace Detail {

std::string ViewManagerCore::Update(Xaml::FrameworkElement& view, const JSValue& props) const {
    // Null props count as an empty update; any other non-object is reported without touching the
    // view.
    if (!props.is_object()) return props.is_null() ? std::string() : "The props must be an object.";
    std::string errors;
    for (auto it = props.begin(); it != props.end(); ++it) {
        auto setter = setters.find(it.key());
        if (setter == setters.end()) continue;  // props of the host's own layout and style, not this manager's
        try {
            setter->second(view, it.value());
        } catch (const std::exception& e) {
            if (!errors.empty()) errors += "; ";
            errors += it.key() + ": " + e.what();
        } catch (...) {
            if (!errors.empty()) errors += "; ";
            errors += it.key() + ": Unknown error";
        }
    }
    return errors;
}

void ViewManagerCore::Command(Xaml::FrameworkElement& view, const std::string& command, const JSValue& args) const {
    auto it = commands.find(command);
    if (it == commands.end()) throw std::invalid_argument(name + " has no command " + command + ".");
    // A handler can count on an array: missing or other arguments reach it as an empty one.
    it->second(view, args.is_array() ? args : JSValue::array());
}

JSValue ViewManagerCore::Describe() const {
    JSValue props = JSValue::object();
    for (const auto& [n, t] : propTypes) props[n] = t;
    JSValue cmds = JSValue::object();
    // The number is the command's place in registration order, so reordering registrations changes
    // it.
    for (std::size_t i = 0; i < commandOrder.size(); ++i) cmds[commandOrder[i]] = i;
    return JSValue{{"props", props}, {"commands", cmds}, {"events", events}};
}

}  // namespace Detail

std::string EnumSerializer::Read(const JSValue& value) const {
    auto n = AsInt32(value);
    // The first member with the value wins; a number without a member comes back as decimal text.
    for (const auto& [name, v] : Members)
        if (v == n) return name;
    return std::to_string(n);
}

JSValue EnumSerializer::Write(std::string_view member) const {
    for (const auto& [name, v] : Members)
        if (name == member) return v;
    throw std::invalid_argument("'" + std::string(member) + "' is no member of " + TypeName + ".");
}

}  // namespace Velmo::Platform::React
