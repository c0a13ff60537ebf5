/*
 * Answers a promise with a success flag and a date text, both produced by one blocking SDK call.
 */
#include "modules/dorn/DornModule.h"

#include "bridge/sdks/dorn/Diagnostics.h"

namespace QX::AF::ES::Dorn {

using namespace AppFramework::Common;
using Qx::Bridge::Client::SDKs::DornSDK::Commands::Diagnostics;

void DornModule::Register(ModuleBuilder<DornModule>& m) {
    m.Promise("getWarranty", &DornModule::GetWarranty, "DornModule.getWarranty error");
}

void DornModule::GetWarranty(std::optional<std::string> input, React::ReactPromise<React::JSValue> promise) {
    // A new object for each read, not disposed: the connection stays open for the next command.
    Diagnostics diagnostics;
    // Null and "" become the same text here, so the answer's date is always a string.
    std::string date = input.value_or(std::string());
    // `date` is both input and output: success overwrites it and a refusal leaves it alone, so it
    // must be read after this call.
    bool result = diagnostics.GetWarranty(date);
    React::JSValue answer = React::JSValue::object();
    answer["result"] = result;
    answer["date"] = date;
    promise.Resolve(answer);
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<DornModule>("QX.AF.ES.Dorn.ReactPackageProvider");
}

}  // namespace QX::AF::ES::Dorn
