#pragma once
// Typed dependency properties: each property has a name, an owner type, a default value and the
// operations of its value type (comparison, the tree's JSON form, conversion from markup). An object's
// effective value is the first of: its visual-state value, its local value, its style's value, its default
// style's value, the property's default. Setting or clearing a layer that changes the effective value calls
// the object's OnPropertyChanged and then the change callbacks registered for that property.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json/Json.h"
#include "platform/xaml/Object.h"
#include "platform/xaml/Values.h"

namespace Velmo::Platform::Xaml {

class DependencyObject;

// The JSON form of an object held by a property (a brush, a style, a geometry): set up by the tree writer.
Json DescribeValueObject(const ObjectPtr& object);

template <class X>
constexpr std::string_view StaticTypeNameOf() {
    if constexpr (requires { X::StaticTypeName; }) {
        return X::StaticTypeName;
    } else {
        return "Object";
    }
}

// Conversion of a markup text to an object of a property's type (a colour text to a brush). Types that
// have no text form refuse it.
template <class X>
struct ObjectTextConverter {
    static std::shared_ptr<X> FromText(std::string_view text) {
        if constexpr (std::is_same_v<X, Object>) {
            return BoxString(std::string(text));
        } else {
            throw std::invalid_argument("'" + std::string(text) + "' cannot be converted to " +
                                        std::string(StaticTypeNameOf<X>()) + ".");
        }
    }
};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class X>
struct IsSharedPtr<std::shared_ptr<X>> : std::true_type {
    using Element = X;
};

template <class T>
struct ValueTraits {
    static bool Equals(const T& a, const T& b) { return a == b; }
    static Json ToJson(const T& v) {
        if constexpr (std::is_enum_v<T>) {
            return EnumName(v);
        } else if constexpr (IsSharedPtr<T>::value) {
            return v ? DescribeValueObject(v) : Json(nullptr);
        } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
            return v ? Json(*v) : Json(nullptr);
        } else if constexpr (std::is_same_v<T, Color> || std::is_same_v<T, Thickness> ||
                             std::is_same_v<T, CornerRadius>) {
            return v.ToString();
        } else if constexpr (std::is_same_v<T, FontFamily>) {
            return v.Source;
        } else {
            return Json(v);
        }
    }
    static T FromText(std::string_view text) {
        if constexpr (std::is_same_v<T, bool>) {
            if (Detail::AsciiEqualsIgnoreCase(text, "True")) return true;
            if (Detail::AsciiEqualsIgnoreCase(text, "False")) return false;
            throw std::invalid_argument("'" + std::string(text) + "' is not a boolean.");
        } else if constexpr (std::is_same_v<T, double>) {
            return ParseMarkupDouble(text);
        } else if constexpr (std::is_integral_v<T>) {
            auto v = Detail::ParseDecimal(text);
            if (!v) throw std::invalid_argument("'" + std::string(text) + "' is not an integer.");
            return static_cast<T>(*v);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return std::string(text);
        } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
            if (text == "{x:Null}") return std::nullopt;
            return ValueTraits<bool>::FromText(text);
        } else if constexpr (std::is_enum_v<T>) {
            auto v = EnumParseIgnoreCase<T>(text);
            if (!v)
                throw std::invalid_argument("'" + std::string(text) + "' is not a member of " +
                                            std::string(EnumNames<T>::TypeName) + ".");
            return *v;
        } else if constexpr (std::is_same_v<T, Color> || std::is_same_v<T, Thickness> ||
                             std::is_same_v<T, CornerRadius>) {
            return T::Parse(text);
        } else if constexpr (std::is_same_v<T, FontFamily>) {
            return FontFamily{std::string(text)};
        } else if constexpr (IsSharedPtr<T>::value) {
            return ObjectTextConverter<typename IsSharedPtr<T>::Element>::FromText(text);
        } else {
            throw std::invalid_argument("The value '" + std::string(text) + "' has no markup form here.");
        }
    }
    static T FromObject(const ObjectPtr& o) {
        if constexpr (IsSharedPtr<T>::value) {
            using X = typename IsSharedPtr<T>::Element;
            if (!o) return nullptr;
            if (auto typed = std::dynamic_pointer_cast<X>(o)) return typed;
            if (auto* text = UnboxString(o)) return FromText(*text);
            throw std::invalid_argument("A " + std::string(o->TypeName()) + " is not a " +
                                        std::string(StaticTypeNameOf<X>()) + ".");
        } else {
            if (!o) throw std::invalid_argument("The value is null.");
            if (auto* b = dynamic_cast<const Boxed<T>*>(o.get())) return b->Value();
            if (auto* text = UnboxString(o)) return FromText(*text);
            throw std::invalid_argument("A " + std::string(o->TypeName()) + " does not fit this property.");
        }
    }
};

class DependencyProperty {
public:
    struct Ops {
        bool (*equals)(const std::any&, const std::any&);
        Json (*toJson)(const std::any&);
        std::any (*fromText)(std::string_view);
        std::any (*fromObject)(const ObjectPtr&);
        bool holdsObject;  // values are objects (a brush, a geometry): each conversion makes a new one
    };
    // Structural properties hold elements (content, icon, flyout) and show as the tree's structure rather
    // than among the props.
    enum class Kind { Value, Structural };

    DependencyProperty(std::string name, std::string ownerType, std::any defaultValue, Ops ops, Kind kind,
                       bool attached);
    virtual ~DependencyProperty() = default;
    DependencyProperty(const DependencyProperty&) = delete;
    DependencyProperty& operator=(const DependencyProperty&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& OwnerType() const { return ownerType_; }
    // "Owner.Name" for attached properties, else the name: the key of the property in tree descriptions.
    std::string DisplayName() const { return attached_ ? ownerType_ + "." + name_ : name_; }
    bool IsAttached() const { return attached_; }
    bool IsStructural() const { return kind_ == Kind::Structural; }
    const std::any& DefaultValue() const { return default_; }
    const Ops& Operations() const { return ops_; }

    // The property of that name registered by the owner type (exactly that type).
    static const DependencyProperty* Find(std::string_view ownerType, std::string_view name);

private:
    std::string name_;
    std::string ownerType_;
    std::any default_;
    Ops ops_;
    Kind kind_;
    bool attached_;
};

template <class T>
class TypedProperty final : public DependencyProperty {
public:
    TypedProperty(std::string name, std::string ownerType, T defaultValue, Kind kind = Kind::Value,
                  bool attached = false)
        : DependencyProperty(std::move(name), std::move(ownerType), std::any(std::move(defaultValue)), MakeOps(), kind,
                             attached) {}

private:
    static Ops MakeOps() {
        return Ops{
            [](const std::any& a, const std::any& b) {
                return ValueTraits<T>::Equals(std::any_cast<const T&>(a), std::any_cast<const T&>(b));
            },
            [](const std::any& a) { return ValueTraits<T>::ToJson(std::any_cast<const T&>(a)); },
            [](std::string_view text) { return std::any(ValueTraits<T>::FromText(text)); },
            [](const ObjectPtr& o) { return std::any(ValueTraits<T>::FromObject(o)); },
            IsSharedPtr<T>::value,
        };
    }
};

template <class T>
using AttachedProperty = TypedProperty<T>;

struct DependencyPropertyChangedEventArgs {
    const DependencyProperty& Property;
    const std::any& OldValue;
    const std::any& NewValue;
};

class DependencyObject : public Object {
public:
    enum class Layer { VisualState = 0, Local = 1, Style = 2, DefaultStyle = 3 };
    using PropertyChangedCallback = std::function<void(DependencyObject& sender, const DependencyProperty& dp)>;

    template <class T>
    T GetValue(const TypedProperty<T>& dp) const {
        return std::any_cast<T>(GetEffectiveValue(dp));
    }
    template <class T>
    void SetValue(const TypedProperty<T>& dp, T value) {
        SetLayerValue(dp, Layer::Local, std::any(std::move(value)));
    }
    void ClearValue(const DependencyProperty& dp) { ClearLayerValue(dp, Layer::Local); }
    bool HasLocalValue(const DependencyProperty& dp) const;

    const std::any& GetEffectiveValue(const DependencyProperty& dp) const;
    void SetLayerValue(const DependencyProperty& dp, Layer layer, std::any value);
    void ClearLayerValue(const DependencyProperty& dp, Layer layer);

    std::int64_t RegisterPropertyChangedCallback(const DependencyProperty& dp, PropertyChangedCallback callback);
    void UnregisterPropertyChangedCallback(const DependencyProperty& dp, std::int64_t token);

    // Properties with a local or visual-state value, in the order they were first set, with the value that
    // shows (a visual-state value over the local one).
    std::vector<std::pair<const DependencyProperty*, std::any>> SetValues() const;

protected:
    virtual void OnPropertyChanged(const DependencyPropertyChangedEventArgs&) {}

private:
    struct Entry {
        const DependencyProperty* dp;
        std::any layers[4];
    };
    struct Callback {
        const DependencyProperty* dp;
        std::int64_t token;
        PropertyChangedCallback fn;
    };
    Entry* FindEntry(const DependencyProperty& dp);
    const Entry* FindEntry(const DependencyProperty& dp) const;
    void Changed(const DependencyProperty& dp, const std::any& oldValue);

    std::vector<Entry> entries_;
    std::vector<Callback> callbacks_;
    std::int64_t nextToken_ = 1;
};

}  // namespace Velmo::Platform::Xaml
