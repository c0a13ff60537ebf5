#pragma once
// Typed registration of a module's members. A module class M declares its JavaScript name and
//   static constexpr std::string_view ModuleName = "...";
//   static void Register(ModuleBuilder<M>& m);
// and lists its constants, methods, events and initializers there; argument reading and prefixed rejection
// are done here once for every module. Its package provider is one line: ProviderOf<M>("<class name>").
//
// Promise methods take one of two shapes:
//   R f(Args...)                           the body runs on the thread pool; its value resolves the promise
//   void f(Args..., ReactPromise<R>)       the body runs on the JavaScript thread and settles the promise
// A missing or mistyped argument, or an exception thrown by the body, rejects with "<prefix>: <message>".
// A row's MethodOptions (or the module's, from SetDefaults) change where the body runs (RunsOn: the pool,
// the JavaScript thread, or posted to the UI dispatcher of the module's context, settling there) and how
// arguments are read (ArgumentReading::Lenient: missing or mistyped is null, 0 or false, see
// MethodArgs::GetLoose). The arguments are always read on the JavaScript thread, before the body is sent.
//
// A method that is one operation call and one result form (ResultForms.h) is a row, without a body:
//   m.Row<Text, Text, Fixed<REG_SZ>, Text>("writeRegistryValue", Helper::WriteRegistryValueAsync, AsValue,
//                                          "WindowsRegistryModule.WriteRegistryValueAsync");
// The template arguments are the operation's arguments in order: each type is read from the JavaScript's
// next argument, a Fixed<V> passes V at that place. The operation (an SDK row, whose synchronous core Run
// is called, or any callable) runs on the thread pool, and the form turns its answer into the resolved
// value.
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "framework/common/ReactModuleTools.h"
#include "framework/common/ResultForms.h"
#include "platform/core/ThreadPool.h"
#include "platform/react/ReactPackage.h"

namespace QX::AppFramework::Common {

namespace React = ::Velmo::Platform::React;

namespace Detail {
template <class T>
struct PromiseTraits : std::false_type {};
template <class T>
struct PromiseTraits<React::ReactPromise<T>> : std::true_type {
    using Value = T;
};

template <class F>
struct MemberFn;
template <class C, class R, class... A>
struct MemberFn<R (C::*)(A...)> {
    using Result = R;
    using Args = std::tuple<std::decay_t<A>...>;
};
template <class C, class R, class... A>
struct MemberFn<R (C::*)(A...) const> : MemberFn<R (C::*)(A...)> {};

template <class Tuple>
struct LastIsPromise : std::false_type {};
template <class... A>
requires(sizeof...(A) > 0) struct LastIsPromise<std::tuple<A...>>
    : PromiseTraits<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>> {
};

template <class Tuple, std::size_t... I>
Tuple ReadArgs(const React::MethodArgs& args, std::index_sequence<I...>) {
    return Tuple{args.Get<std::tuple_element_t<I, Tuple>>(I)...};
}

template <class T>
inline constexpr bool HasLooseReading = std::is_same_v<T, std::optional<std::string>> || std::is_same_v<T, float> ||
                                        std::is_same_v<T, std::int32_t> || std::is_same_v<T, bool>;

template <class Tuple>
struct AllLoose;
template <class... A>
struct AllLoose<std::tuple<A...>> : std::bool_constant<(HasLooseReading<A> && ...)> {};

template <class Tuple, std::size_t... I>
Tuple ReadArgs(const React::MethodArgs& args, bool lenient, std::index_sequence<I...>) {
    if (!lenient) return ReadArgs<Tuple>(args, std::index_sequence<I...>{});
    if constexpr (AllLoose<Tuple>::value) {
        return Tuple{args.GetLoose<std::tuple_element_t<I, Tuple>>(I)...};
    } else {
        throw std::logic_error(
            "A method read leniently takes only optional texts, floats, 32-bit integers and booleans.");
    }
}

template <class T>
React::JSValue ToValue(T&& v) {
    return React::ToJSValue(std::forward<T>(v));
}

template <class T>
struct FixedTraits : std::false_type {
    using Value = T;
};
}  // namespace Detail

// A row argument that the JavaScript does not give: the operation gets V at that place.
template <auto V>
struct Fixed {
    static constexpr auto Value = V;
};

namespace Detail {
template <auto V>
struct FixedTraits<Fixed<V>> : std::true_type {
    using Value = decltype(V);
};

// Where each row argument comes from: its position among the JavaScript's arguments (unused for a Fixed).
template <class... A>
constexpr std::array<std::size_t, sizeof...(A)> JsPositions() {
    std::array<std::size_t, sizeof...(A)> positions{};
    std::size_t next = 0, i = 0;
    ((positions[i++] = FixedTraits<A>::value ? 0 : next++), ...);
    (void)next;
    (void)i;
    return positions;
}

template <class A>
typename FixedTraits<A>::Value ReadRowArg(const React::MethodArgs& args, std::size_t position) {
    if constexpr (FixedTraits<A>::value) {
        (void)args;
        (void)position;
        return A::Value;
    } else {
        return args.Get<A>(position);
    }
}

template <class... A, std::size_t... I>
std::tuple<typename FixedTraits<A>::Value...> ReadRowArgs([[maybe_unused]] const React::MethodArgs& args,
                                                          std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto positions = JsPositions<A...>();
    return {ReadRowArg<A>(args, positions[I])...};
}

// An SDK row's synchronous core, or the callable itself.
template <class Op, class... A>
decltype(auto) Invoke(const Op& op, A&&... a) {
    if constexpr (requires { op.Run(std::forward<A>(a)...); })
        return op.Run(std::forward<A>(a)...);
    else
        return op(std::forward<A>(a)...);
}
}  // namespace Detail

// A module's JavaScript event: a member `EventSlot<T> Name;` registered with `m.Event("name", &M::Name)`.
// Calling it emits the event with the value as its one argument; before the module is initialized (or in a
// module built without a host) the call does nothing. Any thread may call it. A slot is a handle: copies
// share one connection, so a platform subscription that may outlive the module keeps a copy, not the module.
template <class T>
class EventSlot {
public:
    using Handler = std::function<void(const T&)>;

    void operator()(const T& value) const {
        Handler handler;
        {
            std::lock_guard lock(state_->mutex);
            handler = state_->handler;
        }
        if (handler) handler(value);
    }
    // What a call does from now on (the module builder connects it to the instance's event emission).
    void Connect(Handler handler) const {
        std::lock_guard lock(state_->mutex);
        state_->handler = std::move(handler);
    }

private:
    struct State {
        std::mutex mutex;
        Handler handler;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Where a promise method's body runs. Default: the row's shape decides (the pool for a value, the
// JavaScript thread for a body that takes the promise), unless the module's defaults say otherwise.
enum class RunsOn { Default, Pool, JavaScriptThread, UIThread };
// How a promise method reads its arguments. Default: the module's defaults, else strict.
enum class ArgumentReading { Default, Strict, Lenient };
struct MethodOptions {
    RunsOn runsOn = RunsOn::Default;
    ArgumentReading arguments = ArgumentReading::Default;
};

template <class M>
class ModuleBuilder {
public:
    ModuleBuilder(React::IReactModuleBuilder& builder, std::shared_ptr<M> module)
        : builder_(builder), module_(std::move(module)) {}

    M& Module() { return *module_; }
    std::shared_ptr<M> ModulePtr() { return module_; }

    // The options of the rows that follow, where a row leaves them at Default.
    void SetDefaults(MethodOptions defaults) { defaults_ = defaults; }

    template <class F>
    void Promise(std::string name, F fn, std::string prefix, MethodOptions options = {}) {
        using Traits = Detail::MemberFn<F>;
        using All = typename Traits::Args;
        constexpr std::size_t N = std::tuple_size_v<All>;
        constexpr bool takesPromise = Detail::LastIsPromise<All>::value;
        RunsOn runsOn = options.runsOn != RunsOn::Default     ? options.runsOn
                        : defaults_.runsOn != RunsOn::Default ? defaults_.runsOn
                        : takesPromise                        ? RunsOn::JavaScriptThread
                                                              : RunsOn::Pool;
        ArgumentReading reading =
            options.arguments != ArgumentReading::Default ? options.arguments : defaults_.arguments;
        bool lenient = reading == ArgumentReading::Lenient;
        using Read = typename ReadTuple<takesPromise, All>::Type;
        if (lenient && !Detail::AllLoose<Read>::value)
            throw std::logic_error("The method \"" + name + "\" cannot read its arguments leniently.");
        std::shared_ptr<ContextSlot> context = runsOn == RunsOn::UIThread ? Context() : nullptr;
        if constexpr (takesPromise) {
            using PromiseT = std::tuple_element_t<N - 1, All>;
            using Values = Read;
            builder_.AddPromiseMethod(
                std::move(name), [m = module_, fn, prefix, runsOn, lenient, context](
                                     const React::MethodArgs& args, React::ReactPromise<React::JSValue> p) {
                    PromiseT promise(static_cast<const React::ReactPromiseBase&>(p));
                    try {
                        auto values = Detail::ReadArgs<Values>(args, lenient, std::make_index_sequence<N - 1>{});
                        Dispatch(runsOn, context, prefix, promise,
                                 [m, fn, prefix, promise, values = std::move(values)]() mutable {
                                     try {
                                         std::apply([&](auto&&... a) { ((*m).*fn)(std::move(a)..., promise); },
                                                    std::move(values));
                                     } catch (...) {
                                         ReactModuleTools::Reject(prefix, std::current_exception(), promise);
                                     }
                                 });
                    } catch (...) {
                        ReactModuleTools::Reject(prefix, std::current_exception(), promise);
                    }
                });
        } else {
            using R = typename Traits::Result;
            builder_.AddPromiseMethod(
                std::move(name), [m = module_, fn, prefix, runsOn, lenient, context](
                                     const React::MethodArgs& args, React::ReactPromise<React::JSValue> p) {
                    try {
                        auto values = Detail::ReadArgs<All>(args, lenient, std::make_index_sequence<N>{});
                        Dispatch(runsOn, context, prefix, p, [m, fn, prefix, p, values = std::move(values)]() mutable {
                            try {
                                if constexpr (std::is_void_v<R>) {
                                    std::apply([&](auto&&... a) { ((*m).*fn)(std::move(a)...); }, std::move(values));
                                    p.Resolve(nullptr);
                                } else {
                                    p.Resolve(Detail::ToValue(std::apply(
                                        [&](auto&&... a) { return ((*m).*fn)(std::move(a)...); }, std::move(values))));
                                }
                            } catch (...) {
                                ReactModuleTools::Reject(prefix, std::current_exception(), p);
                            }
                        });
                    } catch (...) {
                        ReactModuleTools::Reject(prefix, std::current_exception(), p);
                    }
                });
        }
    }

    // A row (see above): one operation on the thread pool, its answer resolved through the form.
    template <class... A, class Op, class Form>
    void Row(std::string name, Op op, Form form, std::string prefix) {
        using Values = std::tuple<typename Detail::FixedTraits<A>::Value...>;
        builder_.AddPromiseMethod(
            std::move(name), [op, form, prefix = std::move(prefix)](const React::MethodArgs& args,
                                                                    React::ReactPromise<React::JSValue> p) {
                Values values;
                try {
                    values = Detail::ReadRowArgs<A...>(args, std::index_sequence_for<A...>{});
                } catch (...) {
                    return ReactModuleTools::Reject(prefix, std::current_exception(), p);
                }
                ::Velmo::Platform::ThreadPool::Default().Submit(
                    [op, form, prefix, p, values = std::move(values)]() mutable {
                        try {
                            p.Resolve(form(std::apply(
                                [&](auto&&... a) -> decltype(auto) { return Detail::Invoke(op, std::move(a)...); },
                                std::move(values))));
                        } catch (...) {
                            ReactModuleTools::Reject(prefix, std::current_exception(), p);
                        }
                    });
            });
    }

    // A method with no promise; failures are written to standard error.
    template <class F>
    void FireAndForget(std::string name, F fn) {
        using All = typename Detail::MemberFn<F>::Args;
        builder_.AddFireAndForgetMethod(name, [m = module_, fn, name](const React::MethodArgs& args) {
            auto values = Detail::ReadArgs<All>(args, std::make_index_sequence<std::tuple_size_v<All>>{});
            std::apply([&](auto&&... a) { ((*m).*fn)(std::move(a)...); }, std::move(values));
        });
    }

    // A method with no promise that calls a function and ignores the JavaScript's arguments.
    void FireAndForget(std::string name, void (*fn)()) {
        builder_.AddFireAndForgetMethod(std::move(name), [fn](const React::MethodArgs&) { fn(); });
    }

    // A blocking method whose value is the answer.
    template <class F>
    void Sync(std::string name, F fn) {
        using Traits = Detail::MemberFn<F>;
        using All = typename Traits::Args;
        builder_.AddSyncMethod(std::move(name), [m = module_, fn](const React::MethodArgs& args) -> React::JSValue {
            auto values = Detail::ReadArgs<All>(args, std::make_index_sequence<std::tuple_size_v<All>>{});
            if constexpr (std::is_void_v<typename Traits::Result>) {
                std::apply([&](auto&&... a) { ((*m).*fn)(std::move(a)...); }, std::move(values));
                return nullptr;
            } else {
                return Detail::ToValue(
                    std::apply([&](auto&&... a) { return ((*m).*fn)(std::move(a)...); }, std::move(values)));
            }
        });
    }

    void Constants(std::function<void(React::ConstantWriter&)> provider) {
        builder_.AddConstantProvider(std::move(provider));
    }
    void Constants(void (M::*fn)(React::ConstantWriter&)) {
        builder_.AddConstantProvider([m = module_, fn](React::ConstantWriter& w) { ((*m).*fn)(w); });
    }
    void Initializer(std::function<void(const React::ReactContext&)> init) { builder_.AddInitializer(std::move(init)); }
    void Initializer(void (M::*fn)(const React::ReactContext&)) {
        builder_.AddInitializer([m = module_, fn](const React::ReactContext& c) { ((*m).*fn)(c); });
    }

    // An event the module raises through `slot`, emitted to the JavaScript as `name` on the device event
    // emitter, once the instance has initialized the module.
    template <class T>
    void Event(std::string name, EventSlot<T> M::*slot) {
        builder_.AddInitializer([m = module_, slot, name = std::move(name)](const React::ReactContext& context) {
            ((*m).*slot).Connect([context, name](const T& value) {
                context.EmitEvent(React::DeviceEventEmitter, name, Detail::ToValue(value));
            });
        });
    }

    React::IReactModuleBuilder& Raw() { return builder_; }

private:
    // The module's context, for rows posted to its UI dispatcher; kept by an initializer of its own.
    struct ContextSlot {
        std::mutex mutex;
        React::ReactContext context;
    };
    std::shared_ptr<ContextSlot> Context() {
        if (!context_) {
            context_ = std::make_shared<ContextSlot>();
            builder_.AddInitializer([slot = context_](const React::ReactContext& c) {
                std::lock_guard lock(slot->mutex);
                slot->context = c;
            });
        }
        return context_;
    }

    // Runs or sends a method's body; a failure to send it rejects with the row's prefix.
    template <class Work>
    static void Dispatch(RunsOn runsOn, const std::shared_ptr<ContextSlot>& context, const std::string& prefix,
                         const React::ReactPromiseBase& promise, Work&& work) {
        switch (runsOn) {
            case RunsOn::Pool:
                ::Velmo::Platform::ThreadPool::Default().Submit(std::forward<Work>(work));
                return;
            case RunsOn::UIThread: {
                React::ReactContext ctx;
                {
                    std::lock_guard lock(context->mutex);
                    ctx = context->context;
                }
                if (!ctx) {
                    ReactModuleTools::Reject(prefix, std::logic_error("The module has not been initialized."), promise);
                    return;
                }
                ctx.UIDispatcher().Post(std::forward<Work>(work));
                return;
            }
            default:
                work();
                return;
        }
    }

    template <class Tuple>
    struct Head;
    template <class... A>
    struct Head<std::tuple<A...>> {
        template <std::size_t... I>
        static auto Take(std::index_sequence<I...>) -> std::tuple<std::tuple_element_t<I, std::tuple<A...>>...>;
        using Type = decltype(Take(std::make_index_sequence<sizeof...(A) - 1>{}));
    };
    template <class Tuple>
    using TupleHead = typename Head<Tuple>::Type;
    // The arguments the JavaScript gives: all of them, or all but the promise.
    template <bool TakesPromise, class Tuple>
    struct ReadTuple {
        using Type = Tuple;
    };
    template <class Tuple>
    struct ReadTuple<true, Tuple> {
        using Type = TupleHead<Tuple>;
    };

    React::IReactModuleBuilder& builder_;
    std::shared_ptr<M> module_;
    MethodOptions defaults_;
    std::shared_ptr<ContextSlot> context_;
};

// Registers module M (made by `make`, by default default-constructed; then M::Register) under a
// JavaScript name.
template <class M>
void AddModule(React::IReactPackageBuilder& package, std::string name,
               std::function<std::shared_ptr<M>()> make = nullptr) {
    package.AddModule(std::move(name), [make](React::IReactModuleBuilder& b) -> std::shared_ptr<void> {
        auto m = make ? make() : std::make_shared<M>();
        ModuleBuilder<M> mb(b, m);
        M::Register(mb);
        return m;
    });
}

// A package provider that registers the modules its fill adds, known by its class name.
class PackageProvider : public React::IReactPackageProvider {
public:
    using Fill = std::function<void(React::IReactPackageBuilder&)>;
    PackageProvider(std::string className, Fill fill) : className_(std::move(className)), fill_(std::move(fill)) {}
    void CreatePackage(React::IReactPackageBuilder& builder) override {
        if (fill_) fill_(builder);
    }
    std::string ClassName() const override { return className_; }

private:
    std::string className_;
    Fill fill_;
};

// The package provider of class `className` that registers each of `Modules` under its ModuleName:
//   std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
//       return Common::ProviderOf<ToastModule>("QX.AppFramework.Toast.ReactPackageProvider");
//   }
template <class... Modules>
std::shared_ptr<React::IReactPackageProvider> ProviderOf(std::string className) {
    return std::make_shared<PackageProvider>(std::move(className), [](React::IReactPackageBuilder& b) {
        (AddModule<Modules>(b, std::string(Modules::ModuleName)), ...);
    });
}

// The same for one module made by `make`, e.g. with a substitute for what it calls (tests):
//   ProviderOf<NetworkBoosterModule>("P", [fake] { return std::make_shared<NetworkBoosterModule>(fake); })
template <class M>
std::shared_ptr<React::IReactPackageProvider> ProviderOf(std::string className,
                                                         std::function<std::shared_ptr<M>()> make) {
    return std::make_shared<PackageProvider>(std::move(className),
                                             [make = std::move(make)](React::IReactPackageBuilder& b) {
                                                 AddModule<M>(b, std::string(M::ModuleName), make);
                                             });
}

}  // namespace QX::AppFramework::Common
