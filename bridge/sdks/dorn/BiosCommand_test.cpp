// The typed operations against a scripted BIOS: replies decoded, the return-code rule, failures as false,
// the warranty's year format, and the writes that are refused before anything is sent.
#include "bridge/sdks/dorn/BiosCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "bridge/sdks/dorn/Diagnostics.h"
#include "bridge/sdks/dorn/DornTestSupport.h"
#include "bridge/sdks/dorn/HotKeys.h"
#include "bridge/sdks/dorn/Platform.h"
#include "bridge/sdks/dorn/PowerControl.h"
#include "bridge/sdks/dorn/PrivacyPanel.h"
#include "bridge/sdks/dorn/SmartAdapter.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {
namespace {

using namespace DornSDK::Testing;
using Helper::DornSdkHelper;
using Helper::InitializationType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Command numbers as the scripted BIOS sees them: the first argument of Bios() and the first field
// of a SentCommand. The command type follows as the second.
constexpr std::int32_t Read = 1, Write = 2, UsbTypeC = 0x2000B;

class DornOperations : public BiosTest {};

// Every read of the catalogue, with the value it starts from and the value it must show after a failure.
struct ReadCase {
    // Filled in at the end of EveryRead() from a parallel array; until then it is an empty text.
    const char* name;
    std::function<bool()> read;
    std::function<bool()> unchanged;  // the by-reference value is what it must be after a failure
};

// Builds the table that the success and failure tests walk through. The lambdas capture shared
// pointers by value, so the variables they read into outlive this function and stay alive as long
// as the returned cases do.
std::vector<ReadCase> EveryRead() {
    // Values a failure must not touch start as sentinels; those cleared first are checked cleared.
    auto word = std::make_shared<std::uint64_t>(77);
    auto text = std::make_shared<std::string>("kept");
    auto number = std::make_shared<std::int32_t>(-5);
    auto flag = std::make_shared<bool>(true);
    auto usb = std::make_shared<USBTypeCInfo>();
    // Runs before each read. The cases share these variables, so without the reset a value left by
    // an earlier read could make `unchanged` pass or fail wrongly. For the same reason `unchanged`
    // has to be called right after its own case's read.
    auto fresh = [=] {
        *word = 77;
        *text = "kept";
        *number = -5;
        *flag = true;
        // A port count of 9 makes the structure differ from a default one, so the configuration
        // case notices when a failed read does not clear it.
        usb->NumberOfPorts = 9;
    };
    // Makes the case of a read into the 64-bit word, which a failure must leave at 77.
    auto w = [=](auto call) {
        return ReadCase{"",
                        [=] {
                            fresh();
                            return call();
                        },
                        [=] { return *word == 77; }};
    };
    // The same for a read into the text, which must still be "kept" after a failure.
    auto t = [=](auto call) {
        return ReadCase{"",
                        [=] {
                            fresh();
                            return call();
                        },
                        [=] { return *text == "kept"; }};
    };
    std::vector<ReadCase> cases = {
        t([=] { return Diagnostics().GetWarranty(*text); }),
        w([=] { return Diagnostics().GetBatteryChargeControl(*word); }),
        w([=] { return Diagnostics().GetBatteryChargeControlOverride(*word); }),
        w([=] { return HotKeys().GetSingleScanCode(*word); }),
        w([=] { return HotKeys().GetLastHotKey(*word); }),
        w([=] { return SmartAdapter().GetStatus(*word); }),
        t([=] { return PrivacyPanel().GetState(*text); }),
        t([=] { return PowerControl().GetBatteryInfo(1, *text); }),
        t([=] { return PowerControl().GetPeakShift(*text); }),
        t([=] { return PowerControl().GetBatteryChargeInfo(*text); }),
        {"",
         [=] {
             fresh();
             return PowerControl().GetBatterySwitchThreshold(*number);
         },
         [=] { return *number == -5; }},
        {"",
         [=] {
             // The flag starts as true and must end as false: this read clears its value before it
             // runs the command, so a failure does not leave the old one.
             fresh();
             return DornSdkHelper::GetFeatureWarrantyYearDigits(*flag);
         },
         [=] { return !*flag; }},
        {"",
         [=] {
             // Unlike the year-digits read above, this one must leave the flag at its starting
             // true when it fails.
             fresh();
             return Platform().GetUsbcSupported(*flag);
         },
         [=] { return *flag; }},
        {"",
         [=] {
             // A failure must give the default structure, not the sentinel of 9 ports.
             fresh();
             return Platform().GetUSBCConfiguration(*usb);
         },
         [=] { return *usb == USBTypeCInfo{}; }},
        {"",
         [=] {
             fresh();
             return PowerControl().GetPowerControl2Supported(*flag);
         },
         [=] { return !*flag; }},
    };
    // Names in the same order as the cases above. A case inserted in one list needs its name at
    // the same place in the other, or failure messages blame the wrong method.
    const char* names[] = {"GetWarranty",
                           "GetBatteryChargeControl",
                           "GetBatteryChargeControlOverride",
                           "GetSingleScanCode",
                           "GetLastHotKey",
                           "GetStatus",
                           "GetState",
                           "GetBatteryInfo",
                           "GetPeakShift",
                           "GetBatteryChargeInfo",
                           "GetBatterySwitchThreshold",
                           "GetFeatureWarrantyYearDigits",
                           "GetUsbcSupported",
                           "GetUSBCConfiguration",
                           "GetPowerControl2Supported"};
    // The loop is bounded by the cases, not the names, so a case added without a name would read
    // past the end of the array.
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i].name = names[i];
    return cases;
}

// A BIOS whose every read would succeed.
void GoodBios(BiosTest& t, std::function<void(std::int32_t, std::int32_t, Bytes)> bios) {
    Bytes battery(128, 0);
    // Offsets 62 to 77 are where Pack::Block() puts the CT label; the rest of the battery block
    // stays zero.
    for (std::size_t i = 62; i < 78; ++i) battery[i] = 'C';
    bios(Read, 16, Padded(Ascii("211118"), 128));
    // This one reply serves two reads: byte 1 is 0, which means two-digit years and so fits the
    // "211118" above, and bit 0 of byte 3 is set, which GetPowerControl2Supported reports as true.
    bios(Read, 13, Padded({0, 0, 0, 1}, 128));
    // The types read as a four-byte value here share one reply, since this data just has to be
    // long enough to decode.
    for (std::int32_t type : {31, 43, 9, 10, 15, 62, 56}) bios(Read, type, {1, 2, 3, 4});
    bios(Read, 7, battery);
    bios(Read, 54, Bytes(128, 0xFF));
    bios(Read, 75, Padded({80, 50, 1}, 128));
    // One port with a four-byte descriptor: the count and the descriptor size come first, then the
    // descriptor itself.
    bios(UsbTypeC, 0, Padded({1, 4, 0x01, 0x10, 0x00, 0x01}, 128));
    (void)t;
}

// The good run comes first and proves that each read can succeed against this script, so the false
// results afterwards are due to the return code alone.
TEST_F(DornOperations, EveryReadSucceedsOnAGoodReplyAndFailsOnAReturnCodeLeavingItsValue) {
    GoodBios(*this, [this](std::int32_t c, std::int32_t t, Bytes d) { Bios(c, t, std::move(d)); });
    for (const auto& c : EveryRead()) EXPECT_TRUE(c.read()) << c.name;

    // From here the BIOS still answers but refuses: the reply is well formed and its code is 5, so
    // RunBiosCommand returns before any decoder runs.
    EveryReturnCode(5);
    for (const auto& c : EveryRead()) {
        EXPECT_FALSE(c.read()) << c.name;
        EXPECT_TRUE(c.unchanged()) << c.name;
    }
    EXPECT_TRUE(PowerControl().IsCustomCapabilityAvailable());  // the BIOS answered
}

TEST_F(DornOperations, ABrokenReplyOrAnUnreachableServiceIsFalseAndNothingThrows) {
    // In turn: no return code, no return data, data that is a number, a return code that is no
    // number, no reply object, and text that is not Base64. Each breaks a different step between
    // the reply and the decoder.
    for (const char* result :
         {R"({"returnData":"AAAAAA=="})", R"({"returnCode":0})", R"({"returnCode":0,"returnData":5})",
          R"({"returnCode":"x","returnData":""})", "null", R"({"returnCode":0,"returnData":"@@"})"}) {
        RawBiosResult(result);
        for (const auto& c : EveryRead()) {
            EXPECT_FALSE(c.read()) << c.name << " " << result;
            EXPECT_TRUE(c.unchanged()) << c.name << " " << result;
        }
    }
    // A write needs only the return code.
    RawBiosResult(R"({"returnCode":0})");
    // The row of a write has no decoder, so RunBiosCommand returns true before it looks for
    // "returnData".
    EXPECT_TRUE(HotKeys().SetSingleScanCode(1));

    // A status comes from the service instead of a BIOS reply, so the command was not carried out.
    // That is why IsCustomCapabilityAvailable is false here but true after a return code of 5.
    Answer(Wmi, 2, 0x20000002);  // a service status
    EXPECT_FALSE(HotKeys().SetSingleScanCode(1));
    EXPECT_FALSE(PowerControl().IsCustomCapabilityAvailable());

    // With the host gone the calls can't get an answer at all; they must still return false
    // instead of throwing.
    host.Stop();
    for (const auto& c : EveryRead()) EXPECT_FALSE(c.read()) << c.name;
    PowerControl power;
    // Starts as true so that the check after GetFastCharge shows the flag was cleared by the
    // failed call.
    bool flag = true;
    std::string text;
    EXPECT_FALSE(power.IsCustomCapabilityAvailable());
    EXPECT_FALSE(power.SetPeakShift("<a><b><c/></b></a>"));
    EXPECT_FALSE(power.GetFastCharge(flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(power.SetFastCharge(true));
    EXPECT_FALSE(PrivacyPanel().GetSupported(flag));
    EXPECT_FALSE(Platform().GetModelName(text));
    EXPECT_FALSE(Diagnostics().SetWarranty("11/18/2021"));
}

// The connection is shared by the command classes: disposing through Diagnostics makes the next
// SmartAdapter read open a new one. Two opens in all means the first read opened once and the
// second, after the dispose, once more.
TEST_F(DornOperations, AfterDisposeTheNextCommandReopens) {
    Bios(Read, 15, {3, 0, 0, 0});
    std::uint64_t status = 0;
    ASSERT_TRUE(SmartAdapter().GetStatus(status));
    Diagnostics().Dispose();
    ASSERT_TRUE(SmartAdapter().GetStatus(status));
    EXPECT_EQ(status, 3u);
    EXPECT_EQ(host.Opens().size(), 2u);
}

TEST_F(DornOperations, WordsAndThresholdsThatWouldLoseBitsAreRefusedBeforeSending) {
    // The writes are scripted to succeed, so a false below can come only from the encoder's
    // refusal.
    Bios(Write, 31, {});
    Bios(Write, 43, {});
    Bios(Write, 9, {});
    Bios(Write, 56, {});
    // The low 32 bits of this value are 2. Cut to a four-byte word it would be sent as a
    // valid-looking 2, which is what the refusal prevents.
    const std::uint64_t high = 2 + (std::uint64_t{1} << 32);
    EXPECT_FALSE(Diagnostics().SetBatteryChargeControl(high));
    EXPECT_FALSE(Diagnostics().SetBatteryChargeControlOverride(high));
    EXPECT_FALSE(HotKeys().SetSingleScanCode(high));
    // As a single byte 300 would turn into 44, and -1 into 255.
    EXPECT_FALSE(PowerControl().SetBatterySwitchThreshold(300));
    EXPECT_FALSE(PowerControl().SetBatterySwitchThreshold(-1));
    EXPECT_THAT(Sent(), IsEmpty());

    // The largest values that fit are accepted: four bytes of 0xFF for the word, and 255 in the
    // first of the threshold's four bytes. That the list holds just these two also shows the
    // refused calls sent nothing.
    EXPECT_TRUE(Diagnostics().SetBatteryChargeControl(0xFFFFFFFFu));
    EXPECT_TRUE(PowerControl().SetBatterySwitchThreshold(255));
    EXPECT_THAT(Sent(), ElementsAre(SentCommand{Write, 31, 4, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, 0},
                                    SentCommand{Write, 56, 4, Bytes{255, 0, 0, 0}, 0}));
}

// 257 is 0x101, so its low byte 1 is what goes out; the number is cut here, not refused as the
// words and thresholds are.
TEST_F(DornOperations, BatteryNumberSendsItsLowByteAndAnUnknownBatteryIsFalse) {
    std::string info = "kept";
    EXPECT_FALSE(PowerControl().GetBatteryInfo(257, info));  // the scripted BIOS has no battery: code 1
    EXPECT_EQ(info, "kept");
    EXPECT_THAT(Sent(), ElementsAre(SentCommand{Read, 7, 1, Bytes{1}, 128}));
}

// The first read sends the warranty command and then the year-format query, because the date can't
// be decoded before the format is known. The second read sends just its own command. The format
// sits in a static member, so it carries over between the temporary Diagnostics objects.
TEST_F(DornOperations, WarrantyReadLearnsTheYearFormatOnceAfterItsOwnCommand) {
    Bios(Read, 16, Padded(Ascii("211118"), 128));
    Bios(Read, 13, Padded({0x00, 0x00}, 128));
    std::string date = "before";
    ASSERT_TRUE(Diagnostics().GetWarranty(date));
    EXPECT_EQ(date, "11/18/2021");
    ASSERT_TRUE(Diagnostics().GetWarranty(date));
    EXPECT_THAT(Sent(),
                ElementsAre(SentCommand{Read, 16, 0, std::nullopt, 128}, SentCommand{Read, 13, 0, std::nullopt, 128},
                            SentCommand{Read, 16, 0, std::nullopt, 128}));
    EXPECT_EQ(DornSdkHelper::eBiosFeatureWareantyYearDigits, InitializationType::TwoDigitsYear);
}

// The refused query carries usable data beside its code 5, so the test also shows that data is
// ignored when the code is not 0. The format stays unknown and the retry asks again: two commands
// for each attempt, four in all.
TEST_F(DornOperations, AFailedYearFormatQueryFailsTheReadAndIsAskedAgain) {
    Bios(Read, 16, Padded(Ascii("20211118"), 128));
    Bios(Read, 13, Padded({0x00, 0x10}, 128), 5);
    std::string date = "before";
    EXPECT_FALSE(Diagnostics().GetWarranty(date));
    EXPECT_EQ(date, "before");
    Bios(Read, 13, Padded({0x00, 0x10}, 128));
    ASSERT_TRUE(Diagnostics().GetWarranty(date));
    EXPECT_EQ(date, "11/18/2021");
    EXPECT_EQ(Sent().size(), 4u);

    Bios(Read, 13, Padded({0x00, 0x00}, 128));  // a later answer does not change the format
    ASSERT_TRUE(Diagnostics().GetWarranty(date));
    // The BIOS now reports byte 1 as 0, the two-digit answer, yet the learned four-digit format
    // stays.
    EXPECT_EQ(DornSdkHelper::eBiosFeatureWareantyYearDigits, InitializationType::FourDigitsYear);

    // Eight digits that form no date: the decoder fails and the caller's earlier date is kept.
    Bios(Read, 16, Padded(Ascii("00000000"), 128));
    EXPECT_FALSE(Diagnostics().GetWarranty(date));
    EXPECT_EQ(date, "11/18/2021");
}

// A write has to know the format before it can build its input, so the query goes out even for a
// text that is no date; the encoder then refuses and no write follows.
TEST_F(DornOperations, WarrantyWriteAsksTheFormatFirstAndSendsItsDigits) {
    Bios(Read, 13, Padded({0x00, 0x10}, 128));
    Bios(Write, 16, {});
    EXPECT_FALSE(Diagnostics().SetWarranty("no date"));
    EXPECT_THAT(Sent(), ElementsAre(SentCommand{Read, 13, 0, std::nullopt, 128}));  // no write
    EXPECT_TRUE(Diagnostics().SetWarranty("11/18/2021"));
    // Four-digit years give eight characters, and the input size sent is 8 to match.
    EXPECT_EQ(Sent().back(), (SentCommand{Write, 16, 8, Ascii("20211118"), 0}));

    // With two-digit years the same write shrinks to six characters: 12/31/1999 becomes "991231".
    YearFormatScope two(InitializationType::TwoDigitsYear);
    EXPECT_TRUE(Diagnostics().SetWarranty("12/31/1999"));
    EXPECT_EQ(Sent().back(), (SentCommand{Write, 16, 6, Ascii("991231"), 0}));
    Bios(Write, 16, {}, 3);
    EXPECT_FALSE(Diagnostics().SetWarranty("12/31/1999"));

    // Puts the format back to unknown, so the write has to ask again. The query now fails with
    // code 5, and the last command sent is that query, not a write.
    YearFormatScope unknown;
    Bios(Read, 13, {}, 5);
    EXPECT_FALSE(Diagnostics().SetWarranty("11/18/2021"));
    EXPECT_EQ(Sent().back(), (SentCommand{Read, 13, 0, std::nullopt, 128}));
}

TEST_F(DornOperations, PrivacyPanelStateOutputAndInput) {
    // Byte 0 is the state, 254 for On, and byte 1 is the visibility.
    Bios(Read, 62, {254, 1, 0, 0});
    std::string state;
    ASSERT_TRUE(PrivacyPanel().GetState(state));
    EXPECT_EQ(state, R"(<?xml version="1.0" encoding="UTF-8"?><GetPrivacyPanelStateOutput xmlns="schemas-qx-com.dorn">)"
                     R"(<Output xmlns=""><Data><State>On</State><Visibility>1</Visibility></Data></Output>)"
                     R"(</GetPrivacyPanelStateOutput>)");
    // Codes without a name of their own, such as 9, read as "Invalid" just like 0, and the read
    // still succeeds.
    const std::pair<std::uint8_t, const char*> states[] = {{0, "Invalid"},      {250, "Unsupported"}, {251, "Reserved"},
                                                           {252, "FSVEnabled"}, {253, "Reserved"},    {255, "Off"},
                                                           {9, "Invalid"}};
    for (const auto& [code, text] : states) {
        Bios(Read, 62, {code, 0, 0, 0});
        ASSERT_TRUE(PrivacyPanel().GetState(state));
        EXPECT_THAT(state, ::testing::HasSubstr(std::string("<State>") + text + "</State>")) << int{code};
    }
    // One byte is too short a reply, even though it holds a valid state code.
    Bios(Read, 62, {254});
    EXPECT_FALSE(PrivacyPanel().GetState(state));

    Bios(Write, 62, {});
    struct Case {
        std::string xml;
        std::optional<Bytes> sent;
    };
    auto doc = [](const std::string& data) { return "<Root><Input><Data>" + data + "</Data></Input></Root>"; };
    // The state goes into byte 0 and the adjustment into byte 1; an element that is left out sends
    // 0. Names and values match in any letter case, and blanks around a value are dropped. An
    // unknown state alone does not stop the write when a known adjustment follows, but an unknown
    // adjustment at the end does.
    const Case cases[] = {
        {doc("<state> on </state>"), Bytes{254, 0, 0, 0}},
        {doc("<ADJUSTMENT>INCREASE</ADJUSTMENT>"), Bytes{0, 255, 0, 0}},
        {doc("<State>FSVDISABLED</State><Adjustment>decrease</Adjustment>"), Bytes{251, 254, 0, 0}},
        {doc("<State>bogus</State><Adjustment>NONE</Adjustment>"), Bytes{0, 0, 0, 0}},  // the last one decides
        {doc("<State>MAX</State><Adjustment>UP</Adjustment>"), std::nullopt},
        {doc("<p:State xmlns:p=\"u\">ON</p:State>"), std::nullopt},       // prefixed names never match
        {"<Input><Data><State>ON</State></Data></Input>", std::nullopt},  // "Input" must be below the root
        {doc("<State>ON</State>").substr(5), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The count before the call shows that a refused document adds no command, not merely that
        // SetState returned false.
        auto before = Sent().size();
        EXPECT_EQ(PrivacyPanel().SetState(c.xml), c.sent.has_value()) << c.xml;
        auto sent = Sent();
        if (c.sent)
            EXPECT_EQ(sent.back(), (SentCommand{Write, 62, 4, *c.sent, 0})) << c.xml;
        else
            EXPECT_EQ(sent.size(), before) << c.xml;
    }
}

TEST_F(DornOperations, PrivacyPanelIsPresentWhenItsCodeSitsEarlyAtAnEvenPosition) {
    struct Case {
        std::string feature;
        bool supported;
    };
    // The code counts when its first position is even and lies before the last four characters. At
    // position 4 a length of 9 passes, because the last four start at 5, while a length of 8
    // fails, because they start at 4.
    const Case cases[] = {
        {"abcdefj4klmnopqrstuv", true},   // position 6 of 20
        {"abcdefgj4lmnopqrstj4", false},  // first at 7; a later even one is not looked for
        {"abcdj4", false},                // position 4 of 6: in the last four characters
        {"abcdj4xyz", true},              // position 4 of 9
        {"abcdj4xy", false},              // position 4 of 8
        {"\xC3\xA9j4xyzab", false},       // character 1 (byte 2): positions count characters
        {"no code", false},
    };
    for (const auto& c : cases) {
        AnswerResult(Wmi, 0x10, Json(c.feature).dump());
        // Starts as the opposite of the expected value, so a call that never writes it fails the
        // check. The call itself returns true in each case: a panel that is absent is still an
        // answer.
        bool supported = !c.supported;
        EXPECT_TRUE(PrivacyPanel().GetSupported(supported)) << c.feature;
        EXPECT_EQ(supported, c.supported) << c.feature;
    }
    EXPECT_EQ(Messages(Wmi, 0x10).back(),
              ParseJson(R"({"property":"Value","wmiClass":"QXBIOS_BIOSString","filter":"Name=\"Feature Byte\"",)"
                        R"("wmiNamespace":"ROOT\\QX\\InstrumentedBIOS"})"));
    // A service status and a null value are failures instead: the call returns false and also
    // clears the flag from true.
    bool supported = true;
    Answer(Wmi, 0x10, 0x2000000D);
    EXPECT_FALSE(PrivacyPanel().GetSupported(supported));
    EXPECT_FALSE(supported);
    AnswerResult(Wmi, 0x10, "null");
    supported = true;
    EXPECT_FALSE(PrivacyPanel().GetSupported(supported));
    EXPECT_FALSE(supported);
}

TEST_F(DornOperations, UsbTypeCCapabilitiesOfEveryPort) {
    // Two 4-byte ports: capabilities 0x11 and 0x24, powers 0x3FF-masked, lane bits of the second.
    Bios(UsbTypeC, 0, Padded({2, 4, 0x11, 0x2C, 0x01, 0x00, 0x24, 0xFF, 0xFF, 0x02}, 128));
    USBTypeCInfo info;
    ASSERT_TRUE(Platform().GetUSBCConfiguration(info));
    // The ports are merged into one result: the flags of both are joined, and the power is the
    // second port's 0xFFFF cut to its low ten bits, 0x3FF.
    USBTypeCInfo expected;
    expected.NumberOfPorts = 2;
    expected.SizeOfPort = 4;
    expected.BasicUsbSupport = expected.DisplayPortSupport = true;
    expected.UpstreamPowerDeliverySupport = expected.ThunderboltSupport = true;
    expected.DisplayPortLaneX4Support = true;
    expected.MaxDownstreamPower = 0x3FF;
    EXPECT_EQ(info, expected);
    bool supported = false;
    ASSERT_TRUE(Platform().GetUsbcSupported(supported));
    EXPECT_TRUE(supported);

    // No ports is a valid reply, so both reads succeed and the support flag is what turns false.
    Bios(UsbTypeC, 0, Padded({0, 4}, 128));
    ASSERT_TRUE(Platform().GetUSBCConfiguration(info));
    EXPECT_EQ(info, (USBTypeCInfo{0, 4}));
    ASSERT_TRUE(Platform().GetUsbcSupported(supported));
    EXPECT_FALSE(supported);

    // Three ports are announced but two descriptors follow. The read fails, yet the structure
    // keeps what the first two gave, so a caller must not take a filled structure as a sign of
    // success.
    Bios(UsbTypeC, 0, {3, 1, 0x08, 0x02});  // one-byte descriptors: no power or lanes; the third port is missing
    EXPECT_FALSE(Platform().GetUSBCConfiguration(info));
    EXPECT_EQ(info, (USBTypeCInfo{3, 1, false, true, false, true}));
    Bios(UsbTypeC, 0, {});
    EXPECT_FALSE(Platform().GetUsbcSupported(supported));
}

TEST_F(DornOperations, ModelAndManufacturerAreTheFirstSystemStructuresStrings) {
    // The same reply serves both reads, since the strings are keyed by their place among the
    // structures. Just the requests differ: index 5 for the model and 4 for the manufacturer.
    AnswerResult("SMBiosService", 3, R"({"instance":2,"1":"KV14G2","2":"other"})");
    std::string text = "kept";
    ASSERT_TRUE(Platform().GetModelName(text));
    EXPECT_EQ(text, "KV14G2");
    ASSERT_TRUE(Platform().GetManufacturer(text));
    EXPECT_THAT(Messages("SMBiosService", 3),
                ElementsAre(ParseJson(R"({"type":1,"index":5})"), ParseJson(R"({"type":1,"index":4})")));
    AnswerResult("SMBiosService", 3, R"({"instance":0})");
    text = "kept";
    EXPECT_FALSE(Platform().GetModelName(text));
    EXPECT_EQ(text, "kept");
}

// Nothing is scripted for the scan code at first, so the read beneath fails. The support query
// still returns true and reports the outcome through its flag.
TEST_F(DornOperations, ScanCodeSupportIsTheReadsOutcome) {
    bool supported = true;
    EXPECT_TRUE(HotKeys().GetSingleScanCodeSupported(supported));
    EXPECT_FALSE(supported);
    Bios(Read, 9, {0x1E, 0, 0, 0});
    EXPECT_TRUE(HotKeys().GetSingleScanCodeSupported(supported));
    EXPECT_TRUE(supported);
}

TEST_F(DornOperations, PowerControlSettingsAndProbes) {
    std::vector<std::string> values;
    // A result of 0 means the setting was changed; the 2 scripted further down makes the same call
    // false.
    AnswerResult(Wmi, 0x40, "0");
    PowerControl power;
    EXPECT_TRUE(power.SetFastCharge(false));
    EXPECT_TRUE(power.SetBatteryChargeControl("Balanced"));
    EXPECT_FALSE(power.SetBatteryChargeControl(""));  // refused by the request record
    EXPECT_THAT(Messages(Wmi, 0x40),
                ElementsAre(ParseJson(R"({"name":"Fast Charge","value":"Disable","password":""})"),
                            ParseJson(R"({"name":"Battery Health Manager","value":"Balanced","password":""})")));
    AnswerResult(Wmi, 0x40, "2");
    EXPECT_FALSE(power.SetFastCharge(true));

    // Starts as true to show that lower-case "enable" writes false: the comparison is exact, and a
    // value that does not match is still a successful read.
    bool enabled = true;
    AnswerResult(Wmi, 0x10, R"("enable")");
    EXPECT_TRUE(power.GetFastCharge(enabled));
    EXPECT_FALSE(enabled);
    AnswerResult(Wmi, 0x10, R"("Enable")");
    EXPECT_TRUE(power.GetPowerControlEnabled(enabled));
    EXPECT_TRUE(enabled);
    std::string control = "kept";
    EXPECT_TRUE(power.GetBatteryChargeControl(control));
    EXPECT_EQ(control, "Enable");
    AnswerResult(Wmi, 0x10, "true");
    EXPECT_TRUE(power.GetPasswordEnabled(enabled));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(Messages(Wmi, 0x10).back(),
              ParseJson(R"({"property":"IsSet","wmiClass":"QXBIOS_BIOSPassword","filter":"Name=\"Setup Password\"",)"
                        R"("wmiNamespace":"ROOT\\QX\\InstrumentedBIOS"})"));
    EXPECT_EQ(Messages(Wmi, 0x10)[0]["filter"], "Name=\"Fast Charge\"");
    EXPECT_EQ(Messages(Wmi, 0x10)[1]["property"], "CurrentValue");

    // These settings are emptied before the query, so a failed one loses the caller's value; the
    // text reads in EveryRead() keep theirs.
    Answer(Wmi, 0x10, 0x2000000D);
    EXPECT_FALSE(power.GetBatteryChargeControl(control));
    EXPECT_EQ(control, "");  // cleared first
    EXPECT_FALSE(power.GetPowerControlEnabled(enabled));
    EXPECT_FALSE(enabled);

    // Only bit 0 of byte 3 decides: 0x03 has it set, 0x02 does not.
    for (auto [byte3, expected] : {std::pair{0x03, true}, std::pair{0x02, false}}) {
        Bios(Read, 13, Padded({0, 0, 0, static_cast<std::uint8_t>(byte3)}, 128));
        bool supported = !expected;
        EXPECT_TRUE(power.GetPowerControl2Supported(supported));
        EXPECT_EQ(supported, expected);
    }
    // Three bytes end before byte 3, so the support read fails, while the availability probe still
    // passes because it needs no particular reply.
    Bios(Read, 13, {0, 0, 0});
    EXPECT_FALSE(power.GetPowerControl2Supported(enabled));
    EXPECT_TRUE(power.IsCustomCapabilityAvailable());
}

TEST_F(DornOperations, ScheduleAndChargingWritesSendTheirBlocksOrNothing) {
    // Both writes would succeed if sent, so the three refusals below come from the encoders: an
    // hour of 24, a number too large for a byte, and XML that is never closed.
    Bios(Write, 54, {});
    Bios(Write, 75, {});
    PowerControl power;
    EXPECT_FALSE(
        power.SetPeakShift("<a><b><c><Monday><Timespan><Start>24:00</Start><Stop>1:00</Stop></Timespan>"
                           "</Monday></c></b></a>"));
    EXPECT_FALSE(power.SetBatteryChargeInfo("<X><Input><Data><FastCharge>300</FastCharge></Data></Input></X>"));
    EXPECT_FALSE(power.SetBatteryChargeInfo("<X>"));
    EXPECT_THAT(Sent(), IsEmpty());

    EXPECT_TRUE(power.SetBatteryChargeInfo(
        "<X><Input><Command><SetMaxCapacity>True</SetMaxCapacity></Command><Data><MaxCapacity>80</MaxCapacity>"
        "</Data></Input></X>"));
    // The first byte marks the maximum capacity as set and the second carries its 80. The 20 in
    // the third is not in the XML; the encoder supplies it.
    EXPECT_EQ(Sent().back(), (SentCommand{Write, 75, 128, Padded({0x01, 80, 20, 0}, 128), 0}));

    // A round trip: the block is read as XML and that XML is written back, and the bytes sent must
    // equal the block read. Decoder and encoder therefore have to change together.
    Bytes block(128, 0xFF);
    block[0] = 29;
    // The temporary array lives until the end of the statement, so its iterator stays valid for
    // the copy into bytes 5 to 8.
    std::copy_n(Bytes{0x08, 0x00, 0x17, 0x30}.begin(), 4, block.begin() + 5);
    Bios(Read, 54, block);
    std::string schedule;
    ASSERT_TRUE(power.GetPeakShift(schedule));
    ASSERT_TRUE(power.SetPeakShift(schedule));
    EXPECT_EQ(Sent().back(), (SentCommand{Write, 54, 128, block, 0}));

    // The threshold is byte 0 alone; the 9s after it would show up in the result if the reply were
    // read as a word.
    Bios(Read, 56, {42, 9, 9, 9});
    std::int32_t threshold = 0;
    ASSERT_TRUE(power.GetBatterySwitchThreshold(threshold));
    EXPECT_EQ(threshold, 42);
    // An empty reply has no byte 0, so the read fails and the earlier 42 stays.
    Bios(Read, 56, {});
    EXPECT_FALSE(power.GetBatterySwitchThreshold(threshold));
    EXPECT_EQ(threshold, 42);
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
