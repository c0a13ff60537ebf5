/*
 * Builds the native modules and view managers from the package providers and routes calls, view
 * requests and queries to them. What one Load builds forms a Generation, which is swapped in whole
 * under mutex_; readers take a shared pointer to it and then work without the lock. Calls run on
 * the JavaScript dispatcher and view requests on the UI dispatcher, and both keep their generation
 * alive until they finish. A replaced generation has its context invalidated first and its views
 * dropped afterwards.
 */
#include "platform/react/ReactInstance.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <set>

#include "platform/core/DiagnosticConsole.h"
#include "platform/core/Text.h"
#include "platform/react/UIManager.h"

namespace Velmo::Platform::React {

// One built module. The order list holds method names of all three kinds in registration order,
// and each name has its function in exactly one of the three maps.
struct ReactInstance::Module {
    std::string name;
    std::shared_ptr<void> object;
    std::vector<Initializer> initializers;
    std::vector<ConstantProvider> constantProviders;
    std::vector<MethodDescription> order;
    std::map<std::string, PromiseMethod> promises;
    std::map<std::string, FireAndForgetMethod> fireAndForget;
    std::map<std::string, SyncMethod> sync;
    JSValue constants = JSValue::object();
};

// All that one Build produced. It is shared, so a call queued before a reload still finds its own
// modules after current_ has moved on.
struct ReactInstance::Generation {
    ReactContext context;
    std::vector<std::shared_ptr<Module>> modules;
    std::map<std::string, std::shared_ptr<Module>> byName;
    std::shared_ptr<UIManager> ui;
    JSValue serializers = JSValue::array();
};

namespace {

class ModuleBuilderImpl final : public IReactModuleBuilder {
public:
    explicit ModuleBuilderImpl(ReactInstance::Module& m) : m_(m) {}
    void AddInitializer(Initializer init) override { m_.initializers.push_back(std::move(init)); }
    void AddConstantProvider(ConstantProvider p) override { m_.constantProviders.push_back(std::move(p)); }
    void AddPromiseMethod(std::string name, PromiseMethod method) override {
        // Claim copies the name into the order list, so it must run before the name is moved into
        // the map.
        if (Claim(name, MethodKind::Promise)) m_.promises.emplace(std::move(name), std::move(method));
    }
    void AddFireAndForgetMethod(std::string name, FireAndForgetMethod method) override {
        if (Claim(name, MethodKind::FireAndForget)) m_.fireAndForget.emplace(std::move(name), std::move(method));
    }
    void AddSyncMethod(std::string name, SyncMethod method) override {
        if (Claim(name, MethodKind::Sync)) m_.sync.emplace(std::move(name), std::move(method));
    }

private:
    // The check spans all kinds: after a promise method "x", a sync method "x" is refused as well,
    // so Call's lookup order cannot matter.
    bool Claim(const std::string& name, MethodKind kind) {
        for (const auto& d : m_.order)
            if (d.name == name) return false;  // a method name registered twice keeps the first
        m_.order.push_back({name, kind});
        return true;
    }
    ReactInstance::Module& m_;
};

struct PackageBuilderImpl final : IReactPackageBuilder {
    struct ViewManagerRow {
        std::string registrationName;
        std::string provider;
        ReactViewManagerProvider make;
    };
    std::vector<std::pair<std::string, ReactModuleProvider>> modules;
    std::set<std::string> names;
    std::vector<ViewManagerRow> viewManagers;
    std::set<std::string> viewManagerNames;
    JSValue serializers = JSValue::array();
    // Build sets this before each CreatePackage, so every view manager row records which provider
    // registered it.
    std::string currentProvider;

    void AddModule(std::string name, ReactModuleProvider provider) override {
        // The first registration of a module name keeps it; later ones are ignored.
        if (!names.insert(name).second) return;
        modules.emplace_back(std::move(name), std::move(provider));
    }
    void AddViewManager(std::string registrationName, ReactViewManagerProvider provider) override {
        // The same rule for view managers' registration names.
        if (!provider || !viewManagerNames.insert(registrationName).second) return;
        viewManagers.push_back({std::move(registrationName), currentProvider, std::move(provider)});
    }
    void AddEnumSerializer(const EnumSerializer& serializer) override {
        JSValue members = JSValue::object();
        for (const auto& [name, value] : serializer.Members) members[name] = value;
        // Each enumeration adds two rows with the same members, the reader first and the writer
        // second.
        for (const char* kind : {"reader", "writer"})
            serializers.push_back({{"type", serializer.TypeName}, {"kind", kind}, {"members", members}});
    }
};

}  // namespace

ReactInstance::ReactInstance(ReactInstanceSettings settings,
                             std::vector<std::shared_ptr<IReactPackageProvider>> providers, EventSink events)
    : settings_(std::move(settings)),
      providers_(std::move(providers)),
      events_(std::move(events)),
      js_(std::make_shared<Dispatcher>("JS")) {
    // Both defaults must be in place before Build, because the context dereferences these pointers
    // without a check.
    if (!settings_.UIDispatcher) settings_.UIDispatcher = std::make_shared<Dispatcher>("UI");
    if (!settings_.Properties) settings_.Properties = std::make_shared<ReactPropertyBag>();
}

ReactInstance::~ReactInstance() {
    if (auto g = Current()) {
        // Events stop first, so dropping the views cannot send any more of them to the sink.
        g->context.Invalidate();
        DropViews(g);
    }
}

std::shared_ptr<ReactInstance::Generation> ReactInstance::Current() const {
    // Only the pointer copy is locked. The caller's copy stays valid even if Load replaces
    // current_ a moment later.
    std::lock_guard lock(mutex_);
    return current_;
}

// Collects the registrations of all providers first, then makes the modules one at a time. Nothing
// is published here: Load installs the result once it is complete.
std::shared_ptr<ReactInstance::Generation> ReactInstance::Build() {
    auto gen = std::make_shared<Generation>();
    gen->context = ReactContext(events_, settings_.Properties, settings_.UIDispatcher, js_);
    PackageBuilderImpl package;
    for (const auto& provider : providers_) {
        package.currentProvider = provider->ClassName();
        provider->CreatePackage(package);
    }
    for (auto& [name, provider] : package.modules) {
        auto m = std::make_shared<Module>();
        m->name = name;
        ModuleBuilderImpl builder(*m);
        m->object = provider(builder);
        // The factory has only recorded the initializers, so they run after it returns and may
        // rely on a finished module object. Constants come last and can reflect what the
        // initializers did.
        for (const auto& init : m->initializers) init(gen->context);
        ConstantWriter writer;
        for (const auto& cp : m->constantProviders) cp(writer);
        m->constants = writer.Object();
        // The name index and the ordered list point to the same module; the index entry comes
        // first because the next line moves the pointer away.
        gen->byName.emplace(name, m);
        gen->modules.push_back(std::move(m));
    }
    // Each instance makes new view managers.
    std::vector<UIManager::Registration> managers;
    // A factory may return null, and that registration is then left out.
    for (auto& row : package.viewManagers)
        if (auto manager = row.make()) managers.push_back({row.registrationName, row.provider, std::move(manager)});
    gen->ui = UIManager::Create(std::move(managers), gen->context);
    gen->serializers = std::move(package.serializers);
    return gen;
}

void ReactInstance::DropViews(const std::shared_ptr<Generation>& gen) {
    // A generation's views are dropped on the UI thread, where they live.
    if (!gen || !gen->ui || !settings_.UIDispatcher) return;
    auto ui = gen->ui;
    try {
        // Waits until the views are gone. A standard exception is logged and goes no further,
        // since the destructor also comes through here.
        settings_.UIDispatcher->RunSync([ui] { ui->DropAll(); });
    } catch (const std::exception& e) {
        DiagnosticConsole::WriteLine(std::string("velmo: dropping the views failed: ") + e.what());
    }
}

void ReactInstance::Load() {
    // Modules are built on the JavaScript thread, as the host does.
    std::shared_ptr<Generation> gen;
    // Capturing by reference works because RunSync returns only after the task has run.
    js_->RunSync([&] { gen = Build(); });
    std::shared_ptr<Generation> old;
    {
        std::lock_guard lock(mutex_);
        // Only the swap is locked. The old generation is taken down after the lock is released,
        // because that waits for the UI thread, which may itself need Current.
        old = std::exchange(current_, gen);
    }
    if (old) {
        old->context.Invalidate();
        DropViews(old);
    }
}

void ReactInstance::Reload() {
    // Load would invalidate the old context only after the new modules exist. Doing it here
    // silences the old modules before the build begins.
    if (auto g = Current()) g->context.Invalidate();
    Load();
}

JSValue ReactInstance::HandleViewRequest(const JSValue& request) {
    auto gen = Current();
    if (!gen || !gen->ui) throw std::runtime_error("The JavaScript instance is not loaded.");
    // The failure crosses back as its message: the exception object stays on the UI thread.
    struct Outcome {
        JSValue result;
        std::optional<std::string> error;
        bool raisedEvents = false;
        std::atomic<bool> done{false};
        std::mutex mutex;
        std::condition_variable cv;
    };
    // Shared with the posted task, so the mutex and condition variable still exist while the UI
    // thread is notifying, even if this method has already returned.
    auto outcome = std::make_shared<Outcome>();
    // The request is captured by reference, which holds because this method does not return before
    // the work is done, unless the task was never queued.
    auto work = [gen, outcome, &request] {
        // Comparing the counter before and after tells whether the extra trip to the JavaScript
        // thread is needed.
        auto before = gen->ui->EventsRaised();
        try {
            outcome->result = gen->ui->Handle(request);
        } catch (const std::exception& e) {
            outcome->error = e.what();
        } catch (...) {
            outcome->error = "Unknown error";
        }
        outcome->raisedEvents = gen->ui->EventsRaised() != before;
    };
    auto& ui = *settings_.UIDispatcher;
    // On the UI thread the work runs directly: posting it and then waiting would block the very
    // thread that has to run it.
    if (ui.HasThreadAccess()) {
        work();
    } else {
        bool queued = ui.TryPost([work, outcome] {
            work();
            // Setting the flag under the mutex closes the gap between the waiter's test and its
            // sleep, where a notification would be lost.
            std::lock_guard lock(outcome->mutex);
            outcome->done.store(true, std::memory_order_release);
            outcome->cv.notify_one();
        });
        if (!queued) throw std::runtime_error("The UI thread has shut down.");
        // Requests come in bursts and take microseconds: look for the answer a little before sleeping.
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (!outcome->done.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {}
        std::unique_lock lock(outcome->mutex);
        outcome->cv.wait(lock, [&] { return outcome->done.load(std::memory_order_acquire); });
    }
    // Events the request raised are queued to the JavaScript thread: they go out before the answer.
    if (outcome->raisedEvents) js_->RunSync([] {});
    if (outcome->error) throw std::runtime_error(*outcome->error);
    return std::move(outcome->result);
}

JSValue ReactInstance::ViewManagers() const {
    auto gen = Current();
    // Before the first Load this gives an empty array, whereas HandleViewRequest throws.
    return gen && gen->ui ? gen->ui->Describe() : JSValue::array();
}

JSValue ReactInstance::ValueSerializers() const {
    auto gen = Current();
    return gen ? gen->serializers : JSValue::array();
}

std::shared_ptr<UIManager> ReactInstance::UI() const {
    auto gen = Current();
    return gen ? gen->ui : nullptr;
}

ReactContext ReactInstance::Context() const {
    auto g = Current();
    // Without a generation the result is an empty context: it tests false and drops events.
    return g ? g->context : ReactContext{};
}

void ReactInstance::Call(const std::string& module, const std::string& method, JSValue args, ResultHandler answer,
                         ErrorHandler fail) {
    // An answer reaches the JavaScript through its thread's queue, as the module's events do, so an event raised
    // before a promise settles is delivered before the answer, whichever thread settles it. When the queue has
    // stopped the answer is delivered at once, so no call is left unanswered.
    auto viaJs = [js = js_](std::function<void()> deliver) {
        // TryPost gets a copy, so the function can still be called here when the queue refuses it.
        // The dispatcher is held by shared pointer because a promise may settle after the instance
        // is gone.
        if (!js->TryPost(deliver)) deliver();
    };
    ResultHandler onResult = [viaJs, answer = std::move(answer)](JSValue v) {
        viaJs([answer, v = std::move(v)]() mutable { answer(std::move(v)); });
    };
    ErrorHandler onError = [viaJs, fail = std::move(fail)](std::string e) {
        viaJs([fail, e = std::move(e)]() mutable { fail(std::move(e)); });
    };
    // The generation is chosen when the call is made, not when it runs: a call queued before a
    // reload still goes to the old module objects.
    auto gen = Current();
    js_->Post([gen, module, method, args = std::move(args), onResult = std::move(onResult),
               onError = std::move(onError)]() mutable {
        if (!gen) return onError("The JavaScript instance is not loaded.");
        auto it = gen->byName.find(module);
        if (it == gen->byName.end()) return onError("Unknown module: " + module);
        Module& m = *it->second;
        if (!args.is_array()) return onError("The arguments must be an array.");
        MethodArgs margs(args);
        if (auto p = m.promises.find(method); p != m.promises.end()) {
            // The method receives a copy of the promise. If it neither settles nor keeps it, the
            // last reference goes when this task ends and the state's destructor rejects the call.
            auto state = std::make_shared<Detail::PromiseState>([onResult](JSValue v) { onResult(std::move(v)); },
                                                                [onError](const ReactError& e) { onError(e.Message); });
            ReactPromise<JSValue> promise(state);
            try {
                p->second(margs, promise);
            } catch (const std::exception& e) {
                // Has no effect if the method settled its promise before throwing; the first
                // answer stands.
                promise.Reject(ReactError{e.what(), std::current_exception()});
            } catch (...) {
                promise.Reject(ReactError{"Unknown error", std::current_exception()});
            }
            return;
        }
        if (auto f = m.fireAndForget.find(method); f != m.fireAndForget.end()) {
            // The answer is queued before the method starts, so a failure can only be logged, and
            // events the method raises come after the answer.
            onResult(nullptr);
            try {
                f->second(margs);
            } catch (const std::exception& e) {
                ::Velmo::Platform::DiagnosticConsole::WriteLine(
                    fmt::format("velmo: {}.{} failed: {}", module, method, e.what()));
            } catch (...) {
                ::Velmo::Platform::DiagnosticConsole::WriteLine(fmt::format("velmo: {}.{} failed", module, method));
            }
            return;
        }
        if (auto s = m.sync.find(method); s != m.sync.end()) {
            JSValue result;
            try {
                result = s->second(margs);
            } catch (const std::exception& e) {
                return onError(e.what());
            } catch (...) {
                return onError("Unknown error");
            }
            // Outside the try block, so that only the method's own exceptions become an error
            // answer.
            return onResult(std::move(result));
        }
        onError("Unknown method: " + module + "." + method);
    });
}

std::optional<JSValue> ReactInstance::Constants(const std::string& module) const {
    auto gen = Current();
    if (!gen) return std::nullopt;
    auto it = gen->byName.find(module);
    if (it == gen->byName.end()) return std::nullopt;
    // A copy of what the providers wrote during Build; they are not run again. A module without
    // constants gives an empty object, an unknown one nullopt.
    return it->second->constants;
}

std::vector<ModuleDescription> ReactInstance::Modules() const {
    std::vector<ModuleDescription> out;
    if (auto gen = Current())
        for (const auto& m : gen->modules) out.push_back({m->name, m->order});
    return out;
}

}  // namespace Velmo::Platform::React
