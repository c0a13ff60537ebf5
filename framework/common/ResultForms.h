#pragma once
// How a module row turns its operation's answer into the JavaScript's value. Each form is a function
// object from the answer to a JSValue:
//   AsValue     a boolean, an integer or a JSON value as it is; an enumeration as its integer value
//   AsText      a text; an absent text is ""
//   AsJsonText  a record with ToJson(), or a map of name to such records in its order, as one compact JSON
//               text (the JavaScript parses it)
//   AsArray     a JSON array as it is; none is the empty array
//   AsObject(Member("name", &Record::Field), ...)
//               an object built member by member under the module's own names; an absent text is ""
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/json/Json.h"
#include "platform/react/JSValue.h"

namespace QX::AppFramework::Common {

namespace Forms {

namespace React = ::Velmo::Platform::React;

// A JSON value the answer holds: the value itself, or the Value member of a wrapper of one.
template <class T>
const React::JSValue& JsonOf(const T& v) {
    if constexpr (requires { v.Value; })
        return v.Value;
    else
        return v;
}

struct Value {
    template <class T>
    React::JSValue operator()(const T& v) const {
        if constexpr (std::is_enum_v<T>)
            return static_cast<std::underlying_type_t<T>>(v);
        else
            return React::ToJSValue(v);
    }
};

struct Text {
    React::JSValue operator()(const std::optional<std::string>& v) const { return v.value_or(std::string()); }
    React::JSValue operator()(const std::string& v) const { return v; }
};

struct JsonText {
    template <class T>
    React::JSValue operator()(const T& v) const {
        return ::Velmo::Platform::DumpJs(ToJson(v));
    }

private:
    template <class T>
    static React::JSValue ToJson(const T& v) {
        if constexpr (requires { v.ToJson(); }) {
            return v.ToJson();
        } else {
            React::JSValue object = React::JSValue::object();
            for (const auto& [name, record] : v) object[name] = record.ToJson();
            return object;
        }
    }
};

struct Array {
    template <class T>
    React::JSValue operator()(const T& v) const {
        const React::JSValue& array = JsonOf(v);
        return array.is_null() ? React::JSValue::array() : array;
    }
};

template <class R, class V>
struct Member {
    std::string_view Name;
    V R::*Field;
};

template <class R, class... V>
struct Object {
    std::tuple<Member<R, V>...> Members;

    React::JSValue operator()(const R& record) const {
        React::JSValue object = React::JSValue::object();
        std::apply([&](const auto&... m) { (Write(object, m.Name, record.*(m.Field)), ...); }, Members);
        return object;
    }

private:
    template <class F>
    static void Write(React::JSValue& object, std::string_view name, const F& value) {
        if constexpr (std::is_same_v<F, std::optional<std::string>>)
            object[std::string(name)] = Text{}(value);
        else
            object[std::string(name)] = Value{}(value);
    }
};

}  // namespace Forms

inline constexpr Forms::Value AsValue{};
inline constexpr Forms::Text AsText{};
inline constexpr Forms::JsonText AsJsonText{};
inline constexpr Forms::Array AsArray{};

template <class R, class V>
constexpr Forms::Member<R, V> Member(std::string_view name, V R::*field) {
    return {name, field};
}
template <class R, class... V>
constexpr Forms::Object<R, V...> AsObject(Forms::Member<R, V>... members) {
    return {{members...}};
}

}  // namespace QX::AppFramework::Common
