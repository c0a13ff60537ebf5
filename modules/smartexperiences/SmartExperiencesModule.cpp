/*
 * Binds four promise methods to the JavaScript and passes each to a helper object that does the
 * work. The initializer creates the helper, so it has to run before any of the methods. A method
 * settles its promise only with a value; failures travel as exceptions, which come out as
 * rejections starting with the error text given at registration.
 */
#include "modules/smartexperiences/SmartExperiencesModule.h"

#include <stdexcept>

namespace QX::SmartExperiences {

using AppFramework::Common::ModuleBuilder;

void SmartExperiencesModule::Register(ModuleBuilder<SmartExperiencesModule>& m) {
    m.Promise("init", &SmartExperiencesModule::Init, "SmartExperiencesModule.Init error");
    m.Promise("getPresets", &SmartExperiencesModule::GetPresets, "SmartExperiencesModule.GetPresets error");
    m.Promise("setPresets", &SmartExperiencesModule::SetPresets, "SmartExperiencesModule.SetPresets error");
    m.Promise("getState", &SmartExperiencesModule::GetState, "SmartExperiencesModule.GetState error");
    m.Initializer(&SmartExperiencesModule::Initialize);
}

void SmartExperiencesModule::Initialize(const React::ReactContext&) {
    helper_ = std::make_shared<SmartExperiencesModuleWrapper>(SmartExperiencesModuleTest(PresetsFileName));
}

// Every method goes through this check, so a call before Initialize throws instead of
// dereferencing a null pointer.
ISmartExperiencesModuleHelper& SmartExperiencesModule::Helper() const {
    if (!helper_) throw std::logic_error("The module has not been initialized.");
    return *helper_;
}

// The helper runs before Resolve is entered, so when it throws the promise has not been settled
// and can still be rejected.
void SmartExperiencesModule::Init(React::ReactPromise<bool> promise) { promise.Resolve(Helper().Init()); }

void SmartExperiencesModule::GetPresets(React::ReactPromise<std::string> promise) {
    promise.Resolve(Helper().GetPresets());
}

// An absent text is saved as an empty one. The file then holds zero characters, not two, so the
// next GetPresets gives "" and not the default document.
void SmartExperiencesModule::SetPresets(std::optional<std::string> presets, React::ReactPromise<bool> promise) {
    promise.Resolve(Helper().SetPresets(presets.value_or(std::string())));
}

void SmartExperiencesModule::GetState(React::ReactPromise<std::string> promise) {
    promise.Resolve(Helper().GetState());
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return AppFramework::Common::ProviderOf<SmartExperiencesModule>("QX.SmartExperiences.ReactPackageProvider");
}

}  // namespace QX::SmartExperiences
