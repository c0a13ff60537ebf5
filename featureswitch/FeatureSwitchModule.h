#pragma once
// "FeatureSwitchModule": which features the UI may offer on this machine and what the machine is, as one JSON
// text. The answer is built once per process by the feature-switch manager and kept across reloads.
#include <memory>
#include <string>

#include "featureswitch/FeatureSwitchManager.h"
#include "framework/common/ModuleBuilder.h"

namespace QX::AppFramework::FeatureSwitch {

namespace React = ::Velmo::Platform::React;

class FeatureSwitchModule {
public:
    static constexpr std::string_view ModuleName = "FeatureSwitchModule";
    static constexpr const char* GetFeatureSwitchDataPrefix = "FeatureSwitch.GetFeatureSwitchData error";

    FeatureSwitchModule() = default;
    // A module over another manager; the initializer keeps it.
    explicit FeatureSwitchModule(std::shared_ptr<IFeatureSwitchManager> featureSwitchManagerProxy);
    static void Register(Common::ModuleBuilder<FeatureSwitchModule>& m);

    // Resolves with the compact JSON text of {"featureSwitchData": ...}. Runs on the JavaScript thread until
    // its first wait; the promise settles where the manager's answer completes.
    void GetFeatureSwitchData(React::ReactPromise<std::string> promise);
    void Initialize(const React::ReactContext& context);

private:
    std::shared_ptr<IFeatureSwitchManager> _featureSwitchManagerProxy;
};

// The package provider of "FeatureSwitchModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::FeatureSwitch
