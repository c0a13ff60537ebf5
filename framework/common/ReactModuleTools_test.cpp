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
            std::rethrow_if_nested(e);
            ADD_FAILURE() << "no nested error";
        } catch (const std::runtime_error& inner) {
            EXPECT_EQ(inner.what(), message);
        }
    }
    return got;
}

enum class Kind : std::int32_t { B = 4, A = 0 };
enum class Signed : std::int32_t { Minus = -1, Zero = 0 };
}  // namespace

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
    EXPECT_EQ(RejectionOf("LoggingTransportModule.Log error:", "Y"), "LoggingTransportModule.Log error:: Y");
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
        m.Promise("add", &Sample::Add, "Sample.Add error");
        m.Promise("settle", &Sample::Settle, "Sample.Settle error");
        m.Promise("nothing", &Sample::Nothing, "Sample.Nothing error");
        m.Sync("twice", &Sample::Twice);
        m.FireAndForget("poke", &Sample::Poke);
        m.Constants([](ConstantWriter& w) { ReactModuleTools::RegisterEnum<Kind>(w); });
    }
    int Add(int a, std::optional<int> b) {
        if (a < 0) throw std::runtime_error("negative");
        return a + b.value_or(100);
    }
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
    EXPECT_EQ(*host.Call("Sample", "add", {"x"}).error, "Sample.Add error: Argument 0 must be a number.");
    EXPECT_EQ(*host.Call("Sample", "add", Json::array()).error, "Sample.Add error: Argument 0 is missing.");
    EXPECT_EQ(*host.Call("Sample", "settle", {"a"}).result, "a!");
    EXPECT_EQ(*host.Call("Sample", "settle", {""}).error, "Sample.Settle error: empty");
    EXPECT_TRUE(host.Call("Sample", "nothing").result->is_null());
    EXPECT_EQ(*host.Call("Sample", "twice", {1.25}).result, 2.5);
    EXPECT_TRUE(host.Call("Sample", "poke", {1}).ok());
    EXPECT_EQ(host.Constants("Sample"), Json({{"Kind_A", 0}, {"Kind_B", 4}}));
}

namespace {
// Two modules of one provider: one raising an event from a thread of its own, one plain.
struct Emitter {
    static constexpr std::string_view ModuleName = "Emitter";
    static void Register(ModuleBuilder<Emitter>& m) {
        m.Event("changed", &Emitter::Changed);
        m.Sync("fire", &Emitter::Fire);
    }
    EventSlot<int> Changed;
    void Fire(int value) {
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
    EXPECT_EQ(events[0].args, Json::array({7}));
}

TEST(EventSlot, AnUnconnectedSlotDropsTheEventAndCopiesShareTheConnection) {
    EventSlot<int> slot;
    slot(1);  // no instance yet: nothing happens
    auto copy = slot;
    std::vector<int> seen;
    slot.Connect([&](const int& v) { seen.push_back(v); });
    copy(2);
    EXPECT_EQ(seen, std::vector<int>{2});
}
