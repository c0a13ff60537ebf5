// "WMIModule" through the bridge against the simulated WMI service.
#include "modules/wmi/WMIModule.h"

#include <gtest/gtest.h>

#include "bridge/sdks/wmi/WMIEnums.h"
#include "testing/HostHarness.h"
#include "tools/services/ServiceTestSupport.h"

namespace QX::AF::ES::WMI {
namespace {

using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceReply;
using Errors = Qx::Bridge::Client::SDKs::WMISDK::Enums::WMIServiceErrors;
using Cmd = Qx::Bridge::Client::SDKs::WMISDK::Enums::WMIServiceCommands;

class WMIModuleTest : public ::Velmo::Tools::Services::Testing::SimulatorTest {
protected:
    void SetUp() override {
        Serve("WMIService", ParseJson(R"({
            "namespaces": {"ROOT\\CIMV2": {
                "Win32_BaseBoard": [{"Product": "QX-MB-2207", "Version": 3}],
                "Win32_Battery": [{"Name": "Front"}, {"Name": "Rear"}],
                "Win32_Locked": {"$status": "0x20000002"}}},
            "biosCommands": [{"command": 1, "commandType": 16, "returnCode": 0, "returnData": "MjExMTE4"}]})"));
    }
    // Makes the service answer the command with this reply.
    void Reply(Cmd command, ServiceReply reply) {
        simulator->Host().On("WMIService", static_cast<std::uint32_t>(command),
                             [reply](const std::string&, const ProgressSink&) { return reply; });
    }
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};

TEST_F(WMIModuleTest, RegistersThreePromisesAndTheDefaultNamespaceAsItsOnlyConstant) {
    EXPECT_EQ(host.Methods("WMIModule"), ParseJson(R"([{"name":"getWmiPropertyValue","kind":"promise"},
        {"name":"getWmiPropertyMultiValues","kind":"promise"}, {"name":"executeBiosWmiCommand","kind":"promise"}])"));
    EXPECT_EQ(host.Constants("WMIModule").dump(), R"({"wmiNamespaceDefault":"ROOT\\CIMV2"})");
}

TEST_F(WMIModuleTest, PropertiesResolveAsTextOrAsTheArrayOfEveryMatch) {
    EXPECT_EQ(*host.Call("WMIModule", "getWmiPropertyValue", {"Product", "Win32_BaseBoard", "", "ROOT\\CIMV2"}).result,
              "QX-MB-2207");
    EXPECT_EQ(*host.Call("WMIModule", "getWmiPropertyValue", {"Version", "Win32_BaseBoard", "", "ROOT\\CIMV2"}).result,
              "3");
    EXPECT_EQ(*host.Call("WMIModule", "getWmiPropertyMultiValues", {"Name", "Win32_Battery", "", "ROOT\\CIMV2"}).result,
              Json({"Front", "Rear"}));
    EXPECT_EQ(
        *host.Call("WMIModule", "getWmiPropertyMultiValues", {"Name", "Win32_Battery", "Name = 'Side'", "ROOT\\CIMV2"})
             .result,
        Json::array());
    // The module supplies no namespace of its own: the SDK refuses an absent one.
    EXPECT_EQ(*host.Call("WMIModule", "getWmiPropertyValue", {"Product", "Win32_BaseBoard"}).error,
              "WMIModule.GetWmiPropertyValueAsync error: Value cannot be null. (Parameter 'WmiNamespace')");
}

TEST_F(WMIModuleTest, BiosCommandsResolveWithTheirReturnCodeAndDataRefusalsIncluded) {
    EXPECT_EQ(host.Call("WMIModule", "executeBiosWmiCommand", {1, 16, 0, Json::array(), 4}).result->dump(),
              R"({"returnCode":0,"returnData":"MjExMQ=="})");
    EXPECT_EQ(host.Call("WMIModule", "executeBiosWmiCommand", {1, 99, 2, {1, 2}, 0}).result->dump(),
              R"({"returnCode":1,"returnData":""})");
    EXPECT_EQ(ParseJson(simulator->Host().Commands().back().Message)["inputData"], "AQI=");
    Reply(Cmd::ExecuteBiosWmiCommand, {0, R"({"result":{"returnCode":0}})"});
    EXPECT_EQ(host.Call("WMIModule", "executeBiosWmiCommand", {1, 16, 0, Json::array(), 4}).result->dump(),
              R"({"returnCode":0,"returnData":""})");
    Reply(Cmd::ExecuteBiosWmiCommand, {0, R"({"result":{"returnCode":"many"}})"});
    EXPECT_EQ(*host.Call("WMIModule", "executeBiosWmiCommand", {1, 16, 0, Json::array(), 4}).error,
              "WMIModule.ExecuteBiosWmiCommand error: The member \"returnCode\" of WMIReturnValue cannot be read.");
}

TEST_F(WMIModuleTest, AServiceStatusRejectsWithTheMethodsPrefixAndTheTablesText) {
    const std::string text = *Errors::ErrorMessages().at(Errors::InternalError);
    EXPECT_EQ(*host.Call("WMIModule", "getWmiPropertyValue", {"Name", "Win32_Locked", "", "ROOT\\CIMV2"}).error,
              "WMIModule.GetWmiPropertyValueAsync error: " + text);
    EXPECT_EQ(*host.Call("WMIModule", "getWmiPropertyMultiValues", {"Name", "Win32_Locked", "", "ROOT\\CIMV2"}).error,
              "WMIModule.GetWmiPropertyMultiValuesAsync error: " + text);
    Reply(Cmd::ExecuteBiosWmiCommand, {Errors::InternalError, std::nullopt});
    EXPECT_EQ(*host.Call("WMIModule", "executeBiosWmiCommand", {1, 16, 0, Json::array(), 4}).error,
              "WMIModule.ExecuteBiosWmiCommand error: " + text);
}

}  // namespace
}  // namespace QX::AF::ES::WMI
