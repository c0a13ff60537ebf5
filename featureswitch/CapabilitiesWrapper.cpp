#include "bridge/sdks/homeinfo/HomeInfoHelper.h"
#include "featureswitch/FeatureSwitchWrappers.h"

namespace QX::AppFramework::FeatureSwitch {

// The global module's checks are not in this build yet: the three services count as absent.
bool CapabilitiesWrapper::IsEnabledSysInfoCapability() { return false; }
bool CapabilitiesWrapper::IsEnabledNetworkCapability() { return false; }
bool CapabilitiesWrapper::IsEnabledAppHelperCapability() { return false; }

bool CapabilitiesWrapper::IsEnabledTarnCapability() {
    try {
        Qx::Bridge::Client::SDKs::AppHomeInfoSDK::HomeInfoHelper::GetMemoryUsageAsync.Run();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace QX::AppFramework::FeatureSwitch
