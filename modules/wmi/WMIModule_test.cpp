// "WMIModule" through the bridge against a WMI service answering from a script.
#include "modules/wmi/WMIModule.h"

#include <gtest/gtest.h>

#include "bridge/sdks/wmi/WMIEnums.h"
#include "bridge/testing/SdkTestHost.h"
#include "testing/HostHarness.h"

namespace QX::AF::ES::WMI {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using Errors = Qx::Bridge::Client::SDKs::WMISDK::Enums::WMIServiceErrors;

constexpr const char* Module = "WMIService";
// The command numbers under which the service's answers are scripted.
constexpr std::uint32_t BiosCommand = 2, PropertyValue = 0x10, PropertyMultiValues = 0x20;

class WMIModuleTest : public Qx::Bridge::Client::SDKs::Testing::SysInfoHostTest {
protected:
    // Needs a command already sent, since back() on an empty list is undefined.
    Json LastMessage() const { return ParseJson(Commands().back().Message); }
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

TEST_F(WMIModuleTest, RegistersThreePromisesAndTheDefaultNamespaceAsItsOnlyConstant) {
    EXPECT_EQ(js.Methods("WMIModule"), ParseJson(R"([{"name":"getWmiPropertyValue","kind":"promise"},
        {"name":"getWmiPropertyMultiValues","kind":"promise"}, {"name":"executeBiosWmiCommand","kind":"promise"}])"));
    // The doubled backslash is JSON's escape; the constant itself has a single one.
    EXPECT_EQ(js.Constants("WMIModule").dump(), R"({"wmiNamespaceDefault":"ROOT\\CIMV2"})");
}

TEST_F(WMIModuleTest, PropertiesResolveAsTextOrAsTheArrayOfEveryMatch) {
    // The arguments go by position, with the namespace last.
    const Json query = {"Product", "Win32_BaseBoard", "", "ROOT\\CIMV2"};
    // The inner quotes belong to the JSON answer; the promise resolves with the text without them.
    AnswerResult(Module, PropertyValue, R"("QX-MB-2207")");
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyValue", query).result, "QX-MB-2207");
    EXPECT_EQ(LastMessage()["wmiNamespace"], "ROOT\\CIMV2");
    // A null answer is no failure: the single read resolves with an empty text, and the multiple
    // read below with an empty array.
    AnswerResult(Module, PropertyValue, "null");
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyValue", query).result, "");
    AnswerResult(Module, PropertyMultiValues, R"(["Front","Rear"])");
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyMultiValues", query).result, Json({"Front", "Rear"}));
    AnswerResult(Module, PropertyMultiValues, "null");
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyMultiValues", query).result, Json::array());
    // The module supplies no namespace of its own: the SDK refuses an absent one.
    auto sent = Commands().size();
    // Only two of the four arguments are given. The missing namespace is not replaced by the
    // module's constant, so the call rejects.
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyValue", {"Product", "Win32_BaseBoard"}).error,
              "WMIModule.GetWmiPropertyValueAsync error: Value cannot be null. (Parameter 'WmiNamespace')");
    // The unchanged count shows that the refusal came before anything was sent.
    EXPECT_EQ(Commands().size(), sent);
}

TEST_F(WMIModuleTest, BiosCommandsResolveWithTheirReturnCodeAndData) {
    AnswerResult(Module, BiosCommand, R"({"returnCode":0,"returnData":"MjExMQ=="})");
    // The text is compared, so returnCode must also come before returnData.
    EXPECT_EQ(js.Call("WMIModule", "executeBiosWmiCommand", {1, 16, 2, {1, 2}, 4}).result->dump(),
              R"({"returnCode":0,"returnData":"MjExMQ=="})");
    // The bytes go out as Base64: 1 and 2 are the bits 00000001 00000010, which regroup in sixes
    // as 0, 16 and 8, giving "AQI" and one "=" of padding.
    EXPECT_EQ(LastMessage()["inputData"], "AQI=");
    // A return code other than 0 still resolves, and the absent data is filled in as an empty
    // text.
    AnswerResult(Module, BiosCommand, R"({"returnCode":1})");
    EXPECT_EQ(js.Call("WMIModule", "executeBiosWmiCommand", {1, 99, 0, Json::array(), 0}).result->dump(),
              R"({"returnCode":1,"returnData":""})");
    // A reply of the wrong shape rejects: the reader's message follows the method's prefix.
    AnswerResult(Module, BiosCommand, R"({"returnCode":"many"})");
    EXPECT_EQ(*js.Call("WMIModule", "executeBiosWmiCommand", {1, 16, 0, Json::array(), 4}).error,
              "WMIModule.ExecuteBiosWmiCommand error: The member \"returnCode\" of WMIReturnValue cannot be read.");
}

TEST_F(WMIModuleTest, AServiceStatusRejectsWithTheMethodsPrefixAndTheTablesText) {
    const std::string text = *Errors::ErrorMessages().at(Errors::InternalError);
    // Answers are kept by command number, so all three can be scripted before the first call.
    for (std::uint32_t command : {BiosCommand, PropertyValue, PropertyMultiValues})
        Answer(Module, command, Errors::InternalError);
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyValue", {"Name", "Win32_Battery", "", "ROOT\\CIMV2"}).error,
              "WMIModule.GetWmiPropertyValueAsync error: " + text);
    // Each method has its own prefix before the same table text, which tells the JavaScript which
    // call failed.
    EXPECT_EQ(*js.Call("WMIModule", "getWmiPropertyMultiValues", {"Name", "Win32_Battery", "", "ROOT\\CIMV2"}).error,
              "WMIModule.GetWmiPropertyMultiValuesAsync error: " + text);
    EXPECT_EQ(*js.Call("WMIModule", "executeBiosWmiCommand", {1, 16, 0, Json::array(), 4}).error,
              "WMIModule.ExecuteBiosWmiCommand error: " + text);
}

}  // namespace
}  // namespace QX::AF::ES::WMI
