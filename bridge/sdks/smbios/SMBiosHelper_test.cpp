// The SMBIOS SDK against a scripted service on real sockets: messages, instance lists, widths and how
// hostile replies fail.
#include "bridge/sdks/smbios/SMBiosHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "bridge/testing/SdkTestHost.h"

namespace Qx::Bridge::Client::SDKs::SmbiosSDK {
namespace {

using namespace Testing;
using Enums::SmbiosServiceErrors;
using ::testing::ElementsAre;
using Sm = SMBiosHelper;

// Answers are scripted under this name, so it has to equal SMBiosService.ServiceName; otherwise a
// command finds no scripted reply.
constexpr const char* Module = "SMBiosService";

class SMBiosHelperTest : public SysInfoHostTest {};

// The wrapper's failure: the reading's own message, the default code, the reading failure inside.
void ExpectReadFailure(HsaClientException failure, const std::string& message) {
    EXPECT_EQ(failure.Message(), message);
    EXPECT_EQ(failure.HResult(), HsaClientException::DefaultHResult);
    // The failure raised while reading "result" is kept inside the HsaClientException, so a caller
    // can still reach the original cause.
    EXPECT_TRUE(failure.InnerException());
}

TEST_F(SMBiosHelperTest, StringsOfEveryInstanceInOrder) {
    // The members arrive in reverse, yet ReadInstances counts from 1 to "instance" and looks each
    // one up by its number, so the list follows the instance order and not the order of the text.
    AnswerResult(Module, 3, R"({"instance":2,"2":"second","1":"first"})");
    EXPECT_THAT(Sm::ReadString(1, 4).get(), ElementsAre("first", "second"));
    // "AQID" is Base64 for the bytes 1, 2, 3.
    AnswerResult(Module, 2, R"({"instance":1,"1":"AQID"})");
    EXPECT_THAT(Sm::ReadType(17).get(), ElementsAre(Bytes{1, 2, 3}));
    auto sent = Commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Command, 3u);
    EXPECT_EQ(sent[0].Message, R"({"type":1,"index":4})");
    EXPECT_EQ(sent[1].Command, 2u);
    EXPECT_EQ(sent[1].Message, R"({"type":17})");
}

TEST_F(SMBiosHelperTest, RawTableIsAskedForWithDummyAndDecoded) {
    // The text decodes to 00 01 02 FF; the two padding signs mark a last group that holds a single
    // byte.
    AnswerResult(Module, 1, R"("AAEC/w==")");
    EXPECT_EQ(Sm::ReadRawData().get(), (Bytes{0, 1, 2, 255}));
    EXPECT_EQ(Commands().at(0).Message, "dummy");
    AnswerResult(Module, 1, R"("not base64!")");
    EXPECT_THROW(Sm::ReadRawData().get(), JsonRecordError);
    // With no "result" member there is no text to decode, and this raises the same JsonRecordError
    // instead of giving an empty table.
    Answer(Module, 1, 0, "{}");
    EXPECT_THROW(Sm::ReadRawData.Run(), JsonRecordError);
}

TEST_F(SMBiosHelperTest, EachWidthKeepsTheBitsOfItsSignedReadAndRefusesOutOfRange) {
    AnswerResult(Module, 4, R"({"instance":2,"1":255,"2":0})");
    EXPECT_THAT(Sm::ReadByte(0, 0x14).get(), ElementsAre(255, 0));
    // Words are read as signed 16-bit numbers and their bits kept: -1 is 0xFFFF and gives 65535,
    // and 4660 is 0x1234. Double and quad words work alike at their widths, while a byte is read
    // unsigned.
    AnswerResult(Module, 5, R"({"instance":2,"1":-1,"2":4660})");
    EXPECT_THAT(Sm::ReadWord(0, 0x10).get(), ElementsAre(65535, 0x1234));
    AnswerResult(Module, 6, R"({"instance":1,"1":-1})");
    EXPECT_THAT(Sm::ReadDWord(4, 8).get(), ElementsAre(0xFFFFFFFFu));
    // A number written as text converts too, so "9" gives 9.
    AnswerResult(Module, 7, R"({"instance":2,"1":-1,"2":"9"})");
    EXPECT_THAT(Sm::ReadQWord(4, 8).get(), ElementsAre(std::numeric_limits<std::uint64_t>::max(), 9u));

    struct Case {
        std::uint32_t id;
        const char* result;
        std::function<void()> read;
    };
    // For the wider fields the limit is the signed maximum: 65535 would fit an unsigned word, but
    // it exceeds 32767 and is refused, where -1 gives the same bits. A byte takes 0 to 255, so
    // both -1 and 256 fail.
    const Case outOfRange[] = {
        {4, R"({"instance":1,"1":-1})", [] { Sm::ReadByte.Run(0, 0); }},
        {4, R"({"instance":1,"1":256})", [] { Sm::ReadByte.Run(0, 0); }},
        {5, R"({"instance":1,"1":65535})", [] { Sm::ReadWord.Run(0, 0); }},
        {6, R"({"instance":1,"1":4294967295})", [] { Sm::ReadDWord.Run(0, 0); }},
        {7, R"({"instance":1,"1":18446744073709551615})", [] { Sm::ReadQWord.Run(0, 0); }},
    };
    for (const auto& c : outOfRange) {
        AnswerResult(Module, c.id, c.result);
        try {
            c.read();
            // Reached only when the read returned normally, which would mean the value was
            // accepted.
            ADD_FAILURE() << c.result;
        } catch (const HsaClientException& e) {
            EXPECT_EQ(e.HResult(), HsaClientException::DefaultHResult) << c.result;
            EXPECT_THAT(e.Message(), ::testing::HasSubstr("too large or too small")) << c.result;
        }
    }
}

TEST_F(SMBiosHelperTest, AMissingInstanceIsAnAbsentStringButFailsANumber) {
    // The count promises two instances and only "1" is there. StringOf turns the null pointer for
    // the second into nullopt; a number has no such absent value, so ByteOf has to throw.
    AnswerResult(Module, 3, R"({"instance":2,"1":"only"})");
    EXPECT_THAT(Sm::ReadString(1, 4).get(), ElementsAre("only", std::nullopt));
    AnswerResult(Module, 4, R"({"instance":2,"1":7})");
    ExpectReadFailure(HsaFailureOf(Sm::ReadByte(1, 4)), "An instance is missing from the result.");
    // The count decides, not the members: with 0 the loop never runs and "1" is not looked at. A
    // negative count also skips the reserve, where a cast to size_t would ask for a huge list.
    AnswerResult(Module, 3, R"({"instance":0,"1":"ignored"})");
    EXPECT_TRUE(Sm::ReadString(1, 4).get().empty());
    AnswerResult(Module, 3, R"({"instance":-5})");
    EXPECT_TRUE(Sm::ReadString(1, 4).get().empty());
}

TEST_F(SMBiosHelperTest, InstancesTheResultLeavesOutAreAbsentUpToTheLargestCountATableCanHold) {
    AnswerResult(Module, 3, R"({"instance":3,"1":"a"})");
    EXPECT_THAT(Sm::ReadString(1, 4).get(), ElementsAre("a", std::nullopt, std::nullopt));
    AnswerResult(Module, 3, R"({"instance":2})");
    EXPECT_THAT(Sm::ReadString(1, 4).get(), ElementsAre(std::nullopt, std::nullopt));
    // 65535 equals MaxInstanceCount and is still accepted, giving one absent entry for each
    // promised instance.
    AnswerResult(Module, 3, R"({"instance":65535})");
    auto all = Sm::ReadString(1, 4).get();
    EXPECT_EQ(all.size(), 65535u);
    EXPECT_EQ(std::count(all.begin(), all.end(), std::nullopt), 65535);
    // Beyond it the count fails through the wrapper, before any list is made.
    for (const char* count : {"65536", "2147483647", "\"65536\""}) {
        // The third count carries its own quotes and so arrives as a JSON string; it is converted
        // first and then meets the same limit as the plain numbers.
        AnswerResult(Module, 3, std::string(R"({"instance":)") + count + R"(,"1":"a"})");
        ExpectReadFailure(HsaFailureOf(Sm::ReadString(1, 4)),
                          "The instance count is larger than an SMBIOS table can hold.");
    }
    AnswerResult(Module, 2, R"({"instance":65536})");
    ExpectReadFailure(HsaFailureOf(Sm::ReadType(1)), "The instance count is larger than an SMBIOS table can hold.");
}

TEST_F(SMBiosHelperTest, UnreadableResultsFailThroughTheWrapperAndStatusesWithTheirText) {
    Answer(Module, 3, 0, R"({"result":null})");
    ExpectReadFailure(HsaFailureOf(Sm::ReadString(1, 4)), "The result is not a JSON object of instances.");
    AnswerResult(Module, 3, R"({"count":1})");
    ExpectReadFailure(HsaFailureOf(Sm::ReadString(1, 4)), "The result has no instance count.");
    AnswerResult(Module, 3, R"({"instance":"two"})");
    EXPECT_EQ(HsaFailureOf(Sm::ReadString(1, 4)).HResult(), HsaClientException::DefaultHResult);
    // The percent sign is outside the Base64 alphabet.
    AnswerResult(Module, 2, R"({"instance":1,"1":"%%%"})");
    ExpectReadFailure(HsaFailureOf(Sm::ReadType(1)), "An SMBIOS structure is not Base64 text.");
    AnswerResult(Module, 3, R"({"instance":1,"1":{"nested":true}})");
    EXPECT_EQ(HsaFailureOf(Sm::ReadString(1, 4)).HResult(), HsaClientException::DefaultHResult);

    // Here the whole reply is an array, so the runner fails before any instance is read, and the
    // message is the runner's own.
    Answer(Module, 3, 0, "[1,2]");
    EXPECT_EQ(HsaFailureOf(Sm::ReadString(1, 4)).Message(), "unable to deserialize result object");
    // The status is ServiceError(5), 0x20000005. Its text comes from the SDK's table with {0} left
    // as it stands; the requested type 200 is not filled in.
    Answer(Module, 3, SmbiosServiceErrors::RequestTypeNotSupportError);
    EXPECT_HSA_FAILURE(Sm::ReadString(200, 4), 0x20000005, "request type {0} is not supported on system");
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::SmbiosSDK
