/*
 * Offers WMI property reads and BIOS commands to JavaScript as promises. The two property reads
 * are rows that tie an SDK call straight to a converter, while the BIOS command goes through a
 * method that checks and reshapes the reply. The text given with each registration heads the
 * message when that call fails.
 */
#include "modules/wmi/WMIModule.h"

#include "bridge/JsonRecord.h"
#include "bridge/sdks/wmi/WMIHelper.h"

namespace QX::AF::ES::WMI {

using namespace AppFramework::Common;
using Qx::Bridge::Client::SDKs::JsonRecordReader;
using Qx::Bridge::Client::SDKs::WMISDK::WMIHelper;
using Qx::Bridge::Client::Utils::JsonArray;
using Text = std::optional<std::string>;

// The record name passed to the reader appears in its messages, as in "returnCode" of
// WMIReturnValue. A reply without returnData leaves the optional empty.
WMIModels::WMIReturnValue WMIModels::WMIReturnValue::FromJson(const Json& json) {
    JsonRecordReader reader(json, "WMIReturnValue");
    WMIReturnValue value;
    reader.Read("returnCode", value.ReturnCode);
    reader.Read("returnData", value.ReturnData);
    return value;
}

void WMIModule::Register(ModuleBuilder<WMIModule>& m) {
    m.Constants(&WMIModule::WriteConstants);
    // The arguments are optional texts, so an absent one reaches the SDK, which decides whether to
    // refuse it.
    m.Row<Text, Text, Text, Text>("getWmiPropertyValue", WMIHelper::GetWmiPropertyValueAsync<Text>, AsText,
                                  "WMIModule.GetWmiPropertyValueAsync error");
    m.Row<Text, Text, Text, Text>("getWmiPropertyMultiValues", WMIHelper::GetWmiPropertyMultiValuesAsync<JsonArray>,
                                  AsArray, "WMIModule.GetWmiPropertyMultiValuesAsync error");
    m.Promise("executeBiosWmiCommand", &WMIModule::ExecuteBiosWmiCommand, "WMIModule.ExecuteBiosWmiCommand error");
}

void WMIModule::WriteConstants(React::ConstantWriter& writer) {
    writer.Write("wmiNamespaceDefault", WmiNamespaceDefault);
}

Json WMIModule::ExecuteBiosWmiCommand(std::int32_t command, std::int32_t commandType, std::int32_t inputDataSize,
                                      std::vector<std::uint8_t> inputData, std::int32_t returnDataSize) {
    auto answer = WMIHelper::ExecuteBiosWmiCommandAsync.Run(command, commandType, inputDataSize, std::move(inputData),
                                                            returnDataSize);
    auto value = WMIModels::WMIReturnValue::FromJson(answer.Value);
    Json result = Json::object();
    result["returnCode"] = value.ReturnCode;
    // Missing data becomes an empty text, so the JavaScript gets a string beside every return
    // code.
    result["returnData"] = value.ReturnData.value_or(std::string());
    return result;
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<WMIModule>("QX.AF.ES.WMI.ReactPackageProvider");
}

}  // namespace QX::AF::ES::WMI
