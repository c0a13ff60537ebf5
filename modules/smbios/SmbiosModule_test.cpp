// "SmbiosModule" through the bridge against an SMBIOS service answering from a script.
#include "modules/smbios/SmbiosModule.h"

#include <gtest/gtest.h>

#include "bridge/sdks/smbios/SmbiosEnums.h"
#include "bridge/testing/SdkTestHost.h"
#include "testing/HostHarness.h"

namespace QX::AF::ES::Smbios {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using Errors = Qx::Bridge::Client::SDKs::SmbiosSDK::Enums::SmbiosServiceErrors;

// The service name and command number under which the scripted answers are filed; they have to
// match what the SDK sends for a read by type.
constexpr const char* Module = "SMBiosService";
constexpr std::uint32_t ReadTypeCommand = 2;

// The base class plays the system-information endpoint, so a call runs through the bridge, the
// module and the SDK before it meets a scripted answer.
class SmbiosModuleTest : public Qx::Bridge::Client::SDKs::Testing::SysInfoHostTest {
protected:
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

TEST_F(SmbiosModuleTest, RegistersOnePromiseAndNoConstants) {
    EXPECT_EQ(js.Methods("SmbiosModule"), ParseJson(R"([{"name":"readType","kind":"promise"}])"));
    EXPECT_EQ(js.Constants("SmbiosModule"), Json::object());
}

TEST_F(SmbiosModuleTest, ReadTypeGivesTheFirstOemStringsStructureOneCharacterPerByte) {
    // Header (type 11, length 5, handle 17), the string count, then "QX" and "Région" (é is C3 A9); the
    // second structure is not read.
    AnswerResult(Module, ReadTypeCommand,
                 R"({"instance":2,"1":"CwURAAJRWABSw6lnaW9uAAA=","2":"CwUSAAFTZWNvbmQAAA=="})");
    auto answer = js.Call("SmbiosModule", "readType");
    ASSERT_TRUE(answer.ok()) << *answer.error;
    EXPECT_EQ(*answer.result, std::string("\x0B\x05\x11\x00\x02QX\0R??gion\0\0", 17));
    EXPECT_EQ(Commands().back().Message, R"({"type":11})");
    // Checks the line sent to the JavaScript as well: control characters and NULs travel as JSON
    // escapes and do not end the text.
    EXPECT_NE(js.Lines().back().find(R"("result":"\u000b\u0005\u0011\u0000\u0002QX\u0000R??gion\u0000\u0000")"),
              std::string::npos);
}

// Covers two different failures: the service answers with an error, whose message is passed on,
// and the service succeeds with no structures, where the module itself throws.
TEST_F(SmbiosModuleTest, NoOemStringsIsARejection) {
    Answer(Module, ReadTypeCommand, Errors::RequestTypeNotSupportError);
    EXPECT_EQ(*js.Call("SmbiosModule", "readType").error,
              "SmbiosModule.ReadType error: " + *Errors::ErrorMessages().at(Errors::RequestTypeNotSupportError));
    AnswerResult(Module, ReadTypeCommand, R"({"instance":0})");
    EXPECT_EQ(*js.Call("SmbiosModule", "readType").error,
              "SmbiosModule.ReadType error: Index was out of range. Must be non-negative and less than the size of "
              "the collection. (Parameter 'index')");
}

}  // namespace
}  // namespace QX::AF::ES::Smbios
