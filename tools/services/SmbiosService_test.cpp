// The simulated SMBIOS table: how structures are laid out and fields read, then the SMBIOS SDK against it.
#include "tools/services/SmbiosService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/sdks/smbios/SMBiosHelper.h"
#include "tools/services/ServiceTestSupport.h"

namespace Velmo::Tools::Services {
namespace {

using namespace Testing;
using namespace Qx::Bridge::Client::SDKs::SmbiosSDK;
using Enums::SmbiosServiceErrors;
using Qx::Bridge::Client::SDKs::Bytes;
using ::testing::ElementsAre;
using Sm = SMBiosHelper;

// Type 0: vendor (string 1) at 4, version (2) at 5, a word 0xF000 at 6, date (3) at 8, a byte 0xFF at 9,
// a quad word 0x8000000000000080 at 0x0A, a double word 0xFFFFFFFE at 0x12. Type 17: two instances, the
// second too short for the locator string at 0x10.
const Json kData = ParseJson(R"json({"structures": {
    "0": [{"handle": 0, "data": "01 02 00 F0 03 FF 80 00 00 00 00 00 00 80 FE FF FF FF",
           "strings": ["QX", "QXB1.21 (1.21)", "05/12/2025"]}],
    "17": [{"data": "00 00 00 00 00 00 00 00 00 00 00 00 01", "strings": ["DIMM A"]}, {"data": "00 00"}],
    "9": {"$status": "0x20000007"}
}})json");

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A wrong status is
// recorded and the test goes on, with a null Json if there was no reply.
Json ResultOf(const ServiceReply& reply) {
    EXPECT_EQ(reply.Status, 0);
    return reply.Reply ? ParseJson(*reply.Reply)["result"] : Json();
}

// Compares the table byte for byte with a layout written out by hand, so it covers the header, the
// string set, the assigned handles and the end marker.
TEST(SmbiosServiceRules, StructuresAreLaidOutAsTheTableHoldsThem) {
    SmbiosService service(kData);
    auto raw = ::Velmo::Platform::Base64Decode(ResultOf(service.Handle(1, "dummy")).get<std::string>());
    ASSERT_TRUE(raw);
    // The lengths are explicit because the literals contain zero bytes. The length byte 0x16 is 4
    // + 18, and the strings take 3 + 15 + 12 = 30 bytes with their terminators. The string literal
    // is split before the date because "\0" followed directly by "05" would be read as one octal
    // escape.
    std::string type0 = std::string("\x00\x16\x00\x00", 4) +
                        std::string("\x01\x02\x00\xF0\x03\xFF\x80\0\0\0\0\0\0\x80\xFE\xFF\xFF\xFF", 18) +
                        std::string(
                            "QX\0QXB1.21 (1.21)\0"
                            "05/12/2025\0\0",
                            30);
    EXPECT_EQ(raw->substr(0, type0.size()), type0);
    // The two type-17 structures take the free handles 1 and 2; the table ends with type 127.
    auto type17 = ResultOf(service.Handle(2, R"({"type":17})"));
    EXPECT_EQ(type17["instance"], 2);
    // The data "00 00" gives a length of 6, then comes handle 2, and as there are no strings two
    // zero bytes close the structure.
    EXPECT_EQ(::Velmo::Platform::Base64Decode(type17["2"].get<std::string>()),
              std::string("\x11\x06\x02\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(raw->substr(raw->size() - 6), std::string("\x7F\x04\xFF\xFF\x00\x00", 6));
}

// Pairs each width with a value whose top bit is set, which shows the sign handling, and then goes
// through the refusals one by one.
TEST(SmbiosServiceRules, FieldsAreWrittenSignedButBytesAndAreRefusedOutsideTheStructure) {
    SmbiosService service(kData);
    EXPECT_EQ(ResultOf(service.Handle(4, R"({"type":0,"index":9})"))["1"], 255);
    // The bytes 00 F0 form 0xF000, that is 61440, which as a signed word is 61440 - 65536 = -4096.
    EXPECT_EQ(ResultOf(service.Handle(5, R"({"type":0,"index":6})"))["1"], -4096);
    EXPECT_EQ(ResultOf(service.Handle(6, R"({"type":0,"index":18})"))["1"], -2);
    // Only the top bit and 0x80 are set, so the signed value is the smallest 64-bit number plus
    // 128.
    EXPECT_EQ(ResultOf(service.Handle(7, R"({"type":0,"index":10})"))["1"],
              std::numeric_limits<std::int64_t>::min() + 0x80);
    // The second instance has only six bytes, so it has no member for offset 16 but still counts
    // in "instance".
    EXPECT_EQ(ResultOf(service.Handle(3, R"({"type":17,"index":16})")), ParseJson(R"({"instance":2,"1":"DIMM A"})"));
    EXPECT_EQ(ResultOf(service.Handle(3, R"({"type":17,"index":4})")), ParseJson(R"({"instance":2,"1":"","2":""})"))
        << "string number 0 is no string";
    for (const char* header : {R"({"type":0,"index":0})", R"({"type":0,"index":1})", R"({"type":0,"index":3})"})
        EXPECT_EQ(service.Handle(3, header).Status, SmbiosServiceErrors::RequestIndexNotSupportError) << header;
    EXPECT_EQ(ResultOf(service.Handle(4, R"({"type":0,"index":1})"))["1"], 0x16) << "the length is a byte to read";
    // Offset 20 lies inside the 22 bytes, but eight bytes from there do not.
    EXPECT_EQ(service.Handle(7, R"({"type":0,"index":20})").Status, SmbiosServiceErrors::RequestIndexNotSupportError);
    // Offset 22 equals the size, so it is the first one past the end.
    EXPECT_EQ(service.Handle(3, R"({"type":0,"index":22})").Status, SmbiosServiceErrors::RequestIndexNotSupportError);
    EXPECT_EQ(service.Handle(3, R"({"type":0})").Status, SmbiosServiceErrors::RequestIndexNotSupportError);
    // 256 can never be a type, while 2 on the next line is a possible type that the profile lacks;
    // the two get different errors.
    EXPECT_EQ(service.Handle(3, R"({"type":256,"index":4})").Status, SmbiosServiceErrors::RequestTypeUnknownError);
    EXPECT_EQ(service.Handle(3, R"({"type":2,"index":4})").Status, SmbiosServiceErrors::RequestTypeNotSupportError);
    EXPECT_EQ(service.Handle(3, "{").Status, SmbiosServiceErrors::InternalError);
    EXPECT_EQ(SmbiosService(Json::object()).Handle(1, "dummy").Status, SmbiosServiceErrors::ReadRawDataError);
}

// Adds scripted answers to the usual profile, one for a type it does not hold and one that
// overrides a string it does hold.
TEST(SmbiosServiceRules, AScriptedStringReadAnswersWhateverTheStructuresHold) {
    Json data = kData;
    data["strings"] = ParseJson(R"({"1:1": ["QX Kaviro 14", null, "QX Other"], "0:4": ["Scripted"]})");
    SmbiosService service(data);
    // Type 1 has no structures and index 1 lies in the header, so only the script can answer. The
    // null drops member "2" but is counted.
    EXPECT_EQ(ResultOf(service.Handle(3, R"({"type":1,"index":1})")),
              ParseJson(R"({"instance":3,"1":"QX Kaviro 14","3":"QX Other"})"));
    EXPECT_EQ(ResultOf(service.Handle(3, R"({"type":0,"index":4})"))["1"], "Scripted");
    EXPECT_EQ(ResultOf(service.Handle(4, R"({"type":0,"index":1})"))["1"], 0x16) << "only string reads are scripted";
    // The script names "1:1" and "0:4" only, so this read falls through to the structures and
    // meets the header rule.
    EXPECT_EQ(service.Handle(3, R"({"type":0,"index":1})").Status, SmbiosServiceErrors::RequestIndexNotSupportError);
}

TEST(SmbiosServiceRules, AProfileThatCannotBeServedIsRefused) {
    // Each profile breaks one rule of the constructor, for example an odd number of hexadecimal
    // digits, a handle used twice, or a string read without a colon. "300" is refused even with an
    // empty array, because the name is checked before the entries.
    for (const char* data :
         {R"({"structures": {"x": []}})", R"({"structures": {"300": []}})", R"({"structures": {"1": [{"data": "0"}]}})",
          R"({"structures": {"1": [{"data": "00", "handle": 1}, {"data": "00", "handle": 1}]}})", R"({"strings": []})",
          R"({"strings": {"1": ["x"]}})", R"({"strings": {"1:x": ["x"]}})", R"({"strings": {"1:1": "x"}})",
          R"({"strings": {"1:1": [1]}})", R"({"strings": {"300:1": []}})"})
        EXPECT_THROW(SmbiosService(ParseJson(data)), std::invalid_argument) << data;
}

// Puts the same profile behind the simulator, so the tests below go through the SDK's own calls
// instead of calling Handle directly.
class SmbiosThroughTheSdk : public SimulatorTest {
protected:
    void SetUp() override { Serve("SMBiosService", kData); }
};

// The service sends words and wider fields as signed numbers, and the SDK hands them back
// unsigned: -4096 returns as 0xF000 and -2 as 0xFFFFFFFE.
TEST_F(SmbiosThroughTheSdk, StringsAndNumbersOfEachWidth) {
    EXPECT_THAT(Sm::ReadString(0, 4).get(), ElementsAre("QX"));
    EXPECT_THAT(Sm::ReadString(0, 5).get(), ElementsAre("QXB1.21 (1.21)"));
    EXPECT_THAT(Sm::ReadString(0, 8).get(), ElementsAre("05/12/2025"));
    // The member missing for the short second instance becomes an empty optional, so positions in
    // the list still match the instances.
    EXPECT_THAT(Sm::ReadString(17, 16).get(), ElementsAre("DIMM A", std::nullopt));
    EXPECT_THAT(Sm::ReadByte(0, 9).get(), ElementsAre(0xFF));
    EXPECT_THAT(Sm::ReadWord(0, 6).get(), ElementsAre(0xF000));
    EXPECT_THAT(Sm::ReadDWord(0, 0x12).get(), ElementsAre(0xFFFFFFFEu));
    EXPECT_THAT(Sm::ReadQWord(0, 0x0A).get(), ElementsAre(0x8000000000000080u));
    EXPECT_THAT(Sm::ReadByte(17, 4).get(), ElementsAre(0, 0));
}

TEST_F(SmbiosThroughTheSdk, RawStructuresAndTheWholeTable) {
    auto structures = Sm::ReadType(17).get();
    ASSERT_EQ(structures.size(), 2u);
    EXPECT_EQ(structures[1], (Bytes{0x11, 0x06, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}));
    Bytes table = Sm::ReadRawData().get();
    EXPECT_EQ(table.front(), 0x00);
    // Type 0 takes 22 + 30 bytes, the first type 17 takes 17 + 8, the second 6 + 2, and the end
    // marker 6.
    EXPECT_EQ(table.size(), 52u + 25u + 8u + 6u);
}

// Each case triggers one refusal: a type out of range, an absent type, a field that runs past the
// end, and the status that the profile scripts for type 9.
TEST_F(SmbiosThroughTheSdk, StatusesTheServiceMeetsOnItsOwnCarryTheTablesText) {
    const auto& table = Enums::SmbiosServiceErrors::ErrorMessages();
    // The failing call is stored as a function, so it runs inside the loop and not while the array
    // is built.
    struct Case {
        std::function<HsaClientException()> failure;
        std::int32_t status;
    } cases[] = {
        {[] { return FailureOf([] { return Sm::ReadString(300, 4); }); }, SmbiosServiceErrors::RequestTypeUnknownError},
        {[] { return FailureOf([] { return Sm::ReadType(3); }); }, SmbiosServiceErrors::RequestTypeNotSupportError},
        {[] { return FailureOf([] { return Sm::ReadQWord(0, 20); }); },
         SmbiosServiceErrors::RequestIndexNotSupportError},
        {[] { return FailureOf([] { return Sm::ReadString(9, 4); }); }, SmbiosServiceErrors::EncodedStringError},
    };
    for (const auto& c : cases) {
        auto e = c.failure();
        EXPECT_EQ(e.HResult(), c.status);
        EXPECT_EQ(e.Message(), *table.at(c.status));
    }
}

// Serves nothing during set-up, because its test builds a profile from the error table first.
class SmbiosTable : public SimulatorTest {};

// Gives each status a type of its own, starting at 100, and reads that type in three ways; each
// read must fail with the same status and text.
TEST_F(SmbiosTable, EveryStatusOfTheTableReachesTheCallerWithItsText) {
    Json data{{"structures", Json::object()}};
    auto rows = RowsOf(Enums::SmbiosServiceErrors::ErrorMessages());
    // Fixes the size of the table, so a row added or removed there makes this test fail and calls
    // for a look here.
    ASSERT_EQ(rows.size(), 7u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        data["structures"][std::to_string(100 + i)] = StatusData(rows[i].status);
    Serve("SMBiosService", data);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto type = static_cast<std::int32_t>(100 + i);
        for (auto e :
             {FailureOf([&] { return Sm::ReadType(type); }), FailureOf([&] { return Sm::ReadString(type, 4); }),
              FailureOf([&] { return Sm::ReadWord(type, 4); })}) {
            EXPECT_EQ(e.HResult(), rows[i].status);
            EXPECT_EQ(e.Message(), rows[i].text);
        }
    }
    // With no structures, the raw read is what fails.
    auto e = FailureOf([] { return Sm::ReadRawData(); });
    EXPECT_EQ(e.HResult(), SmbiosServiceErrors::ReadRawDataError);
    EXPECT_EQ(e.Message(), "unable to read raw data");
}

}  // namespace
}  // namespace Velmo::Tools::Services
