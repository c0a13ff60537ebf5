// "NetworkBoosterModule" through the bridge, over a substitute proxy and over the SDK against a scripted
// application-helper service.
#include "modules/networkbooster/NetworkBoosterModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "bridge/testing/BridgeTestSupport.h"
#include "testing/HostHarness.h"

namespace QX::AF::ES::NetworkBooster {
namespace {

using ::testing::ElementsAre;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceReply;

// Initialising this variable registers the environment before main runs the tests. GoogleTest
// takes ownership of the object, so nothing here may delete it.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

// Answers from fields; records what it was given and whether it ran on the JavaScript thread; throws
// `failure` from every operation when set.
class FakeHelper : public INetworkBoosterHelper {
public:
    // Note calls this while it holds mutex_, so a replacement must not call Calls() or
    // OnJsThread(): the mutex is not recursive. The default lets the fake work without a harness.
    std::function<bool()> onJsThread = [] { return false; };
    std::optional<std::string> failure;
    // The answer fields are read without mutex_, so a test sets them before it makes the call that
    // reads them.
    std::vector<std::optional<Records::AdapterInfo>> adapters;
    std::vector<Records::AppList> apps;
    // All three values are exact in binary, so the dumped JSON can be compared as text without
    // rounding noise.
    Records::TotalBandwidth bandwidth{1.5, 2.25, 3.75};
    Records::MultiForceInfo multiForce{1, 0, 0, 1};

    void CloseRPCConnection() override { Note("CloseRPCConnection"); }
    // The comma operator runs Note first and then yields the answer. When `failure` is set, Note
    // throws and no answer is returned. The operations below use the same form.
    bool ChkReallocateMem() override { return Note("ChkReallocateMem"), true; }
    std::vector<std::optional<Records::AdapterInfo>> GetAdapterInfo() override {
        return Note("GetAdapterInfo"), adapters;
    }
    std::vector<Records::AppList> GetAppList(std::int32_t mode) override {
        // Arguments follow the name after a space. Calls() thus shows what was passed, while Note
        // can still cut the bare name off at the first space.
        return Note("GetAppList " + std::to_string(mode)), apps;
    }
    Records::TotalBandwidth GetBandwidthUsage() override { return Note("GetBandwidthUsage"), bandwidth; }
    Records::MultiForceInfo GetMultiForceInfo() override { return Note("GetMultiForceInfo"), multiForce; }
    bool GetMultiForceState() override { return Note("GetMultiForceState"), false; }
    std::int32_t Initial() override { return Note("Initial"), 7; }
    bool SetAppBlock(Records::SetAppRequest r) override {
        return Note("SetAppBlock " + std::to_string(r.AppIndex) + " " + std::to_string(r.AppValue)), true;
    }
    bool SetAppPriority(Records::SetAppRequest r) override {
        return Note("SetAppPriority " + std::to_string(r.AppIndex) + " " + std::to_string(r.AppValue)), true;
    }
    bool SetAutoHighPriorityProcesses(const std::vector<std::string>& processes) override {
        std::string list;
        // Brackets keep the names apart and make an empty list visible: no names leaves just the
        // trailing space, whereas a single empty name would give "[]".
        for (const auto& p : processes) list += "[" + p + "]";
        return Note("SetAutoHighPriorityProcesses " + list), true;
    }
    bool SetMultiForce(Records::SetMultiForceRequest r) override {
        // The four numbers are joined without separators, which stays readable only for single
        // digits: 1, 0, 2, 1 becomes "SetMultiForce 1021".
        return Note("SetMultiForce " + std::to_string(r.ONnOFF) + std::to_string(r.AdaIndex_High) +
                    std::to_string(r.AdaIndex_Medium) + std::to_string(r.AdaIndex_Low)),
               true;
    }
    bool SetTopProcess(std::string foreground) override { return Note("SetTopProcess " + foreground), true; }
    std::int32_t UnInitial() override { return Note("UnInitial"), 0; }

    // Returns a copy taken under the lock, because calls are recorded on pool threads as well as
    // on the JavaScript thread.
    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> OnJsThread() const {
        std::lock_guard lock(mutex_);
        return jsThread_;
    }

private:
    // Every operation passes through here. The call is recorded before `failure` is thrown, so a
    // failing call still appears in Calls(), and the throw happens after the lock is released.
    void Note(std::string call) {
        {
            std::lock_guard lock(mutex_);
            // This must come before the move below, which empties `call`. For a call without
            // arguments find returns npos, and substr then keeps the whole name.
            if (onJsThread()) jsThread_.push_back(call.substr(0, call.find(' ')));
            calls_.push_back(std::move(call));
        }
        if (failure) throw std::runtime_error(*failure);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::string> jsThread_;
};

// The member order matters: `js` is built from `fake`, so `fake` is declared first and is also
// destroyed last.
class NetworkBoosterModuleTest : public ::testing::Test {
protected:
    NetworkBoosterModuleTest() {
        // Set in the constructor body, when `js` already exists; the fake itself is created before
        // there is a dispatcher to ask.
        fake->onJsThread = [this] { return js.Instance().JSDispatcher().HasThreadAccess(); };
    }
    // Shared with the provider's factory below, so the module calls the very object whose fields
    // and records the test uses.
    std::shared_ptr<FakeHelper> fake = std::make_shared<FakeHelper>();
    ::Velmo::Testing::HostHarness js{{AppFramework::Common::ProviderOf<NetworkBoosterModule>(
        "P", [f = fake] { return std::make_shared<NetworkBoosterModule>(f); })}};
};

// Uses the module's own provider rather than the fixture's, so its class name is checked too. No
// method that reaches a proxy is called here.
TEST_F(NetworkBoosterModuleTest, RegistersItsFourteenPromiseMethodsInOrderAndNoConstants) {
    auto provided = MakeReactPackageProvider();
    EXPECT_EQ(provided->ClassName(), "QX.AF.ES.NetworkBooster.ReactPackageProvider");
    ::Velmo::Testing::HostHarness real{{provided}};
    Json names = Json::array();
    for (const auto& m : real.Methods("NetworkBoosterModule")) {
        EXPECT_EQ(m["kind"], "promise") << m;
        names.push_back(m["name"]);
    }
    // Arrays compare element by element, so a method registered in another position fails the test
    // just as a missing one does.
    EXPECT_EQ(names,
              Json({"closeRPCConnection", "chkReallocateMem", "getAdapterInfo", "getAppList", "getBandwidthUsage",
                    "getMultiForceInfo", "getMultiForceState", "initial", "setAppBlock", "setAppPriority",
                    "setAutoHighPriorityProcesses", "setMultiForce", "setTopProcess", "unInitial"}));
    EXPECT_EQ(real.Constants("NetworkBoosterModule"), Json::object());
    // The promise method must not bring a synchronous twin along with it.
    EXPECT_FALSE(real.Call("NetworkBoosterModule", "closeRPCConnectionSync").ok());
}

// The results are compared as dumped text, which pins the order of the keys as well as their names
// and values.
TEST_F(NetworkBoosterModuleTest, RecordsBecomeObjectsUnderTheModulesNamesWithAbsentTextsEmpty) {
    Records::AdapterInfo wired{"Ethernet", "2.5G", "192.168.1.20", "00-E0", 2500.0, "Connected"};
    Records::AdapterInfo unnamed{"Wi-Fi", std::nullopt, std::nullopt, std::nullopt, 0.5, std::nullopt};
    fake->adapters = {wired, unnamed};
    // The order value 5000000000 does not fit in 32 bits, so a narrowing on the way to JavaScript
    // would show. The second record is value-initialised and must give empty texts and zeros, not
    // nulls.
    fake->apps = {{"arena.exe", "C:\\Games\\arena.exe", 24, 96, 1, 0, 5000000000}, {}};
    EXPECT_EQ(js.Call("NetworkBoosterModule", "getAdapterInfo").result->dump(),
              R"([{"adaType":"Ethernet","adaName":"2.5G","adaIP":"192.168.1.20","adaMAC":"00-E0","adaSpeed":2500,)"
              R"("adaState":"Connected"},{"adaType":"Wi-Fi","adaName":"","adaIP":"","adaMAC":"","adaSpeed":0.5,)"
              R"("adaState":""}])");
    EXPECT_EQ(js.Call("NetworkBoosterModule", "getAppList", {2}).result->dump(),
              R"([{"appName":"arena.exe","appPath":"C:\\Games\\arena.exe","appUP":24,"appDW":96,"appPri":1,)"
              R"("appBlk":0,"appOrder":5000000000},{"appName":"","appPath":"","appUP":0,"appDW":0,"appPri":0,)"
              R"("appBlk":0,"appOrder":0}])");
    EXPECT_EQ(js.Call("NetworkBoosterModule", "getBandwidthUsage").result->dump(),
              R"({"totalUp":1.5,"totalDw":2.25,"totalBandwidth":3.75})");
    EXPECT_EQ(js.Call("NetworkBoosterModule", "getMultiForceInfo").result->dump(),
              R"({"isSupport":1,"dfHigh":0,"dfMedium":0,"dfLow":1})");
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "initial").result, 7);
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "setMultiForce", {1, 0, 2, 1}).result, true);
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "setTopProcess", {"game.exe"}).result, true);
    // The calls are listed in the order made, which also shows that each JavaScript call reached
    // the proxy exactly once.
    EXPECT_THAT(fake->Calls(), ElementsAre("GetAdapterInfo", "GetAppList 2", "GetBandwidthUsage", "GetMultiForceInfo",
                                           "Initial", "SetMultiForce 1021", "SetTopProcess game.exe"));

    fake->adapters = {};
    // No adapters is a valid answer and resolves to an empty array, unlike the absent entry tried
    // next.
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "getAdapterInfo").result, Json::array());
    // The SDK's failed read (one absent entry) is a rejection, not an adapter.
    fake->adapters = {std::nullopt};
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "getAdapterInfo").error,
              "NetworkBoosterModule.GetAdapterInfo error: Object reference not set to an instance of an object.");
}

// The same kind of index is converted in two ways, so each method needs its own cases; the 1 in
// each expected call is the application value passed along.
TEST_F(NetworkBoosterModuleTest, PriorityTruncatesTheIndexAndBlockingRoundsItHalfToEven) {
    struct Case {
        const char* method;
        double index;
        const char* sent;
    };
    // The cases separate the rules: 2.5 gives 2 where rounding half away from zero would give 3,
    // 3.5 gives 4 where truncation would give 3, and 2.6 gives 3, so only exact halves go to the
    // even neighbour. For priority, -2.9 gives -2, not the floor of -3.
    for (const auto& c : std::vector<Case>{{"setAppPriority", 2.9, "SetAppPriority 2 1"},
                                           {"setAppPriority", -2.9, "SetAppPriority -2 1"},
                                           {"setAppBlock", 2.5, "SetAppBlock 2 1"},
                                           {"setAppBlock", 3.5, "SetAppBlock 4 1"},
                                           {"setAppBlock", -2.5, "SetAppBlock -2 1"},
                                           {"setAppBlock", 2.6, "SetAppBlock 3 1"}}) {
        EXPECT_EQ(*js.Call("NetworkBoosterModule", c.method, {c.index, 1}).result, true) << c.method << c.index;
        EXPECT_EQ(fake->Calls().back(), c.sent);
    }
    // Beyond the signed 64-bit range neither is sent.
    auto calls = fake->Calls().size();
    for (const auto& [method, prefix] : std::vector<std::pair<const char*, std::string>>{
             {"setAppPriority", "NetworkBoosterModule.SetAppPriority error: "},
             {"setAppBlock", "NetworkBoosterModule.SetAppBlock error: "}}) {
        // One index lies beyond each end of the range, which runs to about 9.22e18 either way.
        for (double index : {1e19, -9.3e18})
            EXPECT_EQ(*js.Call("NetworkBoosterModule", method, {index, 1}).error,
                      prefix + "Value was either too large or too small for an Int64.");
    }
    // The index is converted before the proxy is called, so the four rejected calls leave no
    // record.
    EXPECT_EQ(fake->Calls().size(), calls);
    // The limits are not symmetric. -2^63 is exact as a double and is the lowest index accepted,
    // while 2^63 is one more than the largest 64-bit integer and is already refused. NaN needs its
    // own check because it compares false with both bounds.
    EXPECT_EQ(TruncatedIndex(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(TruncatedIndex(std::nan("")), std::overflow_error);
    EXPECT_THROW(RoundedIndex(9223372036854775808.0), std::overflow_error);
}

TEST_F(NetworkBoosterModuleTest, AutoHighPriorityNamesAreTextsAsTheyStandAndAnythingButAnArrayIsNone) {
    // Elements that are not strings are kept as their JSON text instead of being dropped or
    // refused, so null becomes the name "null" and the object becomes {"a":1}.
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "setAutoHighPriorityProcesses",
                       {Json::array({"Game.exe", 5, 2.5, true, nullptr, Json{{"a", 1}}})})
                   .result,
              true);
    EXPECT_EQ(fake->Calls().back(), R"(SetAutoHighPriorityProcesses [Game.exe][5][2.5][true][null][{"a":1}])");
    // The last value is an object with the key "0", which looks like an array by its index but is
    // not one. In each case the proxy is still called, with an empty list.
    for (const Json& notAnArray : {Json("x"), Json(nullptr), Json{{"0", "Game.exe"}}}) {
        EXPECT_EQ(*js.Call("NetworkBoosterModule", "setAutoHighPriorityProcesses", {notAnArray}).result, true);
        EXPECT_EQ(fake->Calls().back(), "SetAutoHighPriorityProcesses ");
    }
    // Leaving the argument out resolves as well, rather than rejecting for a missing parameter.
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "setAutoHighPriorityProcesses").result, true);
}

// Calls two JavaScript-thread methods and three pool methods, then compares where the fake saw
// each of them run.
TEST_F(NetworkBoosterModuleTest, OnlyCloseAndTheAutoHighPriorityListRunOnTheJavaScriptThread) {
    EXPECT_TRUE(js.Call("NetworkBoosterModule", "closeRPCConnection").result->is_null());
    js.Call("NetworkBoosterModule", "setAutoHighPriorityProcesses", {Json::array()});
    js.Call("NetworkBoosterModule", "chkReallocateMem");
    js.Call("NetworkBoosterModule", "getMultiForceState");
    js.Call("NetworkBoosterModule", "unInitial");
    EXPECT_THAT(fake->OnJsThread(), ElementsAre("CloseRPCConnection", "SetAutoHighPriorityProcesses"));
    // All five calls arrived, so the three names absent from the list above ran on another thread
    // and were not simply lost.
    EXPECT_EQ(fake->Calls().size(), 5u);
}

// Goes through all fourteen methods, so an error prefix copied from a neighbouring method is
// caught.
TEST_F(NetworkBoosterModuleTest, AFailingProxyRejectsEveryMethodWithItsPrefix) {
    fake->failure = "engine gone";
    struct Case {
        // The JavaScript name begins in lower case, while the error prefix uses the C++ method
        // name, as in "initial" and "Initial".
        const char* method;
        Json args;
        const char* prefix;
    };
    for (const auto& c : std::vector<Case>{
             {"closeRPCConnection", Json::array(), "CloseRPCConnection"},
             {"chkReallocateMem", Json::array(), "ChkReallocateMem"},
             {"getAdapterInfo", Json::array(), "GetAdapterInfo"},
             {"getAppList", {1}, "GetAppList"},
             {"getBandwidthUsage", Json::array(), "GetBandwidthUsage"},
             {"getMultiForceInfo", Json::array(), "GetMultiForceInfo"},
             {"getMultiForceState", Json::array(), "GetMultiForceState"},
             {"initial", Json::array(), "Initial"},
             {"setAppBlock", {1.0, 1}, "SetAppBlock"},
             {"setAppPriority", {1.0, 1}, "SetAppPriority"},
             {"setAutoHighPriorityProcesses", {Json::array()}, "SetAutoHighPriorityProcesses"},
             {"setMultiForce", {1, 0, 0, 0}, "SetMultiForce"},
             {"setTopProcess", {"x"}, "SetTopProcess"},
             {"unInitial", Json::array(), "UnInitial"},
         }) {
        auto answer = js.Call("NetworkBoosterModule", c.method, c.args);
        EXPECT_FALSE(answer.ok()) << c.method;
        // value_or turns a missing error into a plain mismatch; dereferencing an empty optional
        // would be undefined.
        EXPECT_EQ(answer.error.value_or(""), std::string("NetworkBoosterModule.") + c.prefix + " error: engine gone");
    }
}

// Runs the default proxy and the real SDK client against a scripted endpoint, so the connection
// itself can be counted.
TEST(NetworkBoosterModuleOverTheSdk, CloseRpcConnectionClosesTheApplicationHelperClientAndTheNextCallOpensAgain) {
    Qx::Bridge::Testing::HostedServices services({"QXAppHelperRpcEndpoint"});
    // Scripts the reply behind both "initial" calls; its result of 1 is what they resolve to.
    services->On("NetworkBoosterService", 0x10, [](const std::string&, const ProgressSink&) {
        return ServiceReply{0, R"({"result":1})"};
    });
    services->Start();
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
    EXPECT_TRUE(js.Call("NetworkBoosterModule", "closeRPCConnection").result->is_null());  // nothing open
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "initial").result, 1);
    EXPECT_TRUE(js.Call("NetworkBoosterModule", "closeRPCConnection").result->is_null());
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "initial").result, 1);
    // One open for each "initial". A third would mean that closing with nothing open had made a
    // connection, and a single one that the second close had left the old connection in use.
    EXPECT_EQ(services->Opens().size(), 2u);
}

}  // namespace
}  // namespace QX::AF::ES::NetworkBooster
