#pragma once
// The host context handed to module initializers: event emission, the property bag and the two dispatchers.
// A context is a handle; copies share one state. After a reload the old context is dead and its events are
// dropped, so a module that outlives its instance never reaches freed memory.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Dispatcher.h"
#include "platform/react/JSValue.h"

namespace Velmo::Platform::React {

struct ReactPropertyName {
    std::string Namespace;
    std::string Name;
    auto operator<=>(const ReactPropertyName&) const = default;
};

struct ReactPropertyBagHelper {
    static std::string GetNamespace(std::string_view ns) { return std::string(ns); }
    static ReactPropertyName GetName(const std::string& ns, std::string_view name) {
        return ReactPropertyName{ns, std::string(name)};
    }
};

// Thread-safe map of named values, shared by every context of one host (it survives reloads).
class ReactPropertyBag {
public:
    std::any Get(const ReactPropertyName& name) const;
    void Set(const ReactPropertyName& name, std::any value);
    void Remove(const ReactPropertyName& name);

private:
    mutable std::mutex mutex_;
    std::map<ReactPropertyName, std::any> values_;
};

using EventSink = std::function<void(const std::string& emitter, const std::string& name, const JSValue& args)>;

class ReactContext {
public:
    ReactContext() = default;
    ReactContext(EventSink sink, std::shared_ptr<ReactPropertyBag> properties, std::shared_ptr<Dispatcher> ui,
                 std::shared_ptr<Dispatcher> js);

    explicit operator bool() const { return state_ != nullptr; }
    bool IsAlive() const;
    void Invalidate() const;  // the instance was reloaded or closed; later events are dropped

    // Queues the event to the JavaScript thread; args is the array of the event's arguments.
    void EmitJSEvent(std::string_view emitter, std::string_view eventName, JSValue args) const;
    template <class... A>
    void EmitEvent(std::string_view emitter, std::string_view eventName, A&&... args) const {
        EmitJSEvent(emitter, eventName, JSValue::array({JSValue(std::forward<A>(args))...}));
    }

    ReactPropertyBag& Properties() const;
    Dispatcher& UIDispatcher() const;
    Dispatcher& JSDispatcher() const;

    bool operator==(const ReactContext& o) const { return state_ == o.state_; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

inline constexpr std::string_view DeviceEventEmitter = "RCTDeviceEventEmitter";

}  // namespace Velmo::Platform::React
