// The SDK's converters on their own: words, warranty digits, the battery, schedule and charging blocks.
#include "bridge/sdks/dorn/DornSdkHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/sdks/dorn/DornTestSupport.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {
namespace {

using namespace DornSDK::Testing;
using H = DornSdkHelper;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr const char* Declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Builds the envelope the output documents share, so a test spells out only the elements inside
// Data. Results are compared as whole strings, which pins element order and spacing too.
std::string Output(const std::string& root, const std::string& data) {
    return std::string(Declaration) + "<" + root + R"( xmlns="schemas-qx-com.dorn"><Output xmlns=""><Data>)" + data +
           "</Data></Output></" + root + ">";
}

TEST(Words, FourBytesLittleEndianAndShortArraysRefused) {
    std::uint64_t word = 7;
    // 0x02 + 0x01 x 256 = 258; the fifth byte plays no part.
    EXPECT_TRUE(H::ConvertByteToWord({0x02, 0x01, 0x00, 0x00, 0xFF}, word));
    EXPECT_EQ(word, 258u);
    EXPECT_TRUE(H::ConvertByteToWord({0xFF, 0xFF, 0xFF, 0xFF}, word));
    EXPECT_EQ(word, 0xFFFFFFFFu);
    EXPECT_FALSE(H::ConvertByteToWord({1, 2, 3}, word));
    // The refused three-byte read left the value from the call before.
    EXPECT_EQ(word, 0xFFFFFFFFu);

    Bytes six(6, 0xEE);
    EXPECT_TRUE(H::ConvertWordToBytes(0x1122334455667788u, six));
    // The low half, 0x55667788, is stored lowest byte first. The upper half is dropped, and the
    // two elements past the word keep their filler.
    EXPECT_THAT(six, ElementsAre(0x88, 0x77, 0x66, 0x55, 0xEE, 0xEE));
    Bytes three(3, 0);
    EXPECT_FALSE(H::ConvertWordToBytes(1, three));
    EXPECT_THAT(three, ElementsAre(0, 0, 0));

    Bytes input(4, 0);
    EXPECT_FALSE(Detail::EncodeWord(2 + (std::uint64_t{1} << 32), input));  // would lose bit 32
    // The largest value that still fits in 32 bits.
    EXPECT_TRUE(Detail::EncodeWord(0xFFFFFFFFu, input));

    EXPECT_EQ(H::ConvertFromBCD(0x59), 59);
    // 10 x 10 + 11: nibbles above 9 are calculated with, not refused.
    EXPECT_EQ(H::ConvertFromBCD(0xAB), 111);
}

TEST(WarrantyDigits, DecodeByTheYearFormat) {
    struct Case {
        InitializationType format;
        std::string bytes;
        std::optional<std::string> date;  // nothing: false, text unchanged
    };
    using F = InitializationType;
    // The first row shows that bytes after the sixth are ignored. The third shows that the century
    // is fixed, 20 followed by 99 giving 2099.
    const Case cases[] = {
        {F::TwoDigitsYear, "211118xyz", "11/18/2021"},
        {F::FourDigitsYear, "20211118", "11/18/2021"},
        {F::TwoDigitsYear, "990101", "1/1/2099"},
        {F::NotInitialized, "211118", "11/18/2021"},  // two digits unless known to be four
        {F::TwoDigitsYear, "000000", std::nullopt},   // month 0
        {F::TwoDigitsYear, "211318", std::nullopt},   // month 13
        {F::TwoDigitsYear, "210230", std::nullopt},   // 30 February
        {F::TwoDigitsYear, std::string(6, '\0'), std::nullopt},
        {F::TwoDigitsYear,
         "21\x30\x3A"
         "18",
         std::nullopt},                                 // not a digit: never month 10
        {F::FourDigitsYear, "00001118", std::nullopt},  // year 0
        {F::FourDigitsYear, "2021111", std::nullopt},   // too short
        {F::TwoDigitsYear, "21111", std::nullopt},
    };
    for (const auto& c : cases) {
        // The format is process-wide state, so each row sets its own before converting.
        YearFormatScope format(c.format);
        // A marker text: a refused block must leave it as it is.
        std::string text = "before";
        EXPECT_EQ(H::ConvertWarrantyArrayToString(Ascii(c.bytes), text), c.date.has_value()) << c.bytes;
        EXPECT_EQ(text, c.date.value_or("before")) << c.bytes;
    }
}

TEST(WarrantyDigits, EncodeByTheYearFormat) {
    struct Case {
        InitializationType format;
        std::string date;
        std::optional<std::string> digits;
    };
    using F = InitializationType;
    // The two-digit rows keep the year modulo 100, so 1999 is stored as 99. The last row has a
    // valid date and fails only because the format is unknown.
    const Case cases[] = {
        {F::FourDigitsYear, "11/18/2021", "20211118"},
        {F::TwoDigitsYear, "11/18/2021", "211118"},
        {F::TwoDigitsYear, "12/31/1999", "991231"},
        {F::TwoDigitsYear, "2021-03-04T10:00:00", "210304"},  // the time of day is ignored
        {F::TwoDigitsYear, "not a date", std::nullopt},
        {F::TwoDigitsYear, "", std::nullopt},
        {F::NotInitialized, "11/18/2021", std::nullopt},
    };
    for (const auto& c : cases) {
        YearFormatScope format(c.format);
        // Sized to exactly the digits expected, so writing one digit too many would go past the
        // end.
        Bytes block(c.format == F::FourDigitsYear ? 8 : 6, 0);
        EXPECT_EQ(H::ConvertWarrantyDateStringToDataArray(c.date, block), c.digits.has_value()) << c.date;
        if (c.digits) {
            EXPECT_EQ(std::string(block.begin(), block.end()), *c.digits);
        }
    }
    YearFormatScope four(F::FourDigitsYear);
    // Six bytes would do for two-digit years, but the four-digit format needs eight.
    Bytes small(6, 0);
    EXPECT_FALSE(H::ConvertWarrantyDateStringToDataArray("11/18/2021", small));
}

// A battery block: the words 1 to 14 in order, then the three texts.
Bytes BatteryBlock(const std::string& serial, const std::string& maker, const std::string& ct) {
    // The result is 14 x 2 + 16 + 18 + 16 = 78 bytes, the smallest block the converter accepts.
    Bytes block;
    // Word w sits at offset 2 x (w - 1) and holds its own number, so a field read from the wrong
    // offset shows up as a wrong value.
    for (std::uint16_t w = 1; w <= 14; ++w) {
        block.push_back(static_cast<std::uint8_t>(w));
        block.push_back(0);
    }
    // The text must not be longer than the width, because the copy does not check it. The rest of
    // the field stays NUL.
    auto add = [&](const std::string& text, std::size_t width) {
        Bytes field(width, 0);
        std::copy(text.begin(), text.end(), field.begin());
        block.insert(block.end(), field.begin(), field.end());
    };
    add(serial, 16);
    add(maker, 18);
    add(ct, 16);
    return block;
}

TEST(BatteryInformation, WordsAndTextsAsTheOutputDocument) {
    // The maker's last byte is outside ASCII and comes out as "?". The label fills all 16 bytes
    // and is cut to 14 characters.
    Bytes block = BatteryBlock("AB12", "Sony\xE9", "0123456789ABCDEF");
    block[14] = 0x00;  // Current, high bit set: unsigned
    // The high byte of the word at offset 14: 0x80 x 256 = 32768.
    block[15] = 0x80;
    std::string xml;
    // Padding to 128 bytes shows that whatever follows byte 77 is ignored.
    ASSERT_TRUE(H::ConvertBatteryInfoArrayToXml(Padded(block, 128), xml));
    EXPECT_EQ(xml, Output("GetBatteryInfoOutput",
                          "<DesignCapacity>1</DesignCapacity><LastFullChargeCapacity>2</LastFullChargeCapacity>"
                          "<RemainingCapacity>3</RemainingCapacity><MaxError>4</MaxError><CycleCount>5</CycleCount>"
                          "<Temperature>6</Temperature><Voltage>7</Voltage><Current>32768</Current>"
                          "<DesignVoltage>9</DesignVoltage><StatusWord>10</StatusWord>"
                          "<CellVoltage1>11</CellVoltage1><CellVoltage2>12</CellVoltage2>"
                          "<CellVoltage3>13</CellVoltage3><CellVoltage4>14</CellVoltage4>"
                          "<SerialNumber>AB12</SerialNumber><Manufacturer>Sony?</Manufacturer>"
                          "<CTLabel>0123456789ABCD</CTLabel>"));

    // An empty serial number still gets its element. In the maker's text the leading space stays,
    // as only NULs are trimmed, the control character becomes "?", and "<" is escaped by the
    // document.
    ASSERT_TRUE(H::ConvertBatteryInfoArrayToXml(BatteryBlock("", " A\x01<B", "12345678901234"), xml));
    EXPECT_THAT(xml, ::testing::HasSubstr("<SerialNumber></SerialNumber><Manufacturer> A?&lt;B</Manufacturer>"));

    std::string kept = "kept";
    EXPECT_FALSE(H::ConvertBatteryInfoArrayToXml(BatteryBlock("S", "M", "1234567890123"), kept));  // 13 characters
    Bytes shortBlock = BatteryBlock("S", "M", "12345678901234");
    // One byte short: 77 instead of 78.
    shortBlock.pop_back();
    EXPECT_FALSE(H::ConvertBatteryInfoArrayToXml(shortBlock, kept));
    EXPECT_EQ(kept, "kept");
}

// The root is called "Input" here, while the converter's own output uses another name; both work
// because the levels are found by position.
std::string Schedule(const std::string& days) { return "<Input><Output><Data>" + days + "</Data></Output></Input>"; }
std::string Day(const std::string& name, const std::string& start, const std::string& stop) {
    return "<" + name + "><Timespan><Start>" + start + "</Start><Stop>" + stop + "</Stop></Timespan></" + name + ">";
}

TEST(PeakShift, ScheduleDocumentToBlock) {
    Bytes block(128, 0);
    ASSERT_TRUE(H::ConvertPowerScheduleXmlToDataArray(Schedule(Day("Monday", "08:00", "17:30")), block));
    // Monday's slot starts at 1 + 4 x 1 = 5, and everything else after byte 0 must be 0xFF,
    // including the bytes behind the last slot.
    Bytes expected(128, 0xFF);
    expected[0] = 29;
    expected[5] = 0x08;
    expected[6] = 0x00;
    expected[7] = 0x17;
    expected[8] = 0x30;
    EXPECT_EQ(block, expected);

    // One-digit parts, inner spaces and a plus sign are accepted, and all four spellings give the
    // same bytes.
    for (const char* start : {"7:5", "07:05", "7 : 5", "+7:05"}) {
        ASSERT_TRUE(H::ConvertPowerScheduleXmlToDataArray(Schedule(Day("Sunday", start, "23:59")), block)) << start;
        EXPECT_THAT(Bytes(block.begin() + 1, block.begin() + 5), ElementsAre(0x07, 0x05, 0x23, 0x59)) << start;
    }
    // Out-of-range hour and minute, a negative hour, a second colon, no colon and letters: each
    // must fail the day.
    for (const char* bad : {"24:00", "12:60", "-1:30", "12:00:00", "12", "a:b"}) {
        EXPECT_FALSE(H::ConvertPowerScheduleXmlToDataArray(
            Schedule(Day("Sunday", bad, "13:00") + Day("Tuesday", "09:00", "10:00")), block))
            << bad;
        // The block still held 07:05 to 23:59 from the loop above, so this also proves that the
        // slot is reset and not left over.
        EXPECT_THAT(Bytes(block.begin() + 1, block.begin() + 5), ElementsAre(0xFF, 0xFF, 0xFF, 0xFF)) << bad;
        // Tuesday is day 2, so its start hour is at 1 + 4 x 2 = 9.
        EXPECT_EQ(block[9], 0x09) << "a failed day does not stop the others";
    }

    // A start without a stop, a day in lower case, an empty time span: unset, and still a success.
    ASSERT_TRUE(H::ConvertPowerScheduleXmlToDataArray(
        Schedule("<Monday><Timespan><Start>08:00</Start></Timespan></Monday>" + Day("friday", "08:00", "09:00") +
                 "<Saturday><Timespan /></Saturday>"),
        block));
    // The Tuesday times of the previous call are gone as well, since each conversion starts from a
    // cleared block.
    EXPECT_TRUE(std::all_of(block.begin() + 1, block.end(), [](auto b) { return b == 0xFF; }));
    // A day with no time span at all fails.
    EXPECT_FALSE(H::ConvertPowerScheduleXmlToDataArray(Schedule("<Monday />"), block));

    Bytes untouched(128, 0);
    // Three ways to have no schedule: no text, text that does not parse, and a root without
    // children.
    for (const char* bad : {"", "<not xml", "<Root/>"})
        EXPECT_FALSE(H::ConvertPowerScheduleXmlToDataArray(bad, untouched)) << bad;
    // One byte less than byte 0 and the seven slots need. The size is checked before the reset, so
    // the zeros must survive.
    Bytes small(28, 0);
    EXPECT_FALSE(H::ConvertPowerScheduleXmlToDataArray(Schedule(Day("Monday", "08:00", "17:30")), small));
    EXPECT_THAT(small, ::testing::Each(0));
}

TEST(PeakShift, BlockToScheduleDocumentAndBack) {
    // Starts with all days unset; the copies below fill the slots at 5, 9 and 13. Each temporary
    // lives to the end of its statement, so copying from its iterator is valid.
    Bytes block(128, 0xFF);
    block[0] = 29;
    std::copy_n(Bytes{0x08, 0x00, 0x17, 0x30}.begin(), 4, block.begin() + 5);   // Monday
    std::copy_n(Bytes{0x12, 0x30, 0xFF, 0x00}.begin(), 4, block.begin() + 9);   // Tuesday: reads as unset
    std::copy_n(Bytes{0x07, 0x3F, 0x09, 0x05}.begin(), 4, block.begin() + 13);  // Wednesday: 0x3F is 45
    std::string xml;
    ASSERT_TRUE(H::ConvertPowerScheduleDataArrayToXml(block, xml));
    EXPECT_EQ(xml, Output("GetPeakShiftTimesOutput",
                          "<Sunday><Timespan /></Sunday>"
                          "<Monday><Timespan><Start>08:00</Start><Stop>17:30</Stop></Timespan></Monday>"
                          "<Tuesday><Timespan /></Tuesday>"
                          "<Wednesday><Timespan><Start>07:45</Start><Stop>09:05</Stop></Timespan></Wednesday>"
                          "<Thursday><Timespan /></Thursday><Friday><Timespan /></Friday>"
                          "<Saturday><Timespan /></Saturday>"));

    // Makes the two odd slots reproducible before the round trip: a partly set one would return as
    // all 0xFF, and 0x3F would return as 0x45.
    std::copy_n(Bytes{0xFF, 0xFF, 0xFF, 0xFF}.begin(), 4, block.begin() + 9);
    std::copy_n(Bytes{0x22, 0x00, 0x06, 0x15}.begin(), 4, block.begin() + 13);
    ASSERT_TRUE(H::ConvertPowerScheduleDataArrayToXml(block, xml));
    Bytes back(128, 0);
    ASSERT_TRUE(H::ConvertPowerScheduleXmlToDataArray(xml, back));
    // Equal over all 128 bytes, so reading a schedule and writing it back changes nothing when its
    // times are valid BCD.
    EXPECT_EQ(back, block);

    std::string kept = "kept";
    EXPECT_FALSE(H::ConvertPowerScheduleDataArrayToXml(Bytes(28, 0xFF), kept));
    EXPECT_EQ(kept, "kept");
}

// The root's name is arbitrary, as only its "Input" children are looked up by name.
std::string Charging(const std::string& command, const std::string& data) {
    return "<X><Input><Command>" + command + "</Command><Data>" + data + "</Data></Input></X>";
}

TEST(Charging, InputDocumentToWriteBlock) {
    struct Case {
        std::string xml;
        std::optional<Bytes> head;  // bytes 0 to 3; nothing: false
    };
    // In the first row the flag is 1, the maximum 80, and the missing minimum is raised from 0 to
    // 20. In the second, 2 | 4 = 6. In the third, "true" sets no flag, "abc" is skipped and 150 is
    // lowered to 100.
    const Case cases[] = {
        {Charging("<SetMaxCapacity>True</SetMaxCapacity>", "<MaxCapacity>80</MaxCapacity>"), Bytes{0x01, 80, 20, 0}},
        {Charging("<SetMinCapacity>True</SetMinCapacity><SetFastCharge>True</SetFastCharge>",
                  "<MinCapacity> 50 </MinCapacity><FastCharge>1</FastCharge>"),
         Bytes{0x06, 20, 50, 1}},
        {Charging("<SetMaxCapacity>true</SetMaxCapacity>",
                  "<MaxCapacity>abc</MaxCapacity><MinCapacity>150</MinCapacity>"),
         Bytes{0x00, 20, 100, 0}},
        {Charging("", "<MaxCapacity>90</MaxCapacity><MaxCapacity>x</MaxCapacity><MaxCapacity>70</MaxCapacity>"),
         Bytes{0x00, 70, 20, 0}},  // later values win, unparsable ones are skipped
        {Charging("", "<FastCharge>255</FastCharge>"), Bytes{0x00, 20, 20, 255}},
        {Charging("", "<FastCharge>300</FastCharge>"), std::nullopt},  // does not fit its byte
        {Charging("", "<FastCharge>-1</FastCharge>"), std::nullopt},
        {"<Input><Data><MaxCapacity>80</MaxCapacity></Data></Input>", Bytes{0x00, 20, 20, 0}},  // "Input" is the root
        {"<X><Input>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The filler makes it visible that only bytes 0 to 3 are written.
        Bytes block(128, 0xAA);
        EXPECT_EQ(H::ConvertChargingInfoXmlToDataArray(c.xml, block), c.head.has_value()) << c.xml;
        if (!c.head) continue;
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), *c.head) << c.xml;
        EXPECT_TRUE(std::all_of(block.begin() + 4, block.end(), [](auto b) { return b == 0xAA; }));
    }
    // One byte below the exact size required; the document itself would be accepted.
    Bytes wrongSize(127, 0);
    EXPECT_FALSE(H::ConvertChargingInfoXmlToDataArray(Charging("", ""), wrongSize));
}

TEST(Charging, ReadBlockToOutputDocument) {
    std::string xml;
    // The read block has no flags byte: the maximum comes first, then the minimum, then fast
    // charge.
    ASSERT_TRUE(H::ConvertChargingInfoDataArrayToXml({80, 50, 0}, xml));
    EXPECT_EQ(xml,
              Output("GetBatteryCharginInfoOutput",
                     "<MaxCapacity>80</MaxCapacity><MinCapacity>50</MinCapacity><FastCharge>Disabled</FastCharge>"));
    // Any fast-charge value other than 0 reads as enabled, 7 as well as 1.
    ASSERT_TRUE(H::ConvertChargingInfoDataArrayToXml({100, 20, 7}, xml));
    EXPECT_THAT(xml, ::testing::HasSubstr("<FastCharge>Enabled</FastCharge>"));
    EXPECT_FALSE(H::ConvertChargingInfoDataArrayToXml({80, 50}, xml));
}

TEST(PrivacyPanelStates, TheEventColumn) {
    // 7 lies in the gap between the named states. 256 would turn into 0, "None", if the state were
    // cut to a byte, so it checks that the full integer is compared.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "None"}, {250, "Unsupported"}, {251, "FSVDisabled"}, {252, "FSVEnabled"}, {253, "Max"},
        {254, "On"}, {255, "Off"},         {7, "Invalid"},       {256, "Invalid"}};
    for (const auto& [code, text] : cases) EXPECT_EQ(H::ConvertPrivacyPanelStateToString(code), text) << code;
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
