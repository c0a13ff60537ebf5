#pragma once
// "DornModule": the machine's warranty date from the BIOS, through the BIOS command SDK. "getWarranty" holds
// the JavaScript thread until the BIOS has answered.
#include <memory>
#include <optional>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "platform/json/Json.h"

namespace QX::AF::ES::Dorn {

namespace React = ::Velmo::Platform::React;

class DornModule {
public:
    static constexpr std::string_view ModuleName = "DornModule";
    static void Register(AppFramework::Common::ModuleBuilder<DornModule>& m);

    // {"result", "date"}: true and the current culture's short date when the BIOS gave one, else false and
    // the input ("" for none). Runs on the JavaScript thread.
    void GetWarranty(std::optional<std::string> input, React::ReactPromise<React::JSValue> promise);
};

// The package provider of "DornModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::Dorn
