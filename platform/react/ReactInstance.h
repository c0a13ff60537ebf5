#pragma once
// A JavaScript instance: asks every package provider in list order for its modules, builds each module
// (factory, then initializers, then constants) and routes calls to them on the JavaScript thread.
// Reload makes a new context and new module objects; the old context is invalidated.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Dispatcher.h"
#include "platform/react/ReactPackage.h"

namespace Velmo::Platform::React {

struct ReactInstanceSettings {
    std::string JavaScriptBundleFile = "index.windows";
    bool UseWebDebugger = false;
    bool UseFastRefresh = false;
    bool UseDeveloperSupport = false;
    std::shared_ptr<ReactPropertyBag> Properties = std::make_shared<ReactPropertyBag>();
    std::shared_ptr<Dispatcher> UIDispatcher;  // made by the instance when not given
};

struct MethodDescription {
    std::string name;
    MethodKind kind;
};

class UIManager;

struct ModuleDescription {
    std::string name;
    std::vector<MethodDescription> methods;
};

class ReactInstance {
public:
    using ResultHandler = std::function<void(JSValue)>;
    using ErrorHandler = std::function<void(std::string)>;

    ReactInstance(ReactInstanceSettings settings, std::vector<std::shared_ptr<IReactPackageProvider>> providers,
                  EventSink events);
    ~ReactInstance();
    ReactInstance(const ReactInstance&) = delete;
    ReactInstance& operator=(const ReactInstance&) = delete;

    void Load();    // builds the modules; blocks until done
    void Reload();  // new context, new module objects

    // Invokes a method on the JavaScript thread. Exactly one of the handlers is called, once: onResult with the
    // resolved value (null for none), or onError with the rejection message or a routing error's text.
    void Call(const std::string& module, const std::string& method, JSValue args, ResultHandler onResult,
              ErrorHandler onError);
    std::optional<JSValue> Constants(const std::string& module) const;
    std::vector<ModuleDescription> Modules() const;

    // A "ui" request of the bridge: runs on the UI dispatcher, then lets the view events it raised reach the
    // JavaScript thread first; throws for an error answer.
    JSValue HandleViewRequest(const JSValue& request);
    // The view managers in registration order, and the registered value serializers (reader, then writer).
    JSValue ViewManagers() const;
    JSValue ValueSerializers() const;
    std::shared_ptr<UIManager> UI() const;

    ReactContext Context() const;
    const ReactInstanceSettings& Settings() const { return settings_; }
    Dispatcher& JSDispatcher() const { return *js_; }

    struct Module;  // internal

private:
    struct Generation;
    std::shared_ptr<Generation> Current() const;
    std::shared_ptr<Generation> Build();
    void DropViews(const std::shared_ptr<Generation>& gen);

    ReactInstanceSettings settings_;
    std::vector<std::shared_ptr<IReactPackageProvider>> providers_;
    EventSink events_;
    std::shared_ptr<Dispatcher> js_;
    mutable std::mutex mutex_;
    std::shared_ptr<Generation> current_;
};

}  // namespace Velmo::Platform::React
