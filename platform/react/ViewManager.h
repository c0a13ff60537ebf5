#pragma once
// Native view managers as the host sees them, and the typed registration every manager uses.
//
// A manager class M over a control type C declares
//   std::shared_ptr<C> CreateView();
//   static void Register(ViewManagerBuilder<M, C>& b);
// and lists its JavaScript name, property setters, events, commands and child operations there. A
// setter's value type decides how the host converts the JavaScript value and the type the JavaScript side
// sees: text (std::string; std::optional<std::string> tells null apart), boolean, double, 32-bit integer,
// optional boolean, brush (the processed colour number 0xAARRGGBB, negatives taken modulo 2^32; null is no
// brush), object (JSValueObject), array (JSValueArray) or any value (JSValue). A null value (a removed
// property) hands the setter its type's default. Properties apply in order; a failing setter does not
// stop the rest, and the update's error is "<prop>: <message>" for each failure, joined by "; ".
//
// Events are fields of the manager (ViewEvent) that the host connects when it registers the manager. A
// direct event is exported as "top" + field with the registration name "on" + field; a bubbling one with
// the phased names "on" + field and "on" + field + "Capture"; an event may also name itself and its
// callback explicitly.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/react/JSValueReader.h"
#include "platform/react/ReactPackage.h"
#include "platform/xaml/FrameworkElement.h"

namespace Velmo::Platform::React {

namespace Xaml = ::Velmo::Platform::Xaml;

// Delivers a view's event to the JavaScript component of that view.
using ViewEventSink = std::function<void(Xaml::FrameworkElement& view, const std::string& eventName, JSValue payload)>;

namespace Detail {
inline JSValue PayloadValue(const JSValue& v) { return v; }
inline JSValue PayloadValue(const std::string& v) { return v; }
inline JSValue PayloadValue(bool v) { return v; }
inline JSValue PayloadValue(double v) { return v; }
inline JSValue PayloadValue(std::int32_t v) { return v; }
inline JSValue PayloadValue(const std::optional<bool>& v) { return v ? JSValue(*v) : JSValue(nullptr); }
}  // namespace Detail

template <class Control, class Payload>
class ViewEvent {
public:
    // Raises the event for the view; before the host connected the field it does nothing.
    void operator()(Control& view, const Payload& payload) const {
        if (sink_ && *sink_) (*sink_)(view, name_, Detail::PayloadValue(payload));
    }
    explicit operator bool() const { return sink_ && *sink_; }

    void Connect(std::string eventName, std::shared_ptr<ViewEventSink> sink) {
        name_ = std::move(eventName);
        sink_ = std::move(sink);
    }

private:
    std::string name_;
    std::shared_ptr<ViewEventSink> sink_;
};

class IViewManager {
public:
    virtual ~IViewManager() = default;
    virtual const std::string& Name() const = 0;
    virtual std::shared_ptr<Xaml::FrameworkElement> CreateView() = 0;
    virtual std::string UpdateProperties(Xaml::FrameworkElement& view, const JSValue& props) = 0;
    // Throws std::invalid_argument for an unknown command.
    virtual void DispatchCommand(Xaml::FrameworkElement& view, const std::string& command, const JSValue& args) = 0;
    virtual bool HoldsChildren() const = 0;
    virtual void AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t index) = 0;
    virtual void RemoveAllChildren(Xaml::FrameworkElement& parent) = 0;
    virtual void RemoveChildAt(Xaml::FrameworkElement& parent, std::int64_t index) = 0;
    virtual void ReplaceChild(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& oldChild,
                              const Xaml::UIElementPtr& newChild) = 0;
    virtual void OnDropViewInstance(Xaml::FrameworkElement& view) = 0;
    virtual void SetEventSink(ViewEventSink sink) = 0;
    // {"props":{name:type},"commands":{name:index},"events":{exported name:registration}}
    virtual JSValue Describe() const = 0;
};

// Reading a property value for a setter's value type.
template <class T>
struct PropReader;
template <>
struct PropReader<std::string> {
    static constexpr const char* Type = "string";
    static std::string Read(const JSValue& v) { return v.is_null() ? std::string() : AsString(v); }
};
template <>
struct PropReader<std::optional<std::string>> {
    static constexpr const char* Type = "string";
    static std::optional<std::string> Read(const JSValue& v) {
        return v.is_null() ? std::nullopt : std::optional<std::string>(AsString(v));
    }
};
template <>
struct PropReader<bool> {
    static constexpr const char* Type = "boolean";
    static bool Read(const JSValue& v) { return AsBoolean(v); }
};
template <>
struct PropReader<double> {
    static constexpr const char* Type = "number";
    static double Read(const JSValue& v) { return AsDouble(v); }
};
template <>
struct PropReader<std::int32_t> {
    static constexpr const char* Type = "number";
    static std::int32_t Read(const JSValue& v);
};
template <>
struct PropReader<std::optional<bool>> {
    static constexpr const char* Type = "boolean";
    static std::optional<bool> Read(const JSValue& v) {
        return v.is_null() ? std::nullopt : std::optional<bool>(AsBoolean(v));
    }
};
template <>
struct PropReader<Xaml::BrushPtr> {
    static constexpr const char* Type = "Color";
    static Xaml::BrushPtr Read(const JSValue& v);
};
template <>
struct PropReader<JSValueObject> {
    static constexpr const char* Type = "Map";
    static JSValueObject Read(const JSValue& v) { return JSValueObject(v); }
};
template <>
struct PropReader<JSValueArray> {
    static constexpr const char* Type = "array";
    static JSValueArray Read(const JSValue& v) { return JSValueArray(v); }
};
template <>
struct PropReader<JSValue> {
    static constexpr const char* Type = "any";
    static JSValue Read(const JSValue& v) { return v; }
};

// The host's conversion of a processed colour number to a brush (null: no brush).
Xaml::BrushPtr BrushFromColorValue(const JSValue& value);

namespace Detail {
// What every typed manager shares: property, command and event tables, applied in order.
class ViewManagerCore {
public:
    using Setter = std::function<void(Xaml::FrameworkElement&, const JSValue&)>;
    std::string name;
    std::vector<std::pair<std::string, std::string>> propTypes;  // in registration order
    std::map<std::string, Setter, std::less<>> setters;
    std::vector<std::string> commandOrder;
    std::map<std::string, std::function<void(Xaml::FrameworkElement&, const JSValue&)>, std::less<>> commands;
    JSValue events = JSValue::object();
    std::shared_ptr<ViewEventSink> sink = std::make_shared<ViewEventSink>();

    std::string Update(Xaml::FrameworkElement& view, const JSValue& props) const;
    void Command(Xaml::FrameworkElement& view, const std::string& command, const JSValue& args) const;
    JSValue Describe() const;
};
}  // namespace Detail

template <class M, class Control>
class ViewManagerBuilder {
public:
    ViewManagerBuilder(M& manager, Detail::ViewManagerCore& core) : m_(manager), core_(core) {}

    void Name(std::string jsName) { core_.name = std::move(jsName); }

    // The setter may be a member of a base of M (setters several managers share).
    template <class B, class V>
    requires std::is_base_of_v<B, M>
    void Property(std::string name, void (B::*setter)(Control&, V)) {
        using T = std::remove_cvref_t<V>;
        core_.propTypes.emplace_back(name, PropReader<T>::Type);
        core_.setters[std::move(name)] = [m = &m_, setter](Xaml::FrameworkElement& view, const JSValue& value) {
            (m->*setter)(Cast(view), PropReader<T>::Read(value));
        };
    }

    template <class P>
    void DirectEvent(std::string field, ViewEvent<Control, P> M::*event) {
        std::string exported = "top" + field;
        core_.events[exported] = JSValue{{"registrationName", "on" + field}};
        (m_.*event).Connect(exported, core_.sink);
    }
    // An event that names itself and its callback.
    template <class P>
    void DirectEvent(ViewEvent<Control, P> M::*event, std::string eventName, std::string callbackName) {
        core_.events[eventName] = JSValue{{"registrationName", std::move(callbackName)}};
        (m_.*event).Connect(std::move(eventName), core_.sink);
    }
    template <class P>
    void BubblingEvent(std::string field, ViewEvent<Control, P> M::*event) {
        std::string exported = "top" + field;
        core_.events[exported] =
            JSValue{{"phasedRegistrationNames", {{"bubbled", "on" + field}, {"captured", "on" + field + "Capture"}}}};
        (m_.*event).Connect(exported, core_.sink);
    }

    void Command(std::string name, void (M::*command)(Control&, const JSValue& args)) {
        core_.commandOrder.push_back(name);
        core_.commands[std::move(name)] = [m = &m_, command](Xaml::FrameworkElement& view, const JSValue& args) {
            (m->*command)(Cast(view), args);
        };
    }

    using AddFn = void (M::*)(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t index);
    using RemoveAllFn = void (M::*)(Xaml::FrameworkElement& parent);
    using RemoveAtFn = void (M::*)(Xaml::FrameworkElement& parent, std::int64_t index);
    using ReplaceFn = void (M::*)(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& oldChild,
                                  const Xaml::UIElementPtr& newChild);
    void Children(AddFn add, RemoveAllFn removeAll, RemoveAtFn removeAt, ReplaceFn replace) {
        add_ = add;
        removeAll_ = removeAll;
        removeAt_ = removeAt;
        replace_ = replace;
    }
    // Called when the host drops a view (per-view state of the manager goes with it).
    void OnDrop(void (M::*drop)(Control&)) { drop_ = drop; }

    static Control& Cast(Xaml::FrameworkElement& view) {
        auto* c = dynamic_cast<Control*>(&view);
        if (!c) throw std::invalid_argument("The view is not a " + std::string(view.TypeName()) + " of this manager.");
        return *c;
    }

    AddFn add_ = nullptr;
    RemoveAllFn removeAll_ = nullptr;
    RemoveAtFn removeAt_ = nullptr;
    ReplaceFn replace_ = nullptr;
    void (M::*drop_)(Control&) = nullptr;

private:
    M& m_;
    Detail::ViewManagerCore& core_;
};

template <class M, class Control>
class TypedViewManager final : public IViewManager {
public:
    TypedViewManager() : builder_(*manager_, core_) { M::Register(builder_); }

    const std::string& Name() const override { return core_.name; }
    std::shared_ptr<Xaml::FrameworkElement> CreateView() override { return manager_->CreateView(); }
    std::string UpdateProperties(Xaml::FrameworkElement& view, const JSValue& props) override {
        return core_.Update(view, props);
    }
    void DispatchCommand(Xaml::FrameworkElement& view, const std::string& command, const JSValue& args) override {
        core_.Command(view, command, args);
    }
    bool HoldsChildren() const override { return builder_.add_ != nullptr; }
    void AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t index) override {
        if (builder_.add_) ((*manager_).*builder_.add_)(parent, child, index);
    }
    void RemoveAllChildren(Xaml::FrameworkElement& parent) override {
        if (builder_.removeAll_) ((*manager_).*builder_.removeAll_)(parent);
    }
    void RemoveChildAt(Xaml::FrameworkElement& parent, std::int64_t index) override {
        if (builder_.removeAt_) ((*manager_).*builder_.removeAt_)(parent, index);
    }
    void ReplaceChild(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& oldChild,
                      const Xaml::UIElementPtr& newChild) override {
        if (builder_.replace_) ((*manager_).*builder_.replace_)(parent, oldChild, newChild);
    }
    void OnDropViewInstance(Xaml::FrameworkElement& view) override {
        if (auto* c = dynamic_cast<Control*>(&view); c && builder_.drop_) ((*manager_).*builder_.drop_)(*c);
    }
    void SetEventSink(ViewEventSink sink) override { *core_.sink = std::move(sink); }
    JSValue Describe() const override { return core_.Describe(); }

    M& Manager() { return *manager_; }

private:
    std::shared_ptr<M> manager_ = std::make_shared<M>();
    Detail::ViewManagerCore core_;
    ViewManagerBuilder<M, Control> builder_;
};

// Registers manager M over control C under a registration name.
template <class M, class Control>
void AddViewManager(IReactPackageBuilder& package, std::string registrationName) {
    package.AddViewManager(std::move(registrationName),
                           [] { return std::make_shared<TypedViewManager<M, Control>>(); });
}

// An enumeration exchanged with the JavaScript as its members' integer values.
struct EnumSerializer {
    std::string TypeName;
    std::vector<std::pair<std::string, std::int32_t>> Members;
    // The member a JavaScript value names (its integer value), or its number when no member has it.
    std::string Read(const JSValue& value) const;
    JSValue Write(std::string_view member) const;  // throws std::invalid_argument for an unknown member
};

}  // namespace Velmo::Platform::React
