#include "bridge/sdks/homeinfo/HomeInfoHelper.h"
#include "featureswitch/FeatureSwitchWrappers.h"
#include "modules/global/GlobalWrapper.h"

namespace QX::AppFramework::FeatureSwitch {

// The global module's own checks: the same behaviour, one copy.
bool CapabilitiesWrapper::IsEnabledSysInfoCapability() { return AF::ES::Global::ServerVersionExists(); }
bool CapabilitiesWrapper::IsEnabledNetworkCapability() { return AF::ES::Global::GetMcafeeConsent(); }
bool CapabilitiesWrapper::IsEnabledAppHelperCapability() { return AF::ES::Global::LauncherHelperExists(); }

// The memory-usage read answered; its figure is not used.
bool CapabilitiesWrapper::IsEnabledTarnCapability() {
    try {
        Qx::Bridge::Client::SDKs::AppHomeInfoSDK::HomeInfoHelper::GetMemoryUsageAsync.Run();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace QX::AppFramework::FeatureSwitch
