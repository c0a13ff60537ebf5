#include "featureswitch/FeatureSwitchModule.h"

#include "platform/json/Json.h"

namespace QX::AppFramework::FeatureSwitch {

using Common::ReactModuleTools;

FeatureSwitchModule::FeatureSwitchModule(std::shared_ptr<IFeatureSwitchManager> featureSwitchManagerProxy)
    : _featureSwitchManagerProxy(std::move(featureSwitchManagerProxy)) {}

void FeatureSwitchModule::Register(Common::ModuleBuilder<FeatureSwitchModule>& m) {
    m.Promise("getFeatureSwitchData", &FeatureSwitchModule::GetFeatureSwitchData, GetFeatureSwitchDataPrefix);
    m.Initializer(&FeatureSwitchModule::Initialize);
}

void FeatureSwitchModule::Initialize(const React::ReactContext&) {
    if (!_featureSwitchManagerProxy) _featureSwitchManagerProxy = std::make_shared<FeatureSwitchManager>();
}

void FeatureSwitchModule::GetFeatureSwitchData(React::ReactPromise<std::string> promise) {
    if (!_featureSwitchManagerProxy) throw std::logic_error("The module has not been initialized.");
    Start([&] {
        return _featureSwitchManagerProxy->GetFeatureSwitchData();
    }).OnDone([promise](const Async<FeatureSwitchDataMap>& answer) {
        try {
            ::Velmo::Platform::Json out = ::Velmo::Platform::Json::object();
            for (const auto& [key, data] : answer.Get()) out[key] = data.ToJson();
            promise.Resolve(::Velmo::Platform::DumpJs(out));
        } catch (...) {
            ReactModuleTools::Reject(GetFeatureSwitchDataPrefix, std::current_exception(), promise);
        }
    });
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<FeatureSwitchModule>("QX.AppFramework.FeatureSwitch.ReactPackageProvider");
}

}  // namespace QX::AppFramework::FeatureSwitch
