/*
 * Passes each call to the store, then logs its outcome, and returns the store's result unchanged.
 * The log line comes last because it contains the result, so an exception from logging reaches the
 * caller after the store has already acted.
 */
#include "modules/smartexperiences/SmartExperiencesModuleWrapper.h"

#include "framework/logging/LoggingModule.h"
#include "platform/core/Text.h"

namespace QX::SmartExperiences {

namespace {

void Log(const std::string& message) { AppFramework::Logging::LoggingInstance::Debug("SmartExperiences", message); }

}  // namespace

bool SmartExperiencesModuleWrapper::Init() {
    const bool result = store_.Init();
    Log("SmartExperiencesModuleWrapper Init(): " + ::Velmo::Platform::Text::Bool(result));
    return result;
}

std::string SmartExperiencesModuleWrapper::GetPresets() {
    std::string presets = store_.GetPresets();
    Log("SmartExperiencesModuleWrapper GetPresets(): " + presets);
    return presets;
}

bool SmartExperiencesModuleWrapper::SetPresets(const std::string& presets) {
    const bool result = store_.SetPresets(presets);
    // When this throws, the caller sees a failure although the new document may already be in the
    // file.
    Log("SmartExperiencesModuleWrapper SetPresets(): Input_Arg:" + presets +
        "  Return_Value:" + ::Velmo::Platform::Text::Bool(result));
    return result;
}

// There is no log line here: the store throws, and the exception passes straight through.
std::string SmartExperiencesModuleWrapper::GetState() { return store_.GetState(); }

}  // namespace QX::SmartExperiences
