// "WindowsRegistryModule" through the bridge against the simulated registry service.
#include "modules/winreg/WindowsRegistryModule.h"

#include <gtest/gtest.h>

#include "testing/HostHarness.h"
#include "tools/services/ServiceTestSupport.h"

namespace QX::AF::ES::WinReg {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using Errors = Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums::WindowsRegistryServiceErrors;

constexpr const char* kKaviro = "HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro";
constexpr const char* kPolicies = "HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro";
constexpr const char* kBroken = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Broken";

class WindowsRegistryModuleTest : public ::Velmo::Tools::Services::Testing::SimulatorTest {
protected:
    void SetUp() override {
        Serve("WindowsRegistryService", ParseJson(R"({
            "environment": {"ProgramFiles": "C:\\Program Files"},
            "keys": {
                "HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro": {
                    "Version": {"dataType": 1, "valueData": "1.21.0.0"},
                    "InstallDir": {"dataType": 2, "valueData": "%ProgramFiles%\\QX\\Kaviro"},
                    "Build": {"dataType": 4, "valueData": 2207}
                },
                "HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro": {},
                "HKEY_LOCAL_MACHINE\\SOFTWARE\\Broken": {"$status": "0x20000002"}
            }})"));
    }
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};

TEST_F(WindowsRegistryModuleTest, RegistersItsPromiseMethodsAndTheDataTypesInValueOrder) {
    EXPECT_EQ(host.Methods("WindowsRegistryModule"), ParseJson(R"([
        {"name":"deleteRegistryKey","kind":"promise"}, {"name":"writeRegistryKey","kind":"promise"},
        {"name":"checkPathExists","kind":"promise"}, {"name":"writeRegistryValue","kind":"promise"},
        {"name":"readRegistryValue","kind":"promise"}, {"name":"readRegistryValues","kind":"promise"}])"));
    EXPECT_EQ(host.Constants("WindowsRegistryModule").dump(),
              R"({"RegistryValueDataTypes_REG_SZ":1,"RegistryValueDataTypes_REG_EXPAND_SZ":2,)"
              R"("RegistryValueDataTypes_REG_BINARY":3,"RegistryValueDataTypes_REG_DWORD":4,)"
              R"("RegistryValueDataTypes_REG_DWORD_BIG_ENDIAN":5,"RegistryValueDataTypes_REG_LINK":6,)"
              R"("RegistryValueDataTypes_REG_MULTI_SZ":7,"RegistryValueDataTypes_REG_QWORD":11})");
}

TEST_F(WindowsRegistryModuleTest, ReadsResolveWithTheServicesRecordsAsCompactJsonText) {
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "readRegistryValue", {kKaviro, "Version", false}).result,
              R"({"dataType":1,"valueData":"1.21.0.0"})");
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "readRegistryValue", {kKaviro, "InstallDir", true}).result,
              R"({"dataType":2,"valueData":"C:\\Program Files\\QX\\Kaviro"})");
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "readRegistryValues", {kKaviro, false}).result,
              R"({"Version":{"dataType":1,"valueData":"1.21.0.0"},)"
              R"("InstallDir":{"dataType":2,"valueData":"%ProgramFiles%\\QX\\Kaviro"},)"
              R"("Build":{"dataType":4,"valueData":2207}})");
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "readRegistryValues", {kPolicies, true}).result, "{}");
}

TEST_F(WindowsRegistryModuleTest, WriteRegistryValueAlwaysWritesTheTextAsAStringValue) {
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "writeRegistryValue", {kPolicies, "n", "42"}).result, true);
    EXPECT_EQ(ParseJson(simulator->Host().Commands().back().Message),
              ParseJson(R"({"requestedDataType":1,"keyPath":"HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro",)"
                        R"("regKeyValueName":"n","writeDataValue":"42"})"));
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "readRegistryValue", {kPolicies, "n", false}).result,
              R"({"dataType":1,"valueData":"42"})");
}

TEST_F(WindowsRegistryModuleTest, KeysAreCreatedTestedAndDeleted) {
    const std::string key = std::string(kPolicies) + "\\Sub";
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "checkPathExists", {key}).result, false);
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "writeRegistryKey", {key}).result, true);
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "checkPathExists", {key}).result, true);
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "deleteRegistryKey", {key}).result, true);
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "checkPathExists", {key}).result, false);
}

TEST_F(WindowsRegistryModuleTest, AServiceStatusRejectsWithTheMethodsPrefixAndTheTablesText) {
    const std::string text = *Errors::ErrorMessages().at(Errors::InternalError);
    struct Case {
        const char* method;
        Json args;
        const char* prefix;
    };
    for (const auto& c : std::vector<Case>{
             {"deleteRegistryKey", {kBroken}, "WindowsRegistryModule.DeleteRegistryKeyAsync"},
             {"writeRegistryKey", {kBroken}, "WindowsRegistryModule.WriteRegistryKeyAsync"},
             {"checkPathExists", {kBroken}, "WindowsRegistryModule.CheckPathExists"},
             {"writeRegistryValue", {kBroken, "n", "v"}, "WindowsRegistryModule.WriteRegistryValueAsync"},
             {"readRegistryValue", {kBroken, "n", false}, "WindowsRegistryModule.ReadRegistryValueAsync"},
             {"readRegistryValues", {kBroken, false}, "WindowsRegistryModule.ReadRegistryValuesAsync"},
         }) {
        auto answer = host.Call("WindowsRegistryModule", c.method, c.args);
        EXPECT_FALSE(answer.ok()) << c.method;
        EXPECT_EQ(answer.error.value_or(""), std::string(c.prefix) + ": " + text) << c.method;
    }
}

TEST_F(WindowsRegistryModuleTest, AnAbsentKeyPathReachesTheSdkWhichRefusesIt) {
    auto before = simulator->Host().Commands().size();
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "checkPathExists", {nullptr}).error,
              "WindowsRegistryModule.CheckPathExists: Value cannot be null. (Parameter 'KeyPath')");
    EXPECT_EQ(simulator->Host().Commands().size(), before);
    EXPECT_EQ(*host.Call("WindowsRegistryModule", "readRegistryValue", {kKaviro, "Version", "yes"}).error,
              "WindowsRegistryModule.ReadRegistryValueAsync: Argument 2 must be a boolean.");
}

}  // namespace
}  // namespace QX::AF::ES::WinReg
