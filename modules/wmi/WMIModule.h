#pragma once
// "WMIModule": WMI properties of the machine and raw BIOS WMI commands, through the WMI service of the
// system-information endpoint.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/common/ModuleBuilder.h"
#include "platform/json/Json.h"

namespace QX::AF::ES::WMI {

namespace React = ::Velmo::Platform::React;
using ::Velmo::Platform::Json;

class WMIModels {
public:
    // A BIOS command's answer: {"returnCode", "returnData"}.
    struct WMIReturnValue {
        std::int32_t ReturnCode = 0;
        std::optional<std::string> ReturnData;
        static WMIReturnValue FromJson(const Json& json);  // throws for a reply that is not such an object
    };
};

class WMIModule {
public:
    static constexpr std::string_view ModuleName = "WMIModule";
    static void Register(AppFramework::Common::ModuleBuilder<WMIModule>& m);

    // The namespace the JavaScript passes when it wants the default one; the module never applies it.
    std::string WmiNamespaceDefault = "ROOT\\CIMV2";

    void WriteConstants(React::ConstantWriter& writer);
    // {"returnCode", "returnData"} of the BIOS's answer; a refusal is a return code, not a failure.
    Json ExecuteBiosWmiCommand(std::int32_t command, std::int32_t commandType, std::int32_t inputDataSize,
                               std::vector<std::uint8_t> inputData, std::int32_t returnDataSize);
};

// The package provider of "WMIModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::WMI
