// "DornModule" through the bridge against the simulated WMI service's BIOS commands.
#include "modules/dorn/DornModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "bridge/sdks/wmi/WMIEnums.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"
#include "tools/services/ServiceTestSupport.h"

namespace QX::AF::ES::Dorn {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceReply;
using Cmd = Qx::Bridge::Client::SDKs::WMISDK::Enums::WMIServiceCommands;

// The BIOS's warranty block (command 1, type 16): "211118", two-digit years; its features block (type 13)
// says two-digit years.
constexpr const char* kWarranty = R"({"biosCommands": [
    {"command": 1, "commandType": 16, "returnCode": 0, "returnData": "MjExMTE4"},
    {"command": 1, "commandType": 13, "returnCode": 0, "returnData": "AAAAAA=="}]})";
// A BIOS that refuses the warranty read.
constexpr const char* kRefused = R"({"biosCommands": [
    {"command": 1, "commandType": 16, "returnCode": 1, "returnData": ""},
    {"command": 1, "commandType": 13, "returnCode": 0, "returnData": "AAAAAA=="}]})";

class DornModuleTest : public ::Velmo::Tools::Services::Testing::SimulatorTest {
protected:
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};

TEST_F(DornModuleTest, RegistersOnePromiseAndNoConstants) {
    EXPECT_EQ(host.Methods("DornModule"), ParseJson(R"([{"name":"getWarranty","kind":"promise"}])"));
    EXPECT_EQ(host.Constants("DornModule"), Json::object());
}

TEST_F(DornModuleTest, TheWarrantyDateIsTheCurrentCulturesShortDate) {
    Serve("WMIService", ParseJson(kWarranty));
    for (const auto& [culture, date] : std::vector<std::pair<const char*, const char*>>{
             {"en_US.UTF-8", "11/18/2021"}, {"de_DE.UTF-8", "18.11.2021"}}) {
        ::Velmo::Testing::EnvVar locale("LC_ALL", culture);
        EXPECT_EQ(host.Call("DornModule", "getWarranty", {""}).result->dump(),
                  Json({{"result", true}, {"date", date}}).dump())
            << culture;
    }
}

TEST_F(DornModuleTest, ABiosRefusalResolvesFalseWithTheInputUnchanged) {
    Serve("WMIService", ParseJson(kRefused));
    EXPECT_EQ(host.Call("DornModule", "getWarranty", {""}).result->dump(), R"({"result":false,"date":""})");
    EXPECT_EQ(host.Call("DornModule", "getWarranty", {"x"}).result->dump(), R"({"result":false,"date":"x"})");
    EXPECT_EQ(host.Call("DornModule", "getWarranty", {nullptr}).result->dump(), R"({"result":false,"date":""})");
}

TEST_F(DornModuleTest, OtherCallsWaitWhileTheJavaScriptThreadWaitsForTheBios) {
    Serve("WMIService", ParseJson(kWarranty));
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    simulator->Host().On("WMIService", static_cast<std::uint32_t>(Cmd::ExecuteBiosWmiCommand),
                         [&entered, &first, released](const std::string&, const ProgressSink&) {
                             if (first.exchange(false)) {
                                 entered.set_value();
                                 released.wait();
                             }
                             return ServiceReply{0, R"({"result":{"returnCode":1,"returnData":""}})"};
                         });
    auto held = std::async(std::launch::async, [&] { return host.Call("DornModule", "getWarranty", {"x"}); });
    entered.get_future().wait();
    auto next = std::async(std::launch::async, [&] { return host.Call("DornModule", "getWarranty", {"y"}); });
    // The BIOS has not answered the first call: nothing else is served on the JavaScript thread.
    EXPECT_EQ(next.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(held.get().result->dump(), R"({"result":false,"date":"x"})");
    EXPECT_EQ(next.get().result->dump(), R"({"result":false,"date":"y"})");
}

}  // namespace
}  // namespace QX::AF::ES::Dorn
