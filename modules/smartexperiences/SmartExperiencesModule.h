#pragma once
// "SmartExperiencesModule": the JavaScript's smart-experience presets, kept verbatim in the local cache
// folder ("smart_presets.json"), the default document while there is none. Each method runs on the
// JavaScript thread and settles before it returns.
#include <memory>
#include <optional>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "modules/smartexperiences/SmartExperiencesModuleWrapper.h"

namespace QX::SmartExperiences {

namespace React = ::Velmo::Platform::React;

class SmartExperiencesModule {
public:
    static constexpr std::string_view ModuleName = "SmartExperiencesModule";
    static constexpr const char* PresetsFileName = "smart_presets.json";
    static void Register(AppFramework::Common::ModuleBuilder<SmartExperiencesModule>& m);

    // Sets the helper: the wrapped store of the presets file.
    void Initialize(const React::ReactContext& context);

    void Init(React::ReactPromise<bool> promise);
    void GetPresets(React::ReactPromise<std::string> promise);
    void SetPresets(std::optional<std::string> presets, React::ReactPromise<bool> promise);
    void GetState(React::ReactPromise<std::string> promise);

private:
    ISmartExperiencesModuleHelper& Helper() const;

    std::shared_ptr<ISmartExperiencesModuleHelper> helper_;
};

// The package provider of "SmartExperiencesModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::SmartExperiences
