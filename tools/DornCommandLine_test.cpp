// velmo-dorn in process against the simulated BIOS: each operation's line and exit status, argument
// errors, and listening until the input closes.
#include "tools/DornCommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "bridge/sdks/dorn/BatteryTestLog.h"
#include "bridge/sdks/dorn/DornTestSupport.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/PowerSupply.h"
#include "testing/TestSupport.h"
#include "tools/services/ServiceTestSupport.h"
#include "tools/services/WmiService.h"

namespace Velmo::Tools {
namespace {

using namespace Services::Testing;
using Qx::Bridge::Client::SDKs::DornSDK::Testing::YearFormatScope;

const Json kWmi = ParseJson(R"({
    "namespaces": {"ROOT\\QX\\InstrumentedBIOS": {"QXBIOS_BIOSEnumeration": [
        {"Name": "Fast Charge", "CurrentValue": "Disable"}]}},
    "bios": {"warranty": "211118", "words": {"lastHotKey": 258}, "switchThreshold": 20,
             "usbTypeC": "AQQRLAEA"}
})");

struct Run {
    int exit;
    std::string out;
    std::string err;
};

Run Dorn(std::vector<std::string> args, std::string input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    int exit = RunDornCommand(args, in, out, err);
    return {exit, out.str(), err.str()};
}

class DornCommandLineTest : public SimulatorTest {
protected:
    void SetUp() override { Serve("WMIService", kWmi); }
    YearFormatScope yearFormat;
};

TEST_F(DornCommandLineTest, AnOperationPrintsItsResultAndValueAndExitsByTheResult) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
        int exit;
    };
    const Case cases[] = {
        {{"Diagnostics.GetWarranty"}, R"({"result":true,"value":"11/18/2021"})", 0},
        {{"Diagnostics.SetWarranty", "1/2/2030"}, R"({"result":true,"value":null})", 0},
        {{"Diagnostics.GetWarranty"}, R"({"result":true,"value":"1/2/2030"})", 0},
        {{"HotKeys.GetLastHotKey"}, R"({"result":true,"value":258})", 0},
        {{"HotKeys.SetSingleScanCode", "0x100000000"}, R"({"result":false,"value":null})", 1},
        {{"PowerControl.SetBatterySwitchThreshold", "300"}, R"({"result":false,"value":null})", 1},
        {{"PowerControl.GetBatterySwitchThreshold"}, R"({"result":true,"value":20})", 0},
        {{"PowerControl.SetFastCharge", "true"}, R"({"result":true,"value":null})", 0},
        {{"PowerControl.GetFastCharge"}, R"({"result":true,"value":true})", 0},
        {{"PowerControl.GetBatteryInfo", "1"}, R"({"result":false,"value":""})", 1},
        {{"PowerControl.GetPasswordEnabled"}, R"({"result":false,"value":false})", 1},
        {{"DornSdkHelper.GetFeatureWarrantyYearDigits"}, R"({"result":true,"value":false})", 0},
        {{"Platform.GetUSBCConfiguration"},
         R"({"result":true,"value":{"NumberOfPorts":1,"SizeOfPort":4,"BasicUsbSupport":true,)"
         R"("Usb31Gen2Support":false,"UpstreamPowerDeliverySupport":false,"DownstreamPowerDeliverySupport":false,)"
         R"("DisplayPortSupport":true,"ThunderboltSupport":false,"DisplayPortLaneX2Support":false,)"
         R"("DisplayPortLaneX4Support":false,"MaxUpstreamPower":0,"MaxDownstreamPower":300}})",
         0},
    };
    for (const auto& c : cases) {
        auto run = Dorn(c.args);
        EXPECT_EQ(run.out, c.line + "\n") << c.args[0];
        EXPECT_EQ(run.exit, c.exit) << c.args[0];
    }
}

TEST_F(DornCommandLineTest, UnknownOperationsAndBadArgumentsShowTheUsage) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"Nope.Nothing"},
                                                 {"HotKeys.SetSingleScanCode"},
                                                 {"HotKeys.SetSingleScanCode", "x"},
                                                 {"PowerControl.SetFastCharge", "yes"},
                                                 {"HotKeys.GetLastHotKey", "1"},
                                                 {"Diagnostics.GetBatteryTest"},
                                                 {"Diagnostics.GetBatteryTest", "256"},
                                                 {"listen"},
                                                 {"listen", "thermal"}}) {
        auto run = Dorn(args);
        EXPECT_EQ(run.exit, DornExitUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, ::testing::HasSubstr("usage: velmo-dorn CLASS.OPERATION"));
    }
    EXPECT_THAT(Dorn({}).err, ::testing::HasSubstr("  PowerControl.SetBatterySwitchThreshold N\n"));
    EXPECT_TRUE(simulator->Host().Commands().empty());
}

TEST(DornBatteryTest, TheSampleMachinesBatteryTestPrintsItsRecordsAndAppendsToTheLog) {
    ::Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;
    std::filesystem::path file = VELMO_SAMPLE_PROFILE;
    ServiceSimulator simulator(ServiceSimulator::ReadProfile(file), file.parent_path());
    simulator.Start();
    Velmo::Testing::TempDir data;
    Velmo::Testing::EnvVar dataDir("VELMO_DATA_DIR", data.Str());
    Platform::WinRT::ApplicationData::ResetForTesting();
    Platform::WinRT::PowerSupplyClass::SetStatus(Platform::WinRT::PowerSupplyStatus::Adequate);
    Platform::WinRT::PowerSupplyClass::SetBatteryCount(1);
    Velmo::Testing::ManualClockScope clock;

    std::optional<Tools::Run> run;
    std::thread cli([&] { run = Dorn({"Diagnostics.GetBatteryTest", "0"}); });
    ASSERT_TRUE(clock->WaitForPending(1, std::chrono::seconds(60)));  // the 10 seconds between the reads
    clock->Advance(std::chrono::seconds(10));
    cli.join();

    const std::string logPath = Qx::Bridge::Client::SDKs::DornSDK::Helper::BatteryTestLog::Path().string();
    EXPECT_EQ(run->exit, DornExitTrue);
    Json line = ParseJson(run->out);
    EXPECT_EQ(line["result"], true);
    EXPECT_EQ(
        line["value"]["BatteryResults"],
        ParseJson(R"({"deviceInstance":0,"uiOverallTestResult":0,"uiLogicTestResult":0,"uiChargeTestResult":255})"));
    EXPECT_EQ(line["value"]["BatteryProperties"]["Manufacturer"], "231-5SA");
    EXPECT_EQ(line["value"]["BatteryVariables"]["ChargeTest"], false);
    EXPECT_EQ(line["value"]["BatteryVariables"]["AdaptiveBatteryOptimizer"], "Enabled\\Activated");
    EXPECT_EQ(line["value"]["log"], logPath);
    std::ifstream in(logPath);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_THAT(log.str(), ::testing::HasSubstr(": FamilyType: 2 - Family Consumer Notebook.\n"));
    EXPECT_THAT(log.str(), ::testing::HasSubstr(
                               ": Current is 0[mA] and Battery range between 46 and 89 percent detected on CNB.\n"));
    EXPECT_THAT(log.str(), ::testing::EndsWith(": SystemBatterySupport: 1\n"));

    Platform::WinRT::PowerSupplyClass::Reset();
    Platform::WinRT::ApplicationData::ResetForTesting();
    Qx::Bridge::Client::RpcClient::GetClientForEndpoint(Qx::Bridge::Client::RpcClient::SysInfoEndpoint)
        ->CloseConnection();
}

// An input that ends when the test says so, and an output whose lines the test can wait for.
class Pipe : public std::streambuf {
public:
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    void WaitForLine(const std::string& line) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return written_.find(line + "\n") != std::string::npos; });
    }
    std::string Written() {
        std::lock_guard lock(mutex_);
        return written_;
    }

protected:
    int_type underflow() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_; });
        return traits_type::eof();
    }
    int_type overflow(int_type c) override {
        std::lock_guard lock(mutex_);
        if (c != traits_type::eof()) written_.push_back(traits_type::to_char_type(c));
        changed_.notify_all();
        return c;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    std::string written_;
};

TEST_F(DornCommandLineTest, ListenPrintsEachEventUntilTheInputClosesThenUnregisters) {
    Pipe input, output;
    std::istream in(&input);
    std::ostream out(&output);
    std::ostringstream err;
    int exit = -1;
    std::thread cli([&] { exit = RunDornCommand({"listen", "privacy"}, in, out, err); });
    auto& wmi = *Services::WmiService::Of(simulator->Host());
    wmi.WaitForListeners(1);
    wmi.RaiseBiosEvent(20, 254 | 1 << 8 | 0xFF << 16);
    output.WaitForLine(
        R"({"data":"<?xml version=\"1.0\" encoding=\"UTF-8\"?><PrivacyPaneEventOutput xmlns=\"schemas-qx-com.dorn\">)"
        R"(<Output xmlns=\"\"><Data><State>On</State><Visibility>1</Visibility><Control>Invoke</Control></Data>)"
        R"(</Output></PrivacyPaneEventOutput>"})");
    input.Close();
    cli.join();
    EXPECT_EQ(exit, DornExitTrue);
    std::vector<std::uint32_t> listening;
    for (const auto& c : simulator->Host().Commands()) listening.push_back(c.Command);
    EXPECT_THAT(listening, ::testing::ElementsAre(4u, 8u));
    EXPECT_EQ(wmi.RaiseBiosEvent(20, 0), 0u);
}

}  // namespace
}  // namespace Velmo::Tools
