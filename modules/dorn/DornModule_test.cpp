// "DornModule" through the bridge against a scripted BIOS behind the WMI service.
#include "modules/dorn/DornModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "bridge/sdks/dorn/DornTestSupport.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"

namespace QX::AF::ES::Dorn {
namespace {

using namespace Qx::Bridge::Client::SDKs::DornSDK::Testing;

constexpr std::int32_t Read = 1;

class DornModuleTest : public BiosTest {
protected:
    // The warranty block "211118" and a features block that says two-digit years.
    void WarrantyBlocks() {
        // The text reads as year, month, day: "211118" is 21, 11, 18, which the tests expect as
        // 11/18/2021 in the American form.
        Bios(Read, 16, Padded(Ascii("211118"), 128));
        Bios(Read, 13, Padded({0x00, 0x00}, 128));
    }
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

TEST_F(DornModuleTest, RegistersOnePromiseAndNoConstants) {
    EXPECT_EQ(js.Methods("DornModule"), ParseJson(R"([{"name":"getWarranty","kind":"promise"}])"));
    EXPECT_EQ(js.Constants("DornModule"), Json::object());
}

TEST_F(DornModuleTest, TheWarrantyDateIsTheCurrentCulturesShortDate) {
    WarrantyBlocks();
    // One harness serves both cultures, so the second pass shows that the culture is looked up at
    // each call and not kept from the first.
    for (const auto& [culture, date] : std::vector<std::pair<const char*, const char*>>{
             {"en_US.UTF-8", "11/18/2021"}, {"de_DE.UTF-8", "18.11.2021"}}) {
        ::Velmo::Testing::EnvVar locale("LC_ALL", culture);
        EXPECT_EQ(js.Call("DornModule", "getWarranty", {""}).result->dump(),
                  Json({{"result", true}, {"date", date}}).dump())
            << culture;
    }
}

TEST_F(DornModuleTest, ABiosRefusalResolvesFalseWithTheInputUnchanged) {
    WarrantyBlocks();
    // This replaces the good answer scripted just above for the same block with return code 1 and
    // no data; the features block still answers.
    Bios(Read, 16, {}, 1);
    EXPECT_EQ(js.Call("DornModule", "getWarranty", {""}).result->dump(), R"({"result":false,"date":""})");
    EXPECT_EQ(js.Call("DornModule", "getWarranty", {"x"}).result->dump(), R"({"result":false,"date":"x"})");
    EXPECT_EQ(js.Call("DornModule", "getWarranty", {nullptr}).result->dump(), R"({"result":false,"date":""})");
}

// Two calls are made from threads of their own, because each blocks its caller until the answer is
// there.
TEST_F(DornModuleTest, OtherCallsWaitWhileTheJavaScriptThreadWaitsForTheBios) {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    host.On(Wmi, 2, [&entered, &first, released](const std::string&, const ProgressSink&) {
        // exchange returns true to the first request alone. Later ones skip the wait, and must
        // also skip set_value, which throws when called a second time.
        if (first.exchange(false)) {
            entered.set_value();
            released.wait();
        }
        return ServiceReply{0, R"({"result":{"returnCode":1,"returnData":""}})"};
    });
    auto held = std::async(std::launch::async, [&] { return js.Call("DornModule", "getWarranty", {"x"}); });
    // The first call has to be inside the service before the second is made, or the second could
    // be the one that gets held.
    entered.get_future().wait();
    auto next = std::async(std::launch::async, [&] { return js.Call("DornModule", "getWarranty", {"y"}); });
    // The BIOS has not answered the first call: nothing else is served on the JavaScript thread.
    EXPECT_EQ(next.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // The timeout check above does not end the test when it fails, so this line is still reached.
    // Leaving earlier would hang, as the future of std::async waits for its thread when destroyed.
    release.set_value();
    EXPECT_EQ(held.get().result->dump(), R"({"result":false,"date":"x"})");
    EXPECT_EQ(next.get().result->dump(), R"({"result":false,"date":"y"})");
}

}  // namespace
}  // namespace QX::AF::ES::Dorn
