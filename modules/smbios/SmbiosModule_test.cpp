// "SmbiosModule" through the bridge against the simulated SMBIOS service.
#include "modules/smbios/SmbiosModule.h"

#include <gtest/gtest.h>

#include "bridge/sdks/smbios/SmbiosEnums.h"
#include "testing/HostHarness.h"
#include "tools/services/ServiceTestSupport.h"

namespace QX::AF::ES::Smbios {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceReply;
using Errors = Qx::Bridge::Client::SDKs::SmbiosSDK::Enums::SmbiosServiceErrors;

class SmbiosModuleTest : public ::Velmo::Tools::Services::Testing::SimulatorTest {
protected:
    void ServeStructures(const char* structures) {
        Serve("SMBiosService", ParseJson(std::string(R"({"structures":)") + structures + "}"));
    }
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};

TEST_F(SmbiosModuleTest, RegistersOnePromiseAndNoConstants) {
    ServeStructures("{}");
    EXPECT_EQ(host.Methods("SmbiosModule"), ParseJson(R"([{"name":"readType","kind":"promise"}])"));
    EXPECT_EQ(host.Constants("SmbiosModule"), Json::object());
}

TEST_F(SmbiosModuleTest, ReadTypeGivesTheFirstOemStringsStructureOneCharacterPerByte) {
    ServeStructures(R"({"11": [{"handle": 17, "data": "02", "strings": ["QX", "R\u00e9gion"]},
                               {"handle": 18, "data": "01", "strings": ["Second"]}]})");
    auto answer = host.Call("SmbiosModule", "readType");
    ASSERT_TRUE(answer.ok()) << *answer.error;
    // Header (type 11, length 5, handle 17), the string count, then the strings; é is the bytes C3 A9.
    EXPECT_EQ(*answer.result, std::string("\x0B\x05\x11\x00\x02QX\0R??gion\0\0", 17));
    EXPECT_NE(host.Lines().back().find(R"("result":"\u000b\u0005\u0011\u0000\u0002QX\u0000R??gion\u0000\u0000")"),
              std::string::npos);
}

TEST_F(SmbiosModuleTest, NoOemStringsIsARejection) {
    ServeStructures(R"({"0": [{"data": "01 02", "strings": ["QX"]}]})");
    EXPECT_EQ(*host.Call("SmbiosModule", "readType").error,
              "SmbiosModule.ReadType error: " + *Errors::ErrorMessages().at(Errors::RequestTypeNotSupportError));
    // A service that answers with no instance at all.
    simulator->Host().On(
        "SMBiosService",
        static_cast<std::uint32_t>(Qx::Bridge::Client::SDKs::SmbiosSDK::Enums::SmbiosCommands::ReadType),
        [](const std::string&, const ProgressSink&) {
            return ServiceReply{0, R"({"result":{"instance":0}})"};
        });
    EXPECT_EQ(*host.Call("SmbiosModule", "readType").error,
              "SmbiosModule.ReadType error: Index was out of range. Must be non-negative and less than the size of "
              "the collection. (Parameter 'index')");
}

}  // namespace
}  // namespace QX::AF::ES::Smbios
