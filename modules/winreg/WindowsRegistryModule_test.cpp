// "WindowsRegistryModule" through the bridge against a registry service answering from a script.
#include "modules/winreg/WindowsRegistryModule.h"

#include <gtest/gtest.h>

#include "bridge/testing/SdkTestHost.h"
#include "testing/HostHarness.h"

namespace QX::AF::ES::WinReg {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using Errors = Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums::WindowsRegistryServiceErrors;

// The script files its answers under the service's name, while js.Call takes the JavaScript
// module's name; the two differ.
constexpr const char* Module = "WindowsRegistryService";
constexpr const char* kKaviro = "HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro";

// A call runs from js through the module and the SDK to the scripted service, and Commands() keeps
// what was sent. The harness is a member, so each test starts with its own host.
class WindowsRegistryModuleTest : public Qx::Bridge::Client::SDKs::Testing::SysInfoHostTest {
protected:
    // The last message the service got, parsed.
    Json LastMessage() const { return ParseJson(Commands().back().Message); }
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

// The method list is an array, so the order of registration is checked along with the names and
// kinds.
TEST_F(WindowsRegistryModuleTest, RegistersItsPromiseMethodsAndTheDataTypesInValueOrder) {
    EXPECT_EQ(js.Methods("WindowsRegistryModule"), ParseJson(R"([
        {"name":"deleteRegistryKey","kind":"promise"}, {"name":"writeRegistryKey","kind":"promise"},
        {"name":"checkPathExists","kind":"promise"}, {"name":"writeRegistryValue","kind":"promise"},
        {"name":"readRegistryValue","kind":"promise"}, {"name":"readRegistryValues","kind":"promise"}])"));
    // Comparing the dumped text checks the order of the constants as well as their values. A name
    // is the enum's Name, an underscore and the member's name; the numbers are the enum's own, so
    // REG_QWORD is 11 although it comes right after 7.
    EXPECT_EQ(js.Constants("WindowsRegistryModule").dump(),
              R"({"RegistryValueDataTypes_REG_SZ":1,"RegistryValueDataTypes_REG_EXPAND_SZ":2,)"
              R"("RegistryValueDataTypes_REG_BINARY":3,"RegistryValueDataTypes_REG_DWORD":4,)"
              R"("RegistryValueDataTypes_REG_DWORD_BIG_ENDIAN":5,"RegistryValueDataTypes_REG_LINK":6,)"
              R"("RegistryValueDataTypes_REG_MULTI_SZ":7,"RegistryValueDataTypes_REG_QWORD":11})");
}

TEST_F(WindowsRegistryModuleTest, ReadsResolveWithTheServicesRecordsAsCompactJsonTextInTheirOrder) {
    // The service answers with an object keyed by value name; the promise gets only the record
    // under "Version", without that outer object.
    AnswerResult(Module, 4, R"({"Version":{"dataType":1,"valueData":"1.21.0.0"}})");
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "readRegistryValue", {kKaviro, "Version", true}).result,
              R"({"dataType":1,"valueData":"1.21.0.0"})");
    // The third argument of the call travels as expandString.
    EXPECT_EQ(LastMessage()["expandString"], true);
    // A text, a number and an array of texts side by side show that valueData passes through
    // whatever its JSON kind.
    AnswerResult(Module, 8,
                 R"({"Version":{"dataType":1,"valueData":"1.21.0.0"},"Build":{"dataType":4,"valueData":2207},)"
                 R"("Paths":{"dataType":7,"valueData":["a","b"]}})");
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "readRegistryValues", {kKaviro, false}).result,
              R"({"Version":{"dataType":1,"valueData":"1.21.0.0"},"Build":{"dataType":4,"valueData":2207},)"
              R"("Paths":{"dataType":7,"valueData":["a","b"]}})");
    EXPECT_EQ(LastMessage()["expandString"], false);
    // A key without values resolves with the text "{}", so the JavaScript can parse the result in
    // every case tested here.
    AnswerResult(Module, 8, "{}");
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "readRegistryValues", {kKaviro, true}).result, "{}");
}

TEST_F(WindowsRegistryModuleTest, WriteRegistryValueAlwaysWritesTheTextAsAStringValue) {
    // The service's JSON text "true" comes back to the JavaScript as a boolean.
    AnswerResult(Module, 0x10, "true");
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "writeRegistryValue", {kKaviro, "n", "42"}).result, true);
    // The data type stays 1, REG_SZ, even for "42", which looks like a number. The whole message
    // is compared, so an extra member would fail too. The doubled backslashes are JSON escapes:
    // parsed, the path equals kKaviro.
    EXPECT_EQ(LastMessage(), ParseJson(R"({"requestedDataType":1,"keyPath":"HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro",)"
                                       R"("regKeyValueName":"n","writeDataValue":"42"})"));
}

TEST_F(WindowsRegistryModuleTest, KeyOperationsResolveWithTheServicesBoolean) {
    struct Case {
        const char* method;
        std::uint32_t command;
        bool answer;
    };
    // checkPathExists runs with both answers because false must resolve as a value and not reject.
    for (const auto& c : std::vector<Case>{{"checkPathExists", 0, false},
                                           {"checkPathExists", 0, true},
                                           {"writeRegistryKey", 2, true},
                                           {"deleteRegistryKey", 0x20, false}}) {
        AnswerResult(Module, c.command, c.answer ? "true" : "false");
        EXPECT_EQ(*js.Call("WindowsRegistryModule", c.method, {kKaviro}).result, c.answer) << c.method;
        // The result alone would not show which operation ran, since the answers are only true or
        // false; the command number does.
        EXPECT_EQ(Commands().back().Command, c.command) << c.method;
        // The message holds the key path and nothing else.
        EXPECT_EQ(LastMessage(), Json({{"keyPath", kKaviro}})) << c.method;
    }
}

TEST_F(WindowsRegistryModuleTest, AServiceStatusRejectsWithTheMethodsPrefixAndTheTablesText) {
    // The expected text comes from the SDK's own table, so a rewording there does not break this
    // test.
    const std::string text = *Errors::ErrorMessages().at(Errors::InternalError);
    struct Case {
        const char* method;
        std::uint32_t command;
        Json args;
        const char* prefix;
    };
    // The prefixes are spelled out because they do not follow from the method names by one rule:
    // checkPathExists has no "Async" at its end, the others do.
    for (const auto& c : std::vector<Case>{
             {"deleteRegistryKey", 0x20, {kKaviro}, "WindowsRegistryModule.DeleteRegistryKeyAsync"},
             {"writeRegistryKey", 2, {kKaviro}, "WindowsRegistryModule.WriteRegistryKeyAsync"},
             {"checkPathExists", 0, {kKaviro}, "WindowsRegistryModule.CheckPathExists"},
             {"writeRegistryValue", 0x10, {kKaviro, "n", "v"}, "WindowsRegistryModule.WriteRegistryValueAsync"},
             {"readRegistryValue", 4, {kKaviro, "n", false}, "WindowsRegistryModule.ReadRegistryValueAsync"},
             {"readRegistryValues", 8, {kKaviro, false}, "WindowsRegistryModule.ReadRegistryValuesAsync"},
         }) {
        // Answer scripts a status, where AnswerResult scripts a result.
        Answer(Module, c.command, Errors::InternalError);
        auto answer = js.Call("WindowsRegistryModule", c.method, c.args);
        EXPECT_FALSE(answer.ok()) << c.method;
        // value_or keeps a call that wrongly succeeds a plain mismatch instead of reading an empty
        // error.
        EXPECT_EQ(answer.error.value_or(""), std::string(c.prefix) + ": " + text) << c.method;
    }
}

TEST_F(WindowsRegistryModuleTest, AnAbsentKeyPathReachesTheSdkWhichRefusesItAndAMistypedFlagRejects) {
    // A null path gets through the argument conversion; the refusal is the SDK's, with the
    // module's prefix before it.
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "checkPathExists", {nullptr}).error,
              "WindowsRegistryModule.CheckPathExists: Value cannot be null. (Parameter 'KeyPath')");
    // Arguments count from zero, so "yes" in third place is argument 2.
    EXPECT_EQ(*js.Call("WindowsRegistryModule", "readRegistryValue", {kKaviro, "Version", "yes"}).error,
              "WindowsRegistryModule.ReadRegistryValueAsync: Argument 2 must be a boolean.");
    // Both calls fail before anything is sent to the service.
    EXPECT_TRUE(Commands().empty());
}

}  // namespace
}  // namespace QX::AF::ES::WinReg
