#pragma once
// The presets module's seam, and the implementation it uses: the file-backed store, each call written to
// the JavaScript's log (source "SmartExperiences") once the store's work is done.
#include <string>

#include "modules/smartexperiences/SmartExperiencesModuleTest.h"

namespace QX::SmartExperiences {

class ISmartExperiencesModuleHelper {
public:
    virtual ~ISmartExperiencesModuleHelper() = default;
    virtual bool Init() = 0;
    virtual std::string GetPresets() = 0;
    virtual bool SetPresets(const std::string& presets) = 0;
    virtual std::string GetState() = 0;
};

class SmartExperiencesModuleWrapper : public ISmartExperiencesModuleHelper {
public:
    explicit SmartExperiencesModuleWrapper(SmartExperiencesModuleTest store) : store_(std::move(store)) {}

    // Each throws when the logging module is not there (the store's work is done by then).
    bool Init() override;
    std::string GetPresets() override;
    bool SetPresets(const std::string& presets) override;
    std::string GetState() override;

private:
    SmartExperiencesModuleTest store_;
};

}  // namespace QX::SmartExperiences
