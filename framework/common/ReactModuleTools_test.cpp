/*
 * Checks promise rejection, enum constants, the typed module builder and event slots. The
 * rejection and enum tests call ReactModuleTools directly. Most builder tests load small modules
 * into a HostHarness, call them by module and method name with JSON arguments, and compare the
 * result or the error text. Those modules bind their names and error prefixes in a static
 * Register, so a name changed there must change in the matching test too.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/common/ModuleBuilder.h"
#include "framework/common/ReactModuleTools.h"
#include "testing/HostHarness.h"

using namespace QX::AppFramework::Common;
using namespace ::Velmo::Platform::React;
using ::Velmo::Platform::Json;

namespace {
// Returns the message a rejection delivers and checks the nesting on the way. The reject callback
// writes to locals by reference, and they are read straight after Reject, so this relies on the
// callback running before Reject returns.
std::string RejectionOf(std::string_view prefix, const std::string& message) {
    std::string got;
    std::exception_ptr nested;
    auto state = std::make_shared<::Velmo::Platform::React::Detail::PromiseState>([](JSValue) {},
                                                                                  [&](const ReactError& e) {
                                                                                      got = e.Message;
                                                                                      nested = e.Exception;
                                                                                  });
    ReactPromise<int> p(state);
    ReactModuleTools::Reject(prefix, std::make_exception_ptr(std::runtime_error(message)), p);
    // The rejection's error nests the original one.
    try {
        std::rethrow_exception(nested);
    } catch (const ModuleMethodException& e) {
        try {
            // rethrow_if_nested returns normally when nothing is nested, so reaching the next line
            // is itself the failure.
            std::rethrow_if_nested(e);
            ADD_FAILURE() << "no nested error";
        } catch (const std::runtime_error& inner) {
            EXPECT_EQ(inner.what(), message);
        }
    }
    return got;
}

// B is declared and listed ahead of A although its value is larger, so output in declaration order
// would fail the test.
enum class Kind : std::int32_t { B = 4, A = 0 };
// As an unsigned 32-bit number -1 becomes 4294967295, which places Minus after Zero, yet the value
// is still written as -1.
enum class Signed : std::int32_t { Minus = -1, Zero = 0 };
}  // namespace

// The specialisations sit outside the unnamed namespace because a template can only be specialised
// from a namespace that encloses it, and they must come before the first RegisterEnum call that
// uses them.
template <>
struct QX::AppFramework::Common::EnumTraits<Kind> {
    static constexpr std::string_view Name = "Kind";
    static constexpr std::array<EnumMember<Kind>, 2> Members{{{Kind::B, "B"}, {Kind::A, "A"}}};
};
template <>
struct QX::AppFramework::Common::EnumTraits<Signed> {
    static constexpr std::string_view Name = "Signed";
    static constexpr std::array<EnumMember<Signed>, 2> Members{{{Signed::Minus, "Minus"}, {Signed::Zero, "Zero"}}};
};

TEST(ReactModuleTools, RejectJoinsPrefixAndMessageWithColonAndBlank) {
    EXPECT_EQ(RejectionOf("AppLifecycle.CloseByUser error", "X"), "AppLifecycle.CloseByUser error: X");
    // The prefix is taken verbatim: one that already ends in a colon gets a second.
    EXPECT_EQ(RejectionOf("LoggingTransportModule.Log error:", "Y"), "LoggingTransportModule.Log error:: Y");
    // An empty message still leaves the colon and the blank.
    EXPECT_EQ(RejectionOf("P", ""), "P: ");
}

TEST(ReactModuleTools, RegisterEnumWritesTypeAndMemberNamesInValueOrder) {
    ConstantWriter w;
    ReactModuleTools::RegisterEnum<Kind>(w);
    EXPECT_EQ(w.Object().dump(), R"({"Kind_A":0,"Kind_B":4})");
    ConstantWriter s;
    ReactModuleTools::RegisterEnum<Signed>(s);
    EXPECT_EQ(s.Object().dump(), R"({"Signed_Zero":0,"Signed_Minus":-1})");  // the platform's unsigned order
}

namespace {
// A module exercising each method shape of the typed builder.
struct Sample {
    static void Register(ModuleBuilder<Sample>& m) {
        // Promise rows take an error prefix because a failure is reported through the promise; the
        // Sync and FireAndForget rows below are registered without one.
        m.Promise("add", &Sample::Add, "Sample.Add error");
        m.Promise("settle", &Sample::Settle, "Sample.Settle error");
        m.Promise("nothing", &Sample::Nothing, "Sample.Nothing error");
        m.Sync("twice", &Sample::Twice);
        m.FireAndForget("poke", &Sample::Poke);
        m.Constants([](ConstantWriter& w) { ReactModuleTools::RegisterEnum<Kind>(w); });
    }
    // Only b may be left out: {1} gives 1 + 100 = 101, while a missing a rejects before the body
    // runs.
    int Add(int a, std::optional<int> b) {
        if (a < 0) throw std::runtime_error("negative");
        return a + b.value_or(100);
    }
    // A trailing ReactPromise parameter means the method settles the promise itself and returns
    // nothing. An exception thrown before it settles still becomes a rejection with the row's
    // prefix.
    void Settle(std::string s, ReactPromise<std::string> p) {
        if (s.empty()) throw std::runtime_error("empty");
        p.Resolve(s + "!");
    }
    void Nothing() {}
    double Twice(double x) { return 2 * x; }
    void Poke(int) { ++pokes; }
    std::atomic<int> pokes{0};
};
}  // namespace

TEST(ModuleBuilder, TypedMethodsReadArgumentsAndRejectWithThePrefix) {
    ::Velmo::Testing::HostHarness host(
        {std::make_shared<PackageProvider>("P", [](IReactPackageBuilder& b) { AddModule<Sample>(b, "Sample"); })});
    EXPECT_EQ(*host.Call("Sample", "add", {1, 2}).result, 3);
    EXPECT_EQ(*host.Call("Sample", "add", {1}).result, 101);
    EXPECT_EQ(*host.Call("Sample", "add", {-1}).error, "Sample.Add error: negative");
    // Failures to read an argument get the same prefix as exceptions thrown by the method.
    EXPECT_EQ(*host.Call("Sample", "add", {"x"}).error, "Sample.Add error: Argument 0 must be a number.");
    EXPECT_EQ(*host.Call("Sample", "add", Json::array()).error, "Sample.Add error: Argument 0 is missing.");
    EXPECT_EQ(*host.Call("Sample", "settle", {"a"}).result, "a!");
    EXPECT_EQ(*host.Call("Sample", "settle", {""}).error, "Sample.Settle error: empty");
    // A void method resolves with null.
    EXPECT_TRUE(host.Call("Sample", "nothing").result->is_null());
    EXPECT_EQ(*host.Call("Sample", "twice", {1.25}).result, 2.5);
    EXPECT_TRUE(host.Call("Sample", "poke", {1}).ok());
    EXPECT_EQ(host.Constants("Sample"), Json({{"Kind_A", 0}, {"Kind_B", 4}}));
}

namespace {
enum class Color : std::int32_t { Red = 1, Blue = 7 };

struct Reading {
    std::optional<std::string> Label;
    std::int32_t Count = 0;
    // An empty Label becomes JSON null here, unlike in the "record" row, where AsObject turns it
    // into an empty string.
    Json ToJson() const { return {{"label", Label ? Json(*Label) : Json()}, {"count", Count}}; }
};

// Stand-ins for SDK rows: one with a synchronous core, the others plain callables.
struct EchoRow {
    std::string Run(std::optional<std::string> a, Color c, std::optional<std::string> b) const {
        if (a == "fail") throw std::runtime_error("refused");
        return a.value_or("<none>") + "/" + std::to_string(static_cast<int>(c)) + "/" + b.value_or("<none>");
    }
};

struct Rows {
    static void Register(ModuleBuilder<Rows>& m) {
        // The template list follows the parameters of Run. The Fixed entry supplies Color::Blue
        // and uses up no JavaScript argument, so {"a", "b"} fills the first and third parameters
        // and gives "a/7/b".
        m.Row<std::optional<std::string>, Fixed<Color::Blue>, std::optional<std::string>>("echo", EchoRow{}, AsText,
                                                                                          "Rows.Echo");
        m.Row<Color>(
            "color", [](Color c) { return c; }, AsValue, "Rows.Color error");
        // AsText turns an empty optional into an empty string, not null.
        m.Row<>(
            "absent", [] { return std::optional<std::string>(); }, AsText, "Rows.Absent error");
        // AsArray turns a null Json into an empty array.
        m.Row<>(
            "none", [] { return Json(); }, AsArray, "Rows.None error");
        m.Row<>(
            "record",
            [] {
                return Reading{std::nullopt, 3};
            },
            AsObject(Member("count", &Reading::Count), Member("label", &Reading::Label)), "Rows.Record error");
        m.Row<>(
            "map",
            [] {
                // ordered_map keeps insertion order, so "z" stays ahead of "a" in the JSON text; a
                // sorted map would swap them and break the comparison with the expected string.
                nlohmann::ordered_map<std::string, Reading> map;
                map.emplace("z", Reading{"last", 1});
                map.emplace("a", Reading{std::nullopt, 2});
                return map;
            },
            AsJsonText, "Rows.Map error");
        m.FireAndForget("close", &Rows::Close);
    }
    static void Close() { ++closes; }
    // Static, so the test can read the count without holding the module instance.
    static inline std::atomic<int> closes{0};
};
}  // namespace

TEST(ModuleBuilder, RowsReadTheJavaScriptArgumentsAroundFixedOnesAndConvertByTheirForm) {
    ::Velmo::Testing::HostHarness host(
        {std::make_shared<PackageProvider>("P", [](IReactPackageBuilder& b) { AddModule<Rows>(b, "Rows"); })});
    EXPECT_EQ(*host.Call("Rows", "echo", {"a", "b"}).result, "a/7/b");
    // The explicit null and the argument that was not passed at all both arrive as empty
    // optionals.
    EXPECT_EQ(*host.Call("Rows", "echo", {nullptr}).result, "<none>/7/<none>");  // texts are optional
    EXPECT_EQ(*host.Call("Rows", "echo", {"fail"}).error, "Rows.Echo: refused");
    EXPECT_EQ(*host.Call("Rows", "echo", {1}).error, "Rows.Echo: Argument 0 must be a string.");
    EXPECT_EQ(*host.Call("Rows", "color", {7}).result, 7);
    EXPECT_EQ(*host.Call("Rows", "color", Json::array()).error, "Rows.Color error: Argument 0 is missing.");
    EXPECT_EQ(*host.Call("Rows", "absent").result, "");
    EXPECT_EQ(*host.Call("Rows", "none").result, Json::array());
    EXPECT_EQ(host.Call("Rows", "record").result->dump(), R"({"count":3,"label":""})");
    EXPECT_EQ(*host.Call("Rows", "map").result, R"({"z":{"label":"last","count":1},"a":{"label":null,"count":2}})");
    EXPECT_TRUE(host.Call("Rows", "close", {"ignored"}).result->is_null());
    host.Call("Rows", "absent");  // served on the JavaScript thread after the close has run
    EXPECT_EQ(Rows::closes.load(), 1);
}

namespace {
// Two modules of one provider: one raising an event from a thread of its own, one plain.
struct Emitter {
    // ProviderOf registers the module under this name; Sample and Rows have none and pass theirs
    // to AddModule instead.
    static constexpr std::string_view ModuleName = "Emitter";
    static void Register(ModuleBuilder<Emitter>& m) {
        m.Event("changed", &Emitter::Changed);
        m.Sync("fire", &Emitter::Fire);
    }
    EventSlot<int> Changed;
    void Fire(int value) {
        // The thread works on its own copy of the slot, which shares the connection with Changed.
        // Joining it means the event has been raised before Fire returns.
        std::thread([event = Changed, value] { event(value); }).join();
    }
};
struct Plain {
    static constexpr std::string_view ModuleName = "Plain";
    static void Register(ModuleBuilder<Plain>& m) { m.Sync("ping", &Plain::Ping); }
    int Ping() { return 1; }
};
}  // namespace

TEST(ModuleBuilder, ProviderOfRegistersEachModuleByItsNameAndEventRowsEmitOnTheDeviceEmitter) {
    auto provider = ProviderOf<Emitter, Plain>("Sample.ReactPackageProvider");
    EXPECT_EQ(provider->ClassName(), "Sample.ReactPackageProvider");
    ::Velmo::Testing::HostHarness host({provider});
    EXPECT_EQ(*host.Call("Plain", "ping").result, 1);
    ASSERT_TRUE(host.Call("Emitter", "fire", {7}).ok());
    auto events = host.WaitForEvents("changed");
    EXPECT_EQ(events[0].emitter, "RCTDeviceEventEmitter");
    // The event's value arrives wrapped in an argument array, so 7 becomes [7].
    EXPECT_EQ(events[0].args, Json::array({7}));
}

namespace {
// Rows posted to the UI dispatcher with lenient arguments by default, and one kept on the JavaScript thread.
struct Posted {
    static constexpr std::string_view ModuleName = "Posted";
    static void Register(ModuleBuilder<Posted>& m) {
        // Rows that pass options of their own override only the fields they name: "inline" changes
        // the thread but still reads leniently.
        m.SetDefaults({.runsOn = RunsOn::UIThread, .arguments = ArgumentReading::Lenient});
        m.Promise("where", &Posted::Where, "Posted.Where error");
        m.Promise("settleWhere", &Posted::SettleWhere, "Posted.SettleWhere error");
        m.Promise("inline", &Posted::Where, "Posted.Inline error", {.runsOn = RunsOn::JavaScriptThread});
        m.Promise("strict", &Posted::Where, "Posted.Strict error", {.arguments = ArgumentReading::Strict});
        m.Promise("fails", &Posted::Fails, "Posted.Fails error");
        // Register is static and has no this, so the initializer captures the module pointer. It
        // has to run before any row is called, since Where and SettleWhere take their dispatchers
        // from the stored context.
        m.Initializer([self = m.ModulePtr()](const ReactContext& c) { self->context = c; });
    }
    // The thread it ran on and the arguments as read.
    Json Where(std::optional<std::string> text, float number, std::int32_t integer, bool flag) {
        return Json{{"ui", context.UIDispatcher().HasThreadAccess()},
                    {"js", context.JSDispatcher().HasThreadAccess()},
                    {"args", {text ? Json(*text) : Json(), number, integer, flag}}};
    }
    void SettleWhere(ReactPromise<bool> p) { p.Resolve(context.UIDispatcher().HasThreadAccess()); }
    bool Fails() { throw std::runtime_error("broken"); }
    ReactContext context;
};
// A plain std::string has no lenient reading, whereas the std::optional<std::string> that Where
// takes can be left empty.
struct NotLoose {
    static void Register(ModuleBuilder<NotLoose>& m) {
        m.Promise("take", &NotLoose::Take, "NotLoose.Take error", {.arguments = ArgumentReading::Lenient});
    }
    int Take(std::string) { return 0; }
};
}  // namespace

TEST(ModuleBuilder, RowOptionsPostTheBodyToTheUiThreadAndReadArgumentsLeniently) {
    ::Velmo::Testing::HostHarness host({ProviderOf<Posted>("Posted.ReactPackageProvider")});
    // For {1, "x"}, 1 is not a string and gives null, "x" is not a number and gives 0, and the two
    // missing arguments give 0 and false.
    Json posted{{"ui", true}, {"js", false}, {"args", {nullptr, 0, 0, false}}};
    EXPECT_EQ(*host.Call("Posted", "where", {1, "x"}).result, posted);  // mistyped and missing: empty
    // The fraction is dropped for the integer parameter: 7.9 is read as 7, while the float keeps
    // 2.5.
    EXPECT_EQ(*host.Call("Posted", "where", {"a", 2.5, 7.9, true}).result,
              (Json{{"ui", true}, {"js", false}, {"args", {"a", 2.5, 7, true}}}));
    EXPECT_EQ(*host.Call("Posted", "settleWhere").result, true);
    EXPECT_EQ(*host.Call("Posted", "inline").result,
              (Json{{"ui", false}, {"js", true}, {"args", {nullptr, 0, 0, false}}}));
    // The text and the number are read successfully, so the first argument to fail is the integer
    // at index 2, counted from zero.
    EXPECT_EQ(*host.Call("Posted", "strict", {"a", 1}).error, "Posted.Strict error: Argument 2 is missing.");
    EXPECT_EQ(*host.Call("Posted", "fails").error, "Posted.Fails error: broken");
    // A row that asks for lenient reading of a type that has none is refused when the module is built.
    struct Discard final : IReactModuleBuilder {
        void AddInitializer(Initializer) override {}
        void AddConstantProvider(ConstantProvider) override {}
        void AddPromiseMethod(std::string, PromiseMethod) override {}
        void AddFireAndForgetMethod(std::string, FireAndForgetMethod) override {}
        void AddSyncMethod(std::string, SyncMethod) override {}
    } discard;
    // The builder needs somewhere to register its rows, but only the exception from Register
    // matters here, so the target ignores everything.
    ModuleBuilder<NotLoose> builder(discard, std::make_shared<NotLoose>());
    EXPECT_THROW(NotLoose::Register(builder), std::logic_error);
}

TEST(EventSlot, AnUnconnectedSlotDropsTheEventAndCopiesShareTheConnection) {
    EventSlot<int> slot;
    slot(1);  // no instance yet: nothing happens
    // The copy is taken before Connect and still delivers 2, so the connection lives in state
    // shared by the copies. The earlier 1 is not kept for later delivery, which is why seen holds
    // only 2.
    auto copy = slot;
    std::vector<int> seen;
    slot.Connect([&](const int& v) { seen.push_back(v); });
    copy(2);
    EXPECT_EQ(seen, std::vector<int>{2});
}
