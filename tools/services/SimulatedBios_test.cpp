// The simulated BIOS behind "WMIService", driven through the BIOS command SDK over sockets: each
// operation's command as the service records it, reads after writes, batteries, return codes by type and
// events.
#include "tools/services/SimulatedBios.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "bridge/sdks/dorn/BatteryEvent.h"
#include "bridge/sdks/dorn/Diagnostics.h"
#include "bridge/sdks/dorn/DornTestSupport.h"
#include "bridge/sdks/dorn/HotKeys.h"
#include "bridge/sdks/dorn/Platform.h"
#include "bridge/sdks/dorn/PowerControl.h"
#include "bridge/sdks/dorn/PrivacyPanel.h"
#include "bridge/sdks/dorn/SmartAdapter.h"
#include "tools/services/ServiceTestSupport.h"
#include "tools/services/WmiService.h"

namespace Velmo::Tools::Services {
namespace {

using namespace Testing;
using namespace Qx::Bridge::Client::SDKs::DornSDK;
using namespace Qx::Bridge::Client::SDKs::DornSDK::Commands;
using Qx::Bridge::Client::SDKs::DornSDK::Testing::YearFormatScope;
using BiosPlatform = Qx::Bridge::Client::SDKs::DornSDK::Commands::Platform;  // not the namespace Velmo::Platform
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The fixture serves this profile by default, and expected values in the tests derive from it, so
// a change here shifts them. The warranty has eight digits because fourDigitYears is on. The
// CTLabel has 16 characters, the longest the service accepts, which lets the battery test see how
// much of it comes back.
const Json kBios = ParseJson(R"({
    "warranty": "20271118",
    "features": {"fourDigitYears": true, "powerControl2": true},
    "words": {"singleScanCode": 30, "lastHotKey": 258, "smartAdapterStatus": 1,
              "batteryChargeControl": 7, "batteryChargeControlOverride": 0},
    "privacyPanel": {"state": 255, "visibility": 1},
    "usbTypeC": "AgQRLAEAJGQAAQ==",
    "batteries": {"1": {"DesignCapacity": 5700, "CycleCount": 12, "Current": 65535, "SerialNumber": "AB12",
                        "Manufacturer": "QX Cells", "CTLabel": "QX0123456789ABCD"}},
    "peakShift": {"Monday": {"start": "08:00", "stop": "17:30"}},
    "charging": {"maxCapacity": 80, "minCapacity": 50, "fastCharge": false},
    "switchThreshold": 20
})");

// Puts two kinds of state side by side: named BIOS settings, held as instances of a class in a
// namespace, and the "bios" object passed in, which is read by command and type. WakeOnLAN carries
// CurrentSetting where the other two carry CurrentValue.
Json Data(const Json& bios) {
    return Json{{"namespaces",
                 {{"ROOT\\QX\\InstrumentedBIOS",
                   {{"QXBIOS_BIOSEnumeration",
                     {{{"Name", "Fast Charge"}, {"CurrentValue", "Disable"}, {"PossibleValues", {"Disable", "Enable"}}},
                      {{"Name", "Battery Health Manager"}, {"CurrentValue", "Enable"}},
                      {{"Name", "WakeOnLAN"}, {"CurrentSetting", "Disable"}}}}}}}},
                {"bios", bios}};
}

class SimulatedBiosTest : public SimulatorTest {
protected:
    // Runs before each test body, so a test starts from the unmodified profile and sees no write
    // made by another.
    void SetUp() override { Serve("WMIService", Data(kBios)); }

    // The BIOS commands the service received, as {command, commandType, inputDataSize, inputData, returnDataSize}.
    std::vector<Json> BiosCommands() const {
        std::vector<Json> sent;
        // Keeps just command 2 of the service, so its other requests do not disturb the counts
        // taken from this list.
        for (const auto& c : simulator->Host().Commands())
            if (c.Module == "WMIService" && c.Command == 2) sent.push_back(ParseJson(c.Message));
        return sent;
    }

    // As a member it lives from before SetUp until after TearDown, so four-digit years hold for
    // the whole test. It agrees with fourDigitYears in the profile and with the eight bytes
    // "20281118" expected of SetWarranty.
    YearFormatScope yearFormat{Helper::InitializationType::FourDigitsYear};
};

// Builds the expected form of a recorded command. Input is compared as Base64, so the single byte
// 0x01 becomes "AQ==", and empty input becomes JSON null, not an empty string. The size is passed
// separately, so a wrong inputDataSize shows up even when the bytes are right.
Json Sent(std::int32_t command, std::int32_t type, std::int32_t inputSize, const std::string& input,
          std::int32_t returnSize) {
    return Json{{"command", command},
                {"commandType", type},
                {"inputDataSize", inputSize},
                {"inputData", input.empty() ? Json() : Json(::Velmo::Platform::Base64Encode(input))},
                {"returnDataSize", returnSize}};
}

TEST_F(SimulatedBiosTest, EachOperationSendsItsOwnCommand) {
    std::string text;
    std::uint64_t word = 0;
    std::int32_t number = 0;
    bool flag = false;
    USBTypeCInfo usb;
    std::string schedule;
    // Fetched before the commands are counted and handed back to SetPeakShift in the table, so
    // that row also checks that a write accepts the XML a read produces.
    ASSERT_TRUE(PowerControl().GetPeakShift(schedule));
    // Flags one field for change; its 40 must turn up as 0x28 in the expected block below.
    const std::string charging =
        "<X><Input><Command><SetMinCapacity>True</SetMinCapacity></Command><Data><MinCapacity>40</MinCapacity>"
        "</Data></Input></X>";
    // The calls are stored as closures so that each runs inside the loop, between two counts. They
    // put their results in the locals above, which outlive the table.
    struct Case {
        std::function<bool()> call;
        Json sent;
    };
    const std::string block(128, '\0');
    // The expected 128-byte schedule: a first byte of 0x1D, then 0xFF wherever no time is set.
    std::string peak = std::string(1, '\x1D') + std::string(127, '\xFF');
    // Monday's 08:00 and 17:30 from the profile, two decimal digits to a byte, in bytes 5 to 8.
    // The explicit length is needed because the zero byte would otherwise end the literal after
    // 0x08.
    peak.replace(5, 4, "\x08\x00\x17\x30", 4);
    std::string charge(128, '\0');
    // The length of 4 again covers a zero byte; what follows stays zero up to the full 128.
    charge.replace(0, 4, "\x02\x14\x28\x00", 4);
    // Reads go out as command 1 and writes as command 2, except the USB-C queries, which use
    // 0x2000B. Words travel low byte first: 0x01020304 is sent as 04 03 02 01. Literals with zero
    // bytes are built with a length, or they would shrink to their first byte. Three different
    // questions share type 13, so their rows expect the same command.
    const Case cases[] = {
        {[&] { return Diagnostics().GetWarranty(text); }, Sent(1, 16, 0, "", 128)},
        {[&] { return Diagnostics().SetWarranty("11/18/2028"); }, Sent(2, 16, 8, "20281118", 0)},
        {[&] { return Helper::DornSdkHelper::GetFeatureWarrantyYearDigits(flag); }, Sent(1, 13, 0, "", 128)},
        {[&] { return Diagnostics().GetBatteryChargeControl(word); }, Sent(1, 31, 0, "", 4)},
        {[&] { return Diagnostics().SetBatteryChargeControl(0x01020304); }, Sent(2, 31, 4, "\x04\x03\x02\x01", 0)},
        {[&] { return Diagnostics().GetBatteryChargeControlOverride(word); }, Sent(1, 43, 0, "", 4)},
        {[&] { return Diagnostics().SetBatteryChargeControlOverride(1); },
         Sent(2, 43, 4, std::string("\x01\0\0\0", 4), 0)},
        {[&] { return HotKeys().GetSingleScanCode(word); }, Sent(1, 9, 0, "", 4)},
        {[&] { return HotKeys().SetSingleScanCode(0x1E); }, Sent(2, 9, 4, std::string("\x1E\0\0\0", 4), 0)},
        {[&] { return HotKeys().GetLastHotKey(word); }, Sent(1, 10, 0, "", 4)},
        {[&] { return SmartAdapter().GetStatus(word); }, Sent(1, 15, 0, "", 4)},
        {[&] { return PrivacyPanel().GetState(text); }, Sent(1, 62, 0, "", 4)},
        {[&] { return PrivacyPanel().SetState("<R><Input><Data><State>ON</State></Data></Input></R>"); },
         Sent(2, 62, 4, std::string("\xFE\0\0\0", 4), 0)},
        {[&] { return BiosPlatform().GetUsbcSupported(flag); }, Sent(0x2000B, 0, 0, "", 128)},
        {[&] { return BiosPlatform().GetUSBCConfiguration(usb); }, Sent(0x2000B, 0, 0, "", 128)},
        {[&] { return PowerControl().GetBatteryInfo(1, text); }, Sent(1, 7, 1, "\x01", 128)},
        {[&] { return PowerControl().GetPeakShift(text); }, Sent(1, 54, 0, "", 128)},
        {[&] { return PowerControl().SetPeakShift(schedule); }, Sent(2, 54, 128, peak, 0)},
        {[&] { return PowerControl().GetBatterySwitchThreshold(number); }, Sent(1, 56, 0, "", 4)},
        {[&] { return PowerControl().SetBatterySwitchThreshold(30); }, Sent(2, 56, 4, std::string("\x1E\0\0\0", 4), 0)},
        {[&] { return PowerControl().GetBatteryChargeInfo(text); }, Sent(1, 75, 0, "", 128)},
        {[&] { return PowerControl().SetBatteryChargeInfo(charging); }, Sent(2, 75, 128, charge, 0)},
        {[&] { return PowerControl().GetPowerControl2Supported(flag); }, Sent(1, 13, 0, "", 128)},
        {[&] { return PowerControl().IsCustomCapabilityAvailable(); }, Sent(1, 13, 0, "", 128)},
    };
    // The baseline includes the schedule read above; from here on each call must add exactly one
    // command.
    auto before = BiosCommands().size();
    for (const auto& c : cases) {
        EXPECT_TRUE(c.call()) << c.sent.dump();
        auto sent = BiosCommands();
        // Stops the test on a wrong count, since the last recorded command might then belong to
        // another call. It catches a second command as well as an answer given without asking the
        // service.
        ASSERT_EQ(sent.size(), before + 1) << c.sent.dump();
        EXPECT_EQ(sent.back(), c.sent);
        before = sent.size();
    }
}

TEST_F(SimulatedBiosTest, ReadsAnswerTheProfilesStateAndReadsAfterWritesWhatWasWritten) {
    std::string text;
    ASSERT_TRUE(Diagnostics().GetWarranty(text));
    EXPECT_EQ(text, "11/18/2027");
    // Another input form than the 11/18/2028 of the table test; the read after it shows month and
    // day without leading zeros.
    ASSERT_TRUE(Diagnostics().SetWarranty("2030-01-02"));
    ASSERT_TRUE(Diagnostics().GetWarranty(text));
    EXPECT_EQ(text, "1/2/2030");

    std::uint64_t word = 0;
    ASSERT_TRUE(HotKeys().GetLastHotKey(word));
    EXPECT_EQ(word, 258u);
    // The top bit is set, so a value sign-extended on its way into the 64-bit word would not
    // compare equal.
    ASSERT_TRUE(Diagnostics().SetBatteryChargeControl(0xA0B0C0D0u));
    ASSERT_TRUE(Diagnostics().GetBatteryChargeControl(word));
    EXPECT_EQ(word, 0xA0B0C0D0u);
    ASSERT_TRUE(SmartAdapter().GetStatus(word));
    EXPECT_EQ(word, 1u);

    PrivacyPanel privacy;
    // State 255 in the profile reads as Off.
    ASSERT_TRUE(privacy.GetState(text));
    EXPECT_THAT(text, HasSubstr("<State>Off</State><Visibility>1</Visibility>"));
    // Lower-case "on" works as "ON" does in the table test, and INCREASE moves the visibility from
    // 1 to 2 in the same write.
    ASSERT_TRUE(
        privacy.SetState("<R><Input><Data><State>on</State><Adjustment>INCREASE</Adjustment></Data></Input></R>"));
    ASSERT_TRUE(privacy.GetState(text));
    EXPECT_THAT(text, HasSubstr("<State>On</State><Visibility>2</Visibility>"));

    PowerControl power;
    ASSERT_TRUE(power.GetPeakShift(text));
    EXPECT_THAT(text, HasSubstr("<Monday><Timespan><Start>08:00</Start><Stop>17:30</Stop></Timespan></Monday>"));
    // A write replaces the whole week: just Friday is given, so Monday's times from the profile
    // disappear. The outer element names are arbitrary, and 7:5 is accepted and read back as
    // 07:05.
    ASSERT_TRUE(
        power.SetPeakShift("<a><b><c><Friday><Timespan><Start>7:5</Start><Stop>9:00</Stop></Timespan></Friday>"
                           "</c></b></a>"));
    ASSERT_TRUE(power.GetPeakShift(text));
    EXPECT_THAT(text, HasSubstr("<Monday><Timespan /></Monday>"));
    EXPECT_THAT(text, HasSubstr("<Friday><Timespan><Start>07:05</Start><Stop>09:00</Stop></Timespan></Friday>"));

    ASSERT_TRUE(power.GetBatteryChargeInfo(text));
    EXPECT_THAT(text, HasSubstr("<MaxCapacity>80</MaxCapacity><MinCapacity>50</MinCapacity><FastCharge>Disabled"));
    // Only the fields the write's flags name change.
    ASSERT_TRUE(
        power.SetBatteryChargeInfo("<X><Input><Command><SetFastCharge>True</SetFastCharge></Command>"
                                   "<Data><MaxCapacity>95</MaxCapacity><FastCharge>1</FastCharge></Data>"
                                   "</Input></X>"));
    // MaxCapacity 95 came without its flag, so 80 stays; FastCharge had one, and its 1 reads back
    // as Enabled.
    ASSERT_TRUE(power.GetBatteryChargeInfo(text));
    EXPECT_THAT(text, HasSubstr("<MaxCapacity>80</MaxCapacity><MinCapacity>50</MinCapacity><FastCharge>Enabled"));

    std::int32_t threshold = 0;
    ASSERT_TRUE(power.GetBatterySwitchThreshold(threshold));
    EXPECT_EQ(threshold, 20);
    ASSERT_TRUE(power.SetBatterySwitchThreshold(255));
    ASSERT_TRUE(power.GetBatterySwitchThreshold(threshold));
    EXPECT_EQ(threshold, 255);

    bool flag = false;
    ASSERT_TRUE(power.GetPowerControl2Supported(flag));
    EXPECT_TRUE(flag);
    USBTypeCInfo usb;
    ASSERT_TRUE(BiosPlatform().GetUSBCConfiguration(usb));
    EXPECT_EQ(usb.NumberOfPorts, 2);
    EXPECT_TRUE(usb.ThunderboltSupport && usb.DisplayPortLaneX2Support);
    EXPECT_EQ(usb.MaxDownstreamPower, 300);  // 0x012C, the larger of the two ports' values

    // BIOS settings by "CurrentValue".
    ASSERT_TRUE(power.GetFastCharge(flag));
    // The named setting is separate from the "charging" state: it still reads as disabled although
    // the charge info above now reports fast charge as Enabled.
    EXPECT_FALSE(flag);
    ASSERT_TRUE(power.SetFastCharge(true));
    ASSERT_TRUE(power.GetFastCharge(flag));
    EXPECT_TRUE(flag);
    // Takes the setting's text, unlike the Diagnostics method of the same name, which takes a
    // numeric word.
    ASSERT_TRUE(power.SetBatteryChargeControl("Disable"));
    ASSERT_TRUE(power.GetBatteryChargeControl(text));
    EXPECT_EQ(text, "Disable");
}

TEST_F(SimulatedBiosTest, BatteriesByNumberAndAnUnknownOneFails) {
    // The marker text shows whether a call touched its output; after the failing read below it
    // must still be there.
    std::string info = "kept";
    // 257 is 0x0101; the battery number is sent as one byte, so its low byte 1 is what the service
    // sees.
    ASSERT_TRUE(PowerControl().GetBatteryInfo(257, info));  // battery 1
    EXPECT_THAT(info, HasSubstr("<DesignCapacity>5700</DesignCapacity>"));
    // 65535 has all 16 bits set, so a signed 16-bit reading would give -1 here.
    EXPECT_THAT(info, HasSubstr("<Current>65535</Current>"));
    // Of the label's 16 characters in the profile, the first 14 come back.
    EXPECT_THAT(info, HasSubstr("<SerialNumber>AB12</SerialNumber><Manufacturer>QX Cells</Manufacturer>"
                                "<CTLabel>QX0123456789AB</CTLabel>"));
    info = "kept";
    EXPECT_FALSE(PowerControl().GetBatteryInfo(2, info));
    EXPECT_EQ(info, "kept");
}

TEST_F(SimulatedBiosTest, AReturnCodeByTypeFailsItsOperationsAndTheTableKeepsPrecedence) {
    Json bios = kBios;
    // Keys are command types as text; a value is either a plain return code or an object with a
    // "$status". In the table test these types are the warranty, the scan code and the switch
    // threshold.
    bios["returnCodes"] = {{"16", 5}, {"9", {{"$status", "0x20000002"}}}, {"56", 3}};
    Json data = Data(bios);
    // An entry matches on command and type together, so this one answers reads of type 31, not
    // writes.
    data["biosCommands"] = {{{"command", 1}, {"commandType", 31}, {"returnCode", 0}, {"returnData", "CQAAAA=="}}};
    Serve("WMIService", data);
    std::string text = "kept";
    EXPECT_FALSE(Diagnostics().GetWarranty(text));
    EXPECT_EQ(text, "kept");
    std::uint64_t word = 0;
    EXPECT_FALSE(HotKeys().GetSingleScanCode(word));
    // Type 56 covers both directions, so its code fails this write and the read below alike.
    EXPECT_FALSE(PowerControl().SetBatterySwitchThreshold(9));
    std::int32_t threshold = 0;
    EXPECT_FALSE(PowerControl().GetBatterySwitchThreshold(threshold));
    // Type 13 has no return code, so the failures stay with the types that were named.
    EXPECT_TRUE(PowerControl().IsCustomCapabilityAvailable());
    ASSERT_TRUE(Diagnostics().GetBatteryChargeControl(word));
    EXPECT_EQ(word, 9u);  // the table's entry, not the state's 7

    Diagnostics().Dispose();  // the next command opens the new service
    Serve("WMIService", Data(kBios));
    ASSERT_TRUE(PowerControl().GetBatterySwitchThreshold(threshold));
    EXPECT_EQ(threshold, 20) << "a refused write changed nothing";
}

TEST(SimulatedBiosProfile, RefusesStateItCannotServe) {
    // Each profile breaks one rule: not an object, six digits with four-digit years on, a negative
    // word, invalid Base64, a battery key that is no number, a 17-character label, a day name in
    // the wrong case, hour 24, a return code that is no number, and a fastCharge that is not a
    // boolean.
    for (const char* bad : {R"([])", R"({"warranty": "211118", "features": {"fourDigitYears": true}})",
                            R"({"words": {"lastHotKey": -1}})", R"({"usbTypeC": "@@"})", R"({"batteries": {"x": {}}})",
                            R"({"batteries": {"1": {"CTLabel": "12345678901234567"}}})",
                            R"({"peakShift": {"monday": {"start": "08:00", "stop": "09:00"}}})",
                            R"({"peakShift": {"Monday": {"start": "24:00", "stop": "09:00"}}})",
                            R"({"returnCodes": {"16": "x"}})", R"({"charging": {"fastCharge": 1}})"})
        EXPECT_THROW(SimulatedBios{ParseJson(bad)}, std::invalid_argument) << bad;
    SimulatedBios empty{Json::object()};
    // Without the fourDigitYears feature the date has six digits, and a missing warranty reads as
    // zeros of that width.
    auto warranty = empty.Execute(1, 16, "");
    ASSERT_TRUE(warranty);
    EXPECT_EQ(warranty->returnData, "000000");
    EXPECT_FALSE(empty.Execute(2, 10, "\x01\x00\x00\x00"));  // the last hot key is not written
    // An empty result means that the command and type are not handled. The next line differs: the
    // write is handled, but its four characters are no full date, so it is answered with return
    // code 2.
    EXPECT_FALSE(empty.Execute(3, 16, ""));
    EXPECT_EQ(empty.Execute(2, 16, "2021")->returnCode, 2);
}

TEST_F(SimulatedBiosTest, ABatteryEventReachesItsSubscriber) {
    Events::BatteryEvent battery;
    std::promise<std::int32_t> data;
    ASSERT_TRUE(battery.Register([&](EventBase<std::int32_t>&, const DornEventArgs<std::int32_t>& e) {
        // A promise accepts one value and throws on a second, so other event data is ignored here.
        if (e.Data == 3) data.set_value(e.Data);
    }));
    // An event raised before the service knows the listener would reach nobody, and the count of 1
    // below would fail.
    WmiService::Of(simulator->Host())->WaitForListeners(1);
    EXPECT_EQ(WmiService::Of(simulator->Host())->RaiseBiosEvent(24, 3), 1u);
    // Blocks until the handler has run, so the test needs no sleep.
    EXPECT_EQ(data.get_future().get(), 3);
    ASSERT_TRUE(battery.UnRegister({}));
    // The last raise expects no listener, so the cancellation has to be on its way before it.
    battery.WaitUntilSent();
    EXPECT_EQ(WmiService::Of(simulator->Host())->RaiseBiosEvent(24, 3), 0u);
}

}  // namespace
}  // namespace Velmo::Tools::Services
