// The device service modules through the bridge against the simulator serving the shipped sample profile,
// as the application would use them.
#include <gtest/gtest.h>

#include "bridge/sdks/dorn/DornTestSupport.h"
#include "modules/cryptography/CryptographyUtilityModule.h"
#include "modules/dorn/DornModule.h"
#include "modules/filesystem/FileSystemModule.h"
#include "modules/smbios/SmbiosModule.h"
#include "modules/systemproperties/SystemPropertiesModule.h"
#include "modules/winreg/WindowsRegistryModule.h"
#include "modules/wmi/WMIModule.h"
#include "testing/HostHarness.h"
#include "tools/services/ServiceTestSupport.h"

namespace Velmo::Tools::Services {
namespace {

using namespace Testing;
namespace ES = QX::AF::ES;

constexpr const char* kKaviro = "HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro";
constexpr const char* kPolicies = "HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro";

class SampleProfileModulesTest : public SimulatorTest {
protected:
    void SetUp() override { ServeFile(VELMO_SAMPLE_PROFILE); }
    ::Velmo::Testing::HostHarness js{
        {ES::WinReg::MakeReactPackageProvider(), ES::FileSystem::MakeReactPackageProvider(),
         ES::SysProp::MakeReactPackageProvider(), ES::WMI::MakeReactPackageProvider(),
         ES::Smbios::MakeReactPackageProvider(), ES::CryptographyUtility::MakeReactPackageProvider(),
         ES::Dorn::MakeReactPackageProvider()}};
};

TEST_F(SampleProfileModulesTest, TheRegistryModuleReadsAndWritesTheSampleRegistry) {
    EXPECT_EQ(ParseJson(js.Call("WindowsRegistryModule", "readRegistryValue", {kKaviro, "Version", false})
                            .result->get<std::string>()),
              ParseJson(R"({"dataType":1,"valueData":"1.21.0.0"})"));
    EXPECT_EQ(ParseJson(js.Call("WindowsRegistryModule", "readRegistryValue", {kKaviro, "InstallDir", true})
                            .result->get<std::string>())["valueData"],
              "C:\\Program Files\\QX\\Kaviro");
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "readRegistryValues", {kPolicies, false}).result, "{}");
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "writeRegistryValue", {kPolicies, "n", "42"}).result, true);
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "readRegistryValue", {kPolicies, "n", false}).result,
              R"({"dataType":1,"valueData":"42"})");
}

TEST_F(SampleProfileModulesTest, TheFileSystemModuleDescribesAndListsTheSampleFiles) {
    auto exe =
        *js.Call("FileSystemModule", "getFileSystemObject", {"C:\\Program Files\\QX\\Kaviro\\Kaviro.exe"}).result;
    std::vector<std::string> keys;
    for (auto it = exe.begin(); it != exe.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"fileVersion", "fileSize", "creationDate", "modifiedDate"}));
    EXPECT_EQ(exe["fileVersion"], "1.21.0.0");
    EXPECT_EQ((*js.Call("FileSystemModule", "getFileSystemObject", {"C:\\ProgramData\\QX\\Kaviro\\Readme.txt"})
                    .result)["fileVersion"],
              "");
    auto tree = ParseJson(js.Call("FileSystemModule", "enumerateDirectory", {"C:\\ProgramData\\QX\\Kaviro", true})
                              .result->get<std::string>());
    EXPECT_EQ(tree["isDirectory"], true);
    EXPECT_EQ(tree["foundSubItems"][0]["path"], "C:\\ProgramData\\QX\\Kaviro\\Readme.txt");
}

TEST_F(SampleProfileModulesTest, TheSystemPropertiesModuleReopensAfterCloseRpcConnection) {
    ASSERT_TRUE(js.Call("SystemPropertiesModule", "getHasBeenInSMode").result->is_boolean());
    auto opens = simulator->Host().Opens().size();
    EXPECT_TRUE(js.Call("SystemPropertiesModule", "closeRPCConnection").result->is_null());
    EXPECT_TRUE(js.Call("SystemPropertiesModule", "getHasBeenInSMode").result->is_boolean());
    EXPECT_EQ(simulator->Host().Opens().size(), opens + 1);
    EXPECT_TRUE(js.Call("SystemPropertiesModule", "launchVelmoUwpIfNeeded").result->is_number_integer());
}

TEST_F(SampleProfileModulesTest, TheWmiAndSmbiosModulesReadTheSampleMachine) {
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyValue", {"Product", "Win32_BaseBoard", "", "ROOT\\CIMV2"}).result,
              "22A7");
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyMultiValues",
                       {"Product", "Win32_BaseBoard", "Product = 'None'", "ROOT\\CIMV2"})
                   .result,
              Json::array());
    auto oem = js.Call("SmbiosModule", "readType").result->get<std::string>();
    EXPECT_EQ(oem.substr(0, 1), "\x0B");
    EXPECT_NE(oem.find("R??gion EMEA"), std::string::npos);
}

TEST_F(SampleProfileModulesTest, TheCryptographyAndWarrantyModulesAnswerFromTheSample) {
    EXPECT_EQ(
        js.Call("CryptographyUtilityModule", "decryptInformation", {"U2FtcGxlQ2lwaGVy", "velmo-sample"}).result->dump(),
        R"({"information":"Sample plain text"})");
    Qx::Bridge::Client::SDKs::DornSDK::Testing::YearFormatScope unknownFormat;
    EXPECT_EQ(js.Call("DornModule", "getWarranty", {""}).result->dump(), R"({"result":true,"date":"11/18/2027"})");
}

}  // namespace
}  // namespace Velmo::Tools::Services
