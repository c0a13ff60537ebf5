// The device service modules through the bridge against the simulator serving the shipped sample profile,
// as the application would use them.
#include <gtest/gtest.h>

#include "bridge/sdks/dorn/DornTestSupport.h"
#include "modules/auth/LegacyAuthModule.h"
#include "modules/cryptography/CryptographyUtilityModule.h"
#include "modules/dorn/DornModule.h"
#include "modules/filesystem/FileSystemModule.h"
#include "modules/global/GlobalModule.h"
#include "modules/hotkey/HotkeyModule.h"
#include "modules/launcher/LauncherModule.h"
#include "modules/networkbooster/NetworkBoosterModule.h"
#include "modules/registration/RegistrationModule.h"
#include "modules/smbios/SmbiosModule.h"
#include "modules/systemproperties/SystemPropertiesModule.h"
#include "modules/vendorrpc/VendorRpcModule.h"
#include "modules/winreg/WindowsRegistryModule.h"
#include "modules/wmi/WMIModule.h"
#include "platform/winrt/ApplicationData.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"
#include "tools/services/ServiceTestSupport.h"

namespace Velmo::Tools::Services {
namespace {

using namespace Testing;
namespace ES = QX::AF::ES;

constexpr const char* kKaviro = "HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro";
constexpr const char* kPolicies = "HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro";

class SampleProfileModulesTest : public SimulatorTest {
protected:
    // js is a member and so exists before SetUp serves the profile; building the modules needs no
    // service, only their calls do.
    void SetUp() override { ServeFile(VELMO_SAMPLE_PROFILE); }
    ::Velmo::Testing::HostHarness js{
        {ES::WinReg::MakeReactPackageProvider(), ES::FileSystem::MakeReactPackageProvider(),
         ES::SysProp::MakeReactPackageProvider(), ES::WMI::MakeReactPackageProvider(),
         ES::Smbios::MakeReactPackageProvider(), ES::CryptographyUtility::MakeReactPackageProvider(),
         ES::Dorn::MakeReactPackageProvider(), ES::NetworkBooster::MakeReactPackageProvider(),
         ES::Registration::MakeReactPackageProvider(), ES::Launcher::MakeReactPackageProvider(),
         ES::Global::MakeReactPackageProvider(), QX::AppFramework::VendorRpc::MakeReactPackageProvider()}};
};

TEST_F(SampleProfileModulesTest, TheRegistryModuleReadsAndWritesTheSampleRegistry) {
    // The module answers a text that itself holds JSON, so it is parsed before the comparison.
    EXPECT_EQ(ParseJson(js.Call("WindowsRegistryModule", "readRegistryValue", {kKaviro, "Version", false})
                            .result->get<std::string>()),
              ParseJson(R"({"dataType":1,"valueData":"1.21.0.0"})"));
    EXPECT_EQ(ParseJson(js.Call("WindowsRegistryModule", "readRegistryValue", {kKaviro, "InstallDir", true})
                            .result->get<std::string>())["valueData"],
              "C:\\Program Files\\QX\\Kaviro");
    // No value is under the policies key yet: the answer is the text of an empty object, not a
    // failure.
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "readRegistryValues", {kPolicies, false}).result, "{}");
    // The write takes no type: the text 42 is stored as type 1, a string, and does not turn into a
    // number.
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "writeRegistryValue", {kPolicies, "n", "42"}).result, true);
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "readRegistryValue", {kPolicies, "n", false}).result,
              R"({"dataType":1,"valueData":"42"})");
}

TEST_F(SampleProfileModulesTest, TheFileSystemModuleDescribesAndListsTheSampleFiles) {
    auto exe =
        *js.Call("FileSystemModule", "getFileSystemObject", {"C:\\Program Files\\QX\\Kaviro\\Kaviro.exe"}).result;
    // The names are collected in the order the object holds them, so this pins the order of the
    // members as well as their set.
    std::vector<std::string> keys;
    for (auto it = exe.begin(); it != exe.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"fileVersion", "fileSize", "creationDate", "modifiedDate"}));
    EXPECT_EQ(exe["fileVersion"], "1.21.0.0");
    // A file without a version still has the member, as an empty text.
    EXPECT_EQ((*js.Call("FileSystemModule", "getFileSystemObject", {"C:\\ProgramData\\QX\\Kaviro\\Readme.txt"})
                    .result)["fileVersion"],
              "");
    auto tree = ParseJson(js.Call("FileSystemModule", "enumerateDirectory", {"C:\\ProgramData\\QX\\Kaviro", true})
                              .result->get<std::string>());
    EXPECT_EQ(tree["isDirectory"], true);
    EXPECT_EQ(tree["foundSubItems"][0]["path"], "C:\\ProgramData\\QX\\Kaviro\\Readme.txt");
}

TEST_F(SampleProfileModulesTest, TheSystemPropertiesModuleReopensAfterCloseRpcConnection) {
    // This first call makes sure a connection is open, so the count taken next already includes
    // it.
    ASSERT_TRUE(js.Call("SystemPropertiesModule", "getHasBeenInSMode").result->is_boolean());
    auto opens = simulator->Host().Opens().size();
    // Closing drops the connection but leaves the module usable: the next call opens exactly one
    // new connection, so the count rises by 1.
    EXPECT_TRUE(js.Call("SystemPropertiesModule", "closeRPCConnection").result->is_null());
    EXPECT_TRUE(js.Call("SystemPropertiesModule", "getHasBeenInSMode").result->is_boolean());
    EXPECT_EQ(simulator->Host().Opens().size(), opens + 1);
    EXPECT_TRUE(js.Call("SystemPropertiesModule", "launchVelmoUwpIfNeeded").result->is_number_integer());
}

TEST_F(SampleProfileModulesTest, TheWmiAndSmbiosModulesReadTheSampleMachine) {
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyValue", {"Product", "Win32_BaseBoard", "", "ROOT\\CIMV2"}).result,
              "QX-MB-2207");
    // A condition that matches no instance gives an empty array, not a failure.
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyMultiValues",
                       {"Product", "Win32_BaseBoard", "Product = 'None'", "ROOT\\CIMV2"})
                   .result,
              Json::array());
    auto oem = js.Call("SmbiosModule", "readType").result->get<std::string>();
    // An SMBIOS structure starts with its type byte; 0x0B is 11, OEM Strings, so readType without
    // an argument reads that type.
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

TEST_F(SampleProfileModulesTest, TheNetworkBoosterModuleDrivesTheSampleEngine) {
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "initial").result, 0);
    auto adapters = *js.Call("NetworkBoosterModule", "getAdapterInfo").result;
    ASSERT_EQ(adapters.size(), 2u);
    std::vector<std::string> keys;
    for (auto it = adapters[0].begin(); it != adapters[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"adaType", "adaName", "adaIP", "adaMAC", "adaSpeed", "adaState"}));
    EXPECT_EQ(adapters[0]["adaType"], "Ethernet");
    EXPECT_EQ(adapters[1]["adaName"], "Wi-Fi 6E Wireless Adapter");
    auto bandwidth = *js.Call("NetworkBoosterModule", "getBandwidthUsage").result;
    EXPECT_EQ(bandwidth.size(), 3u);
    EXPECT_TRUE(bandwidth.contains("totalBandwidth"));
    // The close ends only the connection: the call after it works without a second initial.
    EXPECT_TRUE(js.Call("NetworkBoosterModule", "closeRPCConnection").result->is_null());
    EXPECT_EQ(js.Call("NetworkBoosterModule", "getMultiForceInfo").result->size(), 4u);  // opened again
}

TEST_F(SampleProfileModulesTest, AnAutoHighPriorityNameRaisesEveryPathHoldingItInAnyCase) {
    // Served in place of the sample's own data, so the list holds just these two applications,
    // both starting at priority 3.
    Serve("NetworkBoosterService", ParseJson(R"({"rules": [
        {"path": "C:\\Games\\GAME.EXE", "priority": 3}, {"path": "C:\\Tools\\tool.exe", "priority": 3}]})"));
    ASSERT_EQ(*js.Call("NetworkBoosterModule", "initial").result, 0);
    // The argument is a list of bare file names. Game.exe is found in C:\Games\GAME.EXE without
    // regard to case, so that entry goes from 3 to 1, while tool.exe must not be raised.
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "setAutoHighPriorityProcesses", {Json::array({"Game.exe"})}).result,
              true);
    auto apps = *js.Call("NetworkBoosterModule", "getAppList", {1}).result;
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0]["appPath"], "C:\\Games\\GAME.EXE");
    EXPECT_EQ(apps[0]["appPri"], 1);
    EXPECT_NE(apps[1]["appPri"], 1);
    // A plain text instead of an array is accepted too.
    EXPECT_EQ(*js.Call("NetworkBoosterModule", "setAutoHighPriorityProcesses", {"x"}).result, true);
}

TEST_F(SampleProfileModulesTest, RegistrationAndLaunchesAnswerFromTheSample) {
    // The command depends on the arguments: five empty texts send command 1, while one filled
    // argument, DE, is enough for command 0. back() is the latest command, so each check must
    // directly follow its call.
    EXPECT_EQ(*js.Call("RegistrationModule", "register", {"", "", "", "", ""}).result, 0);
    EXPECT_EQ(simulator->Host().Commands().back().Command, 1u);  // without parameters
    EXPECT_EQ(*js.Call("RegistrationModule", "register", {"", "", "", "", "DE"}).result, 0);
    EXPECT_EQ(simulator->Host().Commands().back().Command, 0u);
    EXPECT_EQ(*js.Call("RegistrationModule", "getMcAfeeConsentFromOobeFile").result, 1);
    auto launched =
        *js.Call("LauncherModule", "createProcess", {"C:\\Program Files\\QX\\Kaviro\\Kaviro.exe", false, false}).result;
    // Only the sign of the process id is checked, as its value is not fixed by this test.
    EXPECT_GT(launched["launchedPid"].get<std::int64_t>(), 0);
    EXPECT_EQ(launched["processExitCode"], 0);
}

TEST_F(SampleProfileModulesTest, TheGlobalModuleSeesTheSampleMachine) {
    // As in a fresh process: nothing has opened the system-information endpoint yet.
    Qx::Bridge::Client::RpcClient::GetClientForEndpoint(Qx::Bridge::Client::RpcClient::SysInfoEndpoint)
        ->SetRpcServerInfo(std::nullopt);
    // isEnabled depends on the endpoint having been opened in this process: it is false here and
    // true after one registry call, which goes through the same endpoint. Without the reset above,
    // a connection opened by an earlier test could make this first check fail.
    EXPECT_EQ(*js.Call("GlobalModule", "isEnabled").result, false);
    ASSERT_TRUE(js.Call("WindowsRegistryModule", "checkPathExists", {kKaviro}).ok());
    EXPECT_EQ(*js.Call("GlobalModule", "isEnabled").result, true);
    ::Velmo::Testing::EnvVar machine("VELMO_MACHINE_PROFILE", std::string(VELMO_SAMPLE_PROFILE));
    EXPECT_EQ(*js.Call("GlobalModule", "getCorvelInstallState", {true}).result, 7);
}

TEST_F(SampleProfileModulesTest, TheVendorRpcModulePassesACommandToAnyEndpoint) {
    // Here the caller builds the message itself: command 0 with a keyPath is the registry's key
    // check, and the service's reply comes back unparsed in response.
    auto answer = *js.Call("VendorRpcModule", "executeCommand",
                           {"QXSysInfoRpcEndpoint", "WindowsRegistryService", 0, Json{{"keyPath", kKaviro}}.dump()})
                       .result;
    EXPECT_EQ(answer["errorCode"], 0);
    EXPECT_EQ(ParseJson(answer["response"].get<std::string>())["result"], true);
    // An endpoint nobody serves is no failed call: the answer is an object with errorCode 1722,
    // the Windows code RPC_S_SERVER_UNAVAILABLE, and no response member.
    EXPECT_EQ(js.Call("VendorRpcModule", "executeCommand", {"NoSuchEndpoint", "X", 1, "{}"}).result->dump(),
              R"({"errorCode":1722})");
}

// The key and sign-in modules keep files under the package's data folder: a fresh one for each test.
class SampleProfileAppModulesTest : public SimulatorTest {
protected:
    // The environment members are set before SetUp runs, so the reset lets the next use of
    // ApplicationData pick up this test's folder and not one kept from an earlier test.
    void SetUp() override {
        ::Velmo::Platform::WinRT::ApplicationData::ResetForTesting();
        ServeFile(VELMO_SAMPLE_PROFILE);
    }
    // The simulator is torn down first. The members, and with them the temporary folder, are
    // destroyed only after TearDown, so the folder still exists during the reset.
    void TearDown() override {
        SimulatorTest::TearDown();
        ::Velmo::Platform::WinRT::ApplicationData::ResetForTesting();
    }
    ::Velmo::Testing::TempDir data;
    ::Velmo::Testing::EnvVar dataDir{"VELMO_DATA_DIR", data.Str()};
    ::Velmo::Testing::EnvVar keyDir{"VELMO_KEY_DIR", (data.Path() / "keys").string()};
    ::Velmo::Testing::EnvVar profile{"VELMO_MACHINE_PROFILE", VELMO_SAMPLE_PROFILE};
};

TEST_F(SampleProfileAppModulesTest, TheKeyServiceFillsTheIconFolderAndEachSavedIconIsANewCopy) {
    ::Velmo::Testing::HostHarness js{{QX::AppFramework::Hotkey::MakeReactPackageProvider()}};
    const std::string cache = js.Call("HotkeyModule", "getUserAppIconPath").result->get<std::string>();
    // The caller names the parent folder, and the answer is the AppIconsCC folder inside it, which
    // holds arena.png.
    EXPECT_EQ(*js.Call("HotkeyModule", "setUserAppIconPath", {cache}).result, cache + "/AppIconsCC");
    // Saving the same icon twice gives two paths, both in CachedIcons, so a caller must keep the
    // path it was given and cannot derive it from the icon's name.
    const std::string first = js.Call("HotkeyModule", "saveIcon", {"arena.png"}).result->get<std::string>();
    const std::string second = js.Call("HotkeyModule", "saveIcon", {"arena.png"}).result->get<std::string>();
    EXPECT_NE(first, second);
    for (const auto& copy : {first, second}) {
        EXPECT_EQ(std::filesystem::path(copy).parent_path(), std::filesystem::path(cache) / "CachedIcons");
        // file_size throws for a missing file, so this line also fails when a copy or its source
        // does not exist.
        EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(cache + "/AppIconsCC/arena.png"));
    }
    // Both answers are searched for a fragment, since the rest of these texts is not fixed here.
    EXPECT_NE(js.Call("HotkeyModule", "readPKState").result->get<std::string>().find("\"Keys\""), std::string::npos);
    EXPECT_NE(js.Call("HotkeyModule", "readUserAppInfo").result->get<std::string>().find("Arena"), std::string::npos);
}

TEST_F(SampleProfileAppModulesTest, TheSignInModuleShowsTheSampleSerialNumberAndSignsInByTheSampleRule) {
    ::Velmo::Testing::HostHarness js{{QX::AppFramework::Auth::Legacy::MakeReactPackageProvider()}};
    EXPECT_EQ(js.Constants("AuthModule")["SerialNumber"], "QXSN0000SAMPLE");
    // The result has two forms: text, the final address with its code, when the sample rule
    // matches, and the number 1 when it does not.
    EXPECT_EQ(*js.Call("AuthModule", "authenticateUser", {"https://login.qx.example/authorize?x=1", false, ""}).result,
              "https://login.qx.example/done?code=sample");
    EXPECT_EQ(*js.Call("AuthModule", "authenticateUser", {"https://elsewhere.example/", true, ""}).result, 1);
}

}  // namespace
}  // namespace Velmo::Tools::Services
