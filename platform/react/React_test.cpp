/*
 * Tests promises, argument reading, instances and the message bridge, mostly from the outside.
 * Fake providers register small modules from lambdas, and the bridge tests feed request lines to
 * HandleLine and inspect the JSON lines written back. Answers arrive on other threads, so
 * recorders lock their data and tests wait on an id, a future, an empty dispatcher task or
 * WaitIdle before they check anything. Where order matters, gates made of promises fix it instead
 * of sleeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/core/CallContext.h"
#include "platform/core/ThreadPool.h"
#include "platform/react/MessageBridge.h"
#include "platform/react/MethodArgs.h"
#include "platform/react/ReactInstance.h"

using namespace Velmo::Platform;
using namespace Velmo::Platform::React;

namespace {

// Turns a lambda into a package provider. The lambda runs again on each Load, so whatever it
// captures by reference must outlive the instance's last load.
struct Provider : IReactPackageProvider {
    std::string name;
    std::function<void(IReactPackageBuilder&)> fill;
    Provider(std::string n, std::function<void(IReactPackageBuilder&)> f) : name(std::move(n)), fill(std::move(f)) {}
    void CreatePackage(IReactPackageBuilder& b) override { fill(b); }
    std::string ClassName() const override { return name; }
};

// A module with one promise method answering `tag`, counting constructions.
ReactModuleProvider Tagged(std::string tag, std::atomic<int>* built = nullptr) {
    // Runs when an instance builds the module, not when it is registered, so the counter stays at
    // 0 for a registration that was ignored.
    return [tag, built](IReactModuleBuilder& b) -> std::shared_ptr<void> {
        if (built) ++*built;
        b.AddPromiseMethod("who", [tag](const MethodArgs&, ReactPromise<JSValue> p) { p.Resolve(tag); });
        b.AddConstantProvider([tag](ConstantWriter& w) { w.Write("Tag", tag); });
        return std::make_shared<int>(0);
    };
}

// Records the lines a bridge writes, parsed. Lines may come from several threads, hence the lock
// and the wake-up on each one.
struct Lines {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Json> lines;
    void Add(const std::string& l) {
        std::lock_guard lock(m);
        lines.push_back(ParseJson(l));
        cv.notify_all();
    }
    // Searches all lines from the start, so an answer that came before the wait is found as well.
    // After ten seconds without a match it returns null, and the comparison in the test fails
    // instead of hanging. Ids are compared as JSON, so 1 and "s" both work.
    Json WaitFor(const Json& id) {
        std::unique_lock lock(m);
        Json found;
        cv.wait_for(lock, std::chrono::seconds(10), [&] {
            for (auto& l : lines)
                if (l.contains("id") && l["id"] == id) return found = l, true;
            return false;
        });
        return found;
    }
};

// A loaded instance of one provider behind a bridge whose lines are recorded.
struct BridgedInstance {
    explicit BridgedInstance(std::shared_ptr<IReactPackageProvider> provider)
        : instance({}, {std::move(provider)}, bridge.MakeEventSink()) {
        // The modules exist before the bridge can route the first request to them.
        instance.Load();
        bridge.Attach(&instance);
    }
    // The member order matters: the instance is built with the bridge's event sink, and the bridge
    // writes into lines. Destruction runs the other way, so the instance goes first and the
    // recorder last.
    Lines lines;
    MessageBridge bridge{[this](const std::string& l) { lines.Add(l); }};
    ReactInstance instance;
};

}  // namespace

TEST(ReactPromise, SettlesExactlyOnceAcrossThreads) {
    // The counters stand outside the block, so a rejection from the state's destructor would be
    // counted too.
    std::atomic<int> resolved{0}, rejected{0};
    {
        auto state = std::make_shared<Detail::PromiseState>([&](JSValue) { ++resolved; },
                                                            [&](const ReactError&) { ++rejected; });
        ReactPromise<int> p(state);
        std::vector<std::thread> threads;
        // Four threads resolve (odd i) and four reject (even i), all through copies of one promise
        // that share its state.
        for (int i = 0; i < 8; ++i) threads.emplace_back([p, i] { i % 2 ? p.Resolve(i) : p.Reject("no"); });
        for (auto& t : threads) t.join();
    }
    // Whichever side wins, the sum is 1; which counter holds it is left open.
    EXPECT_EQ(resolved + rejected, 1);
}

TEST(ReactPromise, DroppedUnsettledPromiseRejects) {
    std::string message;
    {
        auto state =
            std::make_shared<Detail::PromiseState>([](JSValue) {}, [&](const ReactError& e) { message = e.Message; });
        // The local state and the promise are the only owners. Both go at the end of the block,
        // and the destructor then rejects with its own message.
        ReactPromise<void> p(state);
    }
    EXPECT_FALSE(message.empty());
}

TEST(MethodArgs, ReadsByPositionAndReportsMissingOrMistyped) {
    // The positions matter below: 0 to 9 hold one sample of each shape, and 42 stands for an
    // argument that was not passed.
    Json a = Json::array({"s", true, 5, 2.5, -1, Json::array({1, 255}), Json({{"k", "v"}}), nullptr, 3e9, 7.0});
    MethodArgs args(a);
    EXPECT_EQ(args.Get<std::string>(0), "s");
    EXPECT_TRUE(args.Get<bool>(1));
    EXPECT_EQ(args.Get<std::int32_t>(2), 5);
    EXPECT_DOUBLE_EQ(args.Get<double>(3), 2.5);
    EXPECT_EQ(args.Get<std::int32_t>(9), 7);                  // a whole double
    EXPECT_THROW(args.Get<std::int32_t>(3), ArgumentError);   // fraction
    EXPECT_THROW(args.Get<std::uint32_t>(4), ArgumentError);  // negative
    EXPECT_THROW(args.Get<std::int32_t>(8), ArgumentError);   // out of range
    // 3e9 is above the signed limit of 2147483647 but below the unsigned limit of 4294967295, so
    // the same argument fails as int32 and reads as uint32.
    EXPECT_EQ(args.Get<std::uint32_t>(8), 3000000000u);
    EXPECT_EQ(args.Get<std::vector<std::uint8_t>>(5), (std::vector<std::uint8_t>{1, 255}));
    EXPECT_EQ((args.Get<std::map<std::string, std::string>>(6).at("k")), "v");
    // A null and a missing argument both read as an empty optional, and a missing one reads as
    // null when a JSValue is asked for.
    EXPECT_FALSE(args.Get<std::optional<std::string>>(7));
    EXPECT_FALSE(args.Get<std::optional<std::string>>(42));
    EXPECT_TRUE(args.Get<JSValue>(42).is_null());
    // Strict reads do not convert: true is not a text, and 5 is not a bool.
    EXPECT_THROW(args.Get<std::string>(1), ArgumentError);
    EXPECT_THROW(args.Get<bool>(2), ArgumentError);
    EXPECT_THROW(args.Get<std::string>(42), ArgumentError);
    // TryGet reports the mismatch with an empty result where Get would throw.
    EXPECT_FALSE(args.TryGet<std::string>(2));
    // An enumeration is read through its integer value, so the 5 at position 2 becomes Red.
    enum class Color : std::int32_t { Red = 5 };
    EXPECT_EQ(args.Get<Color>(2), Color::Red);
    // That this read throws is asserted above; here only the text is checked, which names the
    // zero-based position.
    try {
        args.Get<std::string>(42);
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Argument 42 is missing.");
    }
}

TEST(MethodArgs, LooseReadsGiveEmptyValuesForMissingOrMistypedArguments) {
    // Positions 2 to 8 hold numbers chosen for rounding and range, and position 9 holds a digit in
    // quotes.
    Json a = Json::array({"s", true, 3.9, -3.9, 2147483648.0, 4294967296, 1e300, -1e300, 40.5, "7"});
    MethodArgs args(a);
    EXPECT_EQ(args.GetLoose<std::optional<std::string>>(0), "s");
    EXPECT_FALSE(args.GetLoose<std::optional<std::string>>(1));
    EXPECT_FALSE(args.GetLoose<std::optional<std::string>>(42));
    EXPECT_TRUE(args.GetLoose<bool>(1));
    EXPECT_FALSE(args.GetLoose<bool>(0));
    EXPECT_FALSE(args.GetLoose<bool>(42));
    // One row gives the position and what it reads as, first as int32 and then as float.
    struct Case {
        std::size_t index;
        std::int32_t integer;
        float number;
    };
    // 1e300 is too large for a float, so the loose float read gives infinity with the matching
    // sign, while the integer read gives 0.
    const float inf = std::numeric_limits<float>::infinity();
    // Integers are cut towards zero: 3.9 gives 3 and -3.9 gives -3. 2147483648 is one above the
    // int32 limit and gives 0 instead of wrapping or stopping at the limit.
    for (const auto& c : std::vector<Case>{{2, 3, 3.9f},
                                           {3, -3, -3.9f},
                                           {4, 0, 2147483648.0f},  // beyond 32 bits
                                           {5, 0, 4294967296.0f},
                                           {6, 0, inf},
                                           {7, 0, -inf},
                                           {8, 40, 40.5f},
                                           {9, 0, 0.0f},  // a text is no number
                                           {42, 0, 0.0f}}) {
        // The position is added to the message, as a failure inside the loop would not otherwise
        // show its row.
        EXPECT_EQ(args.GetLoose<std::int32_t>(c.index), c.integer) << c.index;
        EXPECT_EQ(args.GetLoose<float>(c.index), c.number) << c.index;
    }
}

TEST(ReactInstance, RepeatedModuleNameKeepsTheFirstRegistration) {
    std::atomic<int> secondBuilt{0};
    auto first = std::make_shared<Provider>(
        "First", [](IReactPackageBuilder& b) { b.AddModule("AuthModule", Tagged("legacy")); });
    auto second = std::make_shared<Provider>(
        "Second", [&](IReactPackageBuilder& b) { b.AddModule("AuthModule", Tagged("current", &secondBuilt)); });
    // The first provider in the list wins. The empty sink is allowed, because the context tests it
    // before each delivery.
    ReactInstance instance({}, {first, second}, nullptr);
    instance.Load();
    // Call returns before the method has run; the future brings the answer over from the
    // JavaScript thread.
    std::promise<JSValue> got;
    instance.Call(
        "AuthModule", "who", Json::array(), [&](JSValue v) { got.set_value(v); }, [](std::string) {});
    EXPECT_EQ(got.get_future().get(), "legacy");
    // The ignored module's factory was never run, so it had no side effects either.
    EXPECT_EQ(secondBuilt, 0);
    EXPECT_EQ(instance.Modules().size(), 1u);
    EXPECT_EQ((*instance.Constants("AuthModule"))["Tag"], "legacy");
}

TEST(ReactInstance, BuildsFactoryThenInitializersThenConstantsInProviderOrder) {
    // Needs no lock: it is filled on the JavaScript thread while Load blocks this one.
    std::vector<std::string> order;
    auto p = std::make_shared<Provider>("P", [&](IReactPackageBuilder& b) {
        for (std::string name : {"A", "B"})
            b.AddModule(name, [&, name](IReactModuleBuilder& mb) -> std::shared_ptr<void> {
                order.push_back(name + ".factory");
                mb.AddInitializer([&, name](const ReactContext& c) {
                    EXPECT_TRUE(c.IsAlive());
                    order.push_back(name + ".init");
                });
                mb.AddConstantProvider([&, name](ConstantWriter&) { order.push_back(name + ".constants"); });
                // A module without an object is accepted; its registrations still count.
                return nullptr;
            });
    });
    ReactInstance instance({}, {p}, nullptr);
    instance.Load();
    // All of A comes before any of B: the three stages run per module, not stage by stage over all
    // modules.
    EXPECT_EQ(order,
              (std::vector<std::string>{"A.factory", "A.init", "A.constants", "B.factory", "B.init", "B.constants"}));
}

TEST(ReactInstance, ReloadMakesNewModulesAndDropsEventsOfTheOldContext) {
    std::atomic<int> built{0};
    std::vector<ReactContext> contexts;
    std::atomic<int> events{0};
    auto p = std::make_shared<Provider>("P", [&](IReactPackageBuilder& b) {
        b.AddModule("M", [&](IReactModuleBuilder& mb) -> std::shared_ptr<void> {
            ++built;
            // Keeping the context imitates a module that outlives its instance. Entry 0 comes from
            // Load and entry 1 from Reload.
            mb.AddInitializer([&](const ReactContext& c) { contexts.push_back(c); });
            return nullptr;
        });
    });
    ReactInstance instance({}, {p}, [&](const std::string&, const std::string&, const JSValue&) { ++events; });
    instance.Load();
    instance.Reload();
    // An assertion that ends the test, because the lines below index both entries.
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(built, 2);
    EXPECT_FALSE(contexts[0].IsAlive());
    EXPECT_TRUE(contexts[1].IsAlive());
    contexts[0].EmitEvent(DeviceEventEmitter, "late", 1);  // dropped, not delivered to freed state
    contexts[1].EmitEvent(DeviceEventEmitter, "live", 1);
    // Events are delivered from the JavaScript queue, so an empty task run behind them ensures
    // that the live one has been counted.
    instance.JSDispatcher().RunSync([] {});
    EXPECT_EQ(events, 1);
}

TEST(MessageBridge, AnswersCallsConstantsModulesAndBadInput) {
    auto p = std::make_shared<Provider>("P", [](IReactPackageBuilder& b) {
        b.AddModule("M", [](IReactModuleBuilder& mb) -> std::shared_ptr<void> {
            // The order of registration is checked later: fail, echo, ff, sync and throws take the
            // positions 0 to 4.
            mb.AddPromiseMethod("fail",
                                [](const MethodArgs&, ReactPromise<JSValue> promise) { promise.Reject("it failed"); });
            mb.AddPromiseMethod(
                "echo", [](const MethodArgs& a, ReactPromise<JSValue> promise) { promise.Resolve(a.Get<JSValue>(0)); });
            // A call without a result is answered before its method runs, so this exception
            // reaches the log and not the caller.
            mb.AddFireAndForgetMethod("ff", [](const MethodArgs&) { throw std::runtime_error("ignored"); });
            mb.AddSyncMethod("sync", [](const MethodArgs& a) { return JSValue(a.Size()); });
            mb.AddPromiseMethod("throws",
                                [](const MethodArgs&, ReactPromise<JSValue>) { throw std::runtime_error("thrown"); });
            mb.AddConstantProvider([](ConstantWriter& w) { w.Write("K", 2.0); });
            return nullptr;
        });
    });
    BridgedInstance host(p);
    auto& lines = host.lines;
    auto& bridge = host.bridge;

    bridge.HandleLine(R"({"id":1,"module":"M","method":"echo","args":[2.0]})");
    // The whole number 2.0 is written as 2, the way JavaScript prints it; the constant K below
    // shows the same.
    EXPECT_EQ(DumpJs(lines.WaitFor(1)), R"({"id":1,"result":2})");
    bridge.HandleLine(R"({"id":2,"module":"M","method":"fail","args":[]})");
    EXPECT_EQ(lines.WaitFor(2)["error"], "it failed");
    // An id may be a text, and the answer carries it back in that form.
    bridge.HandleLine(R"({"id":"s","module":"M","method":"ff"})");
    EXPECT_TRUE(lines.WaitFor("s")["result"].is_null());
    bridge.HandleLine(R"({"id":3,"module":"M","method":"sync","args":[1,2]})");
    // The result is the number of arguments, so [1,2] gives 2.
    EXPECT_EQ(lines.WaitFor(3)["result"], 2);
    bridge.HandleLine(R"({"id":4,"module":"M","method":"throws","args":[]})");
    // The method throws without settling its promise, and Call turns the exception's text into the
    // rejection.
    EXPECT_EQ(lines.WaitFor(4)["error"], "thrown");
    bridge.HandleLine(R"({"id":5,"constants":"M"})");
    EXPECT_EQ(DumpJs(lines.WaitFor(5)), R"({"id":5,"result":{"K":2}})");
    bridge.HandleLine(R"({"id":6,"modules":true})");
    auto mods = lines.WaitFor(6)["result"];
    ASSERT_EQ(mods.size(), 1u);
    // Position 2 is the third registration, which shows that methods of different kinds are listed
    // in one common order.
    EXPECT_EQ(mods[0]["methods"][2], Json({{"name", "ff"}, {"kind", "fireAndForget"}}));
    bridge.HandleLine(R"({"id":7,"module":"Nope","method":"x","args":[]})");
    EXPECT_EQ(lines.WaitFor(7)["error"], "Unknown module: Nope");
    bridge.HandleLine(R"({"id":8,"module":"M","method":"nope","args":[]})");
    EXPECT_EQ(lines.WaitFor(8)["error"], "Unknown method: M.nope");
    // An object in place of the argument array is an error.
    bridge.HandleLine(R"({"id":9,"module":"M","method":"echo","args":{}})");
    EXPECT_TRUE(lines.WaitFor(9).contains("error"));
    // Half a call: reading the absent member must not add it (that moved the others under a reference).
    bridge.HandleLine(R"({"id":10,"module":"M"})");
    EXPECT_EQ(lines.WaitFor(10)["error"], "A call needs a \"module\" and a \"method\" text.");
    bridge.HandleLine(R"({"id":11,"method":"echo"})");
    EXPECT_EQ(lines.WaitFor(11)["error"], "A call needs a \"module\" and a \"method\" text.");
    bridge.WaitIdle();
    std::lock_guard lock(lines.m);
    // Ids 1 to 11 and "s" make twelve requests, so twelve lines mean that none was answered twice
    // and nothing else was written.
    EXPECT_EQ(lines.lines.size(), 12u);
}

TEST(MessageBridge, AnEventRaisedBeforeAPromiseSettlesOnThePoolArrivesBeforeTheAnswer) {
    // Filled by the initializer during Load and read later by the method. The shared pointer lets
    // the lambdas and pool tasks keep it alive.
    auto context = std::make_shared<ReactContext>();
    auto p = std::make_shared<Provider>("P", [context](IReactPackageBuilder& b) {
        b.AddModule("M", [context](IReactModuleBuilder& mb) -> std::shared_ptr<void> {
            mb.AddInitializer([context](const ReactContext& c) { *context = c; });
            mb.AddPromiseMethod("raiseThenAnswer", [context](const MethodArgs& a, ReactPromise<JSValue> promise) {
                // Read before the pool takes over, so the task carries only the number and a wrong
                // argument still fails inside the call.
                const auto n = a.Get<std::int32_t>(0);
                ThreadPool::Default().Submit([context, promise, n] {
                    // The event is posted to the JavaScript queue first and the answer after it,
                    // both from this pool thread, so the queue keeps them in that order.
                    context->EmitJSEvent(DeviceEventEmitter, "raised", n);
                    promise.Resolve(n);
                });
            });
            return nullptr;
        });
    });
    BridgedInstance host(p);
    // One call could come out right by chance; fifty overlapping ones give the pool many chances
    // to mix up the order.
    constexpr int calls = 50;
    for (int i = 0; i < calls; ++i)
        host.bridge.HandleLine(R"({"id":)" + std::to_string(i) +
                               R"(,"module":"M","method":"raiseThenAnswer","args":[)" + std::to_string(i) + "]}");
    host.bridge.WaitIdle();
    std::lock_guard lock(host.lines.m);
    for (int i = 0; i < calls; ++i) {
        // -1 means that the line was not found.
        std::ptrdiff_t event = -1, answer = -1;
        for (std::size_t k = 0; k < host.lines.lines.size(); ++k) {
            const auto& l = host.lines.lines[k];
            // The bare number was wrapped into an array on the way, so the event of call 3 carries
            // [3] and can be told from the others.
            if (l.contains("event") && l["args"] == Json::array({i})) event = static_cast<std::ptrdiff_t>(k);
            if (l.contains("id") && l["id"] == i) answer = static_cast<std::ptrdiff_t>(k);
        }
        // Without this check a missing event would leave -1, which is below any answer's position
        // and would pass the comparison.
        ASSERT_GE(event, 0) << i;
        EXPECT_LT(event, answer) << "call " << i;
    }
}

TEST(MessageBridge, AnAbandonedCallIsNoLongerWaitedForButItsLateAnswerIsWritten) {
    std::promise<void> abandoned;
    std::promise<void> releaseParked, releaseSlow;
    // Shared futures can be copied, which the lambdas need because they are stored in
    // std::function.
    std::shared_future<void> parkedGate = releaseParked.get_future().share();
    std::shared_future<void> slowGate = releaseSlow.get_future().share();
    auto p = std::make_shared<Provider>("P", [&](IReactPackageBuilder& b) {
        b.AddModule("M", [&](IReactModuleBuilder& mb) -> std::shared_ptr<void> {
            // Gives up its call from the pool, as a restart accepted there does, and answers later.
            mb.AddPromiseMethod("park", [&](const MethodArgs&, ReactPromise<JSValue> promise) {
                ThreadPool::Default().Submit([&, promise, parkedGate] {
                    // The current call can be found from the pool task too, so work handed to the
                    // pool can still give up the call it belongs to.
                    CallContext::Current()->Abandon();
                    // Signalled after Abandon, so the test reads the pending count only once the
                    // call has been given up.
                    abandoned.set_value();
                    parkedGate.wait();
                    promise.Resolve("late");
                });
            });
            mb.AddPromiseMethod("slow", [slowGate](const MethodArgs&, ReactPromise<JSValue> promise) {
                ThreadPool::Default().Submit([promise, slowGate] {
                    slowGate.wait();
                    promise.Resolve("done");
                });
            });
            return nullptr;
        });
    });
    BridgedInstance host(p);
    auto& lines = host.lines;
    auto& bridge = host.bridge;

    bridge.HandleLine(R"({"id":1,"module":"M","method":"slow","args":[]})");
    bridge.HandleLine(R"({"id":2,"module":"M","method":"park","args":[]})");
    abandoned.get_future().wait();
    // Two calls are unanswered at this point, but the parked one no longer counts.
    EXPECT_EQ(bridge.Pending(), 1u) << "the other call is still waited for";
    releaseSlow.set_value();
    bridge.WaitIdle();  // returns although call 2 has not answered
    EXPECT_EQ(lines.WaitFor(1)["result"], "done");
    // Opened only after WaitIdle has returned, which proves that the wait did not depend on call
    // 2.
    releaseParked.set_value();
    EXPECT_EQ(lines.WaitFor(2)["result"], "late");
    // The late answer must not lower the count a second time.
    EXPECT_EQ(bridge.Pending(), 0u);
    EXPECT_EQ(CallContext::Current(), nullptr) << "no call outside the bridge's own work";
}

TEST(MessageBridge, GarbageNeverStopsItAndEveryIdGetsOneAnswer) {
    auto p = std::make_shared<Provider>("P", [](IReactPackageBuilder& b) {
        b.AddModule("M", [](IReactModuleBuilder& mb) -> std::shared_ptr<void> {
            mb.AddPromiseMethod("int", [](const MethodArgs& a, ReactPromise<JSValue> promise) {
                promise.Resolve(a.Get<std::int32_t>(0));
            });
            return nullptr;
        });
    });
    std::mutex m;
    std::map<std::string, int> answers;
    // Counts the answers with a null id, given where the input held no usable one.
    int noId = 0;
    MessageBridge bridge([&](const std::string& l) {
        auto j = ParseJson(l);
        std::lock_guard lock(m);
        if (j["id"].is_null()) {
            ++noId;
        } else {
            // The id's JSON text is the key, so the answers to one request add up under one entry.
            ++answers[j["id"].dump()];
        }
    });
    ReactInstance instance({}, {p}, bridge.MakeEventSink());
    instance.Load();
    bridge.Attach(&instance);
    // Seventeen shapes mix broken text, wrong types and good calls. Nine of them are complete
    // objects with a numeric id; a tenth has an id but is cut off, so it cannot be parsed and its
    // id is lost.
    const std::vector<std::string> shapes = {"garbage",
                                             "{",
                                             R"({"id":)",
                                             R"([1,2])",
                                             R"({"module":"M"})",
                                             R"({"id":{},"module":"M","method":"int"})",
                                             R"({"id":%d,"module":"M","method":"int","args":["x"]})",
                                             R"({"id":%d,"module":"M","method":"int","args":[1e300]})",
                                             R"({"id":%d,"module":"M","method":"int","args":[5]})",
                                             R"({"id":%d,"module":7,"method":"int"})",
                                             R"({"id":%d,"module":"M"})",
                                             R"({"id":%d,"method":"int","args":[1]})",
                                             R"({"id":%d,"module":"M","args":[1],"x":0})",
                                             R"({"id":%d,"module":"M","method":"int","args":[1)",
                                             "\xFF\xFE",
                                             R"({"id":%d})",
                                             R"({"id":%d,"constants":3})"};
    int withId = 0;
    for (int i = 0; i < 10000; ++i) {
        // The shapes take turns: i = 8 gives the valid call with id 8, and i = 13 gives the one
        // that is cut off.
        std::string line = shapes[static_cast<std::size_t>(i) % shapes.size()];
        if (auto pos = line.find("%d"); pos != std::string::npos) {
            // The loop index becomes the id, so no two requests share one.
            line.replace(pos, 2, std::to_string(i));
            if (line.back() == '}') ++withId;  // complete JSON with a numeric id
        }
        bridge.HandleLine(line);
    }
    bridge.WaitIdle();
    std::lock_guard lock(m);
    // The 10000 lines hold 588 full rounds of 17 and four more without an id, so 588 times 9, or
    // 5292, ids must have been answered.
    EXPECT_EQ(static_cast<int>(answers.size()), withId);
    for (auto& [id, n] : answers) EXPECT_EQ(n, 1) << id;
    EXPECT_GT(noId, 0);
}

TEST(MessageBridge, SimulateGoesToTheSimulationOfItsKind) {
    Lines lines;
    MessageBridge bridge([&](const std::string& l) { lines.Add(l); });
    // No instance is attached in this test: simulations are handled without one. With none
    // registered, the request still gets an error answer.
    bridge.HandleLine(R"({"id":1,"simulate":{"audio":"setDevice"}})");
    EXPECT_EQ(lines.WaitFor(1)["error"], "Nothing can be simulated here.");

    Json seen;
    // The function receives the whole "simulate" object, so it can read further members such as
    // "value".
    bridge.AddSimulation("audio", [&](const Json& s) {
        seen = s;
        // The exception's text becomes the error answer, as it does for module methods.
        if (s["audio"] == "bad") throw std::invalid_argument("no such change");
        return Json(true);
    });
    bridge.AddSimulation("battery", [](const Json&) { return Json("charged"); });
    bridge.HandleLine(R"({"id":2,"simulate":{"audio":"setDevice","value":55}})");
    EXPECT_EQ(DumpJs(lines.WaitFor(2)), R"({"id":2,"result":true})");
    // Read after the answer has arrived, when the simulation function has finished writing it.
    EXPECT_EQ(seen, Json({{"audio", "setDevice"}, {"value", 55}}));
    bridge.HandleLine(R"({"id":3,"simulate":{"battery":"x"}})");
    EXPECT_EQ(lines.WaitFor(3)["result"], "charged");
    bridge.HandleLine(R"({"id":4,"simulate":{"audio":"bad"}})");
    EXPECT_EQ(lines.WaitFor(4)["error"], "no such change");
    // The member's name selects the simulation. "fan" matches none, and the error lists the
    // registered names.
    bridge.HandleLine(R"({"id":5,"simulate":{"fan":1}})");
    EXPECT_EQ(lines.WaitFor(5)["error"],
              "Unknown simulation: \"simulate\" must be an object naming one of \"audio\", \"battery\".");
    // A text naming a known kind is not enough; the request must be an object.
    bridge.HandleLine(R"({"id":6,"simulate":"audio"})");
    EXPECT_TRUE(lines.WaitFor(6).contains("error"));
}
