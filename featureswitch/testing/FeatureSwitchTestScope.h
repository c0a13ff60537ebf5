#pragma once
// Test support: a fresh feature-switch state for one test. The once-per-process build, the logging
// module's cached instance, the app-service channel and the home-region override are forgotten when the
// scope begins and ends; the test runs as the package "QX.Velmo" with a data folder of its own.
#include <filesystem>
#include <fstream>
#include <string>

#include "featureswitch/FeatureSwitchManager.h"
#include "framework/appservice/AppServiceConnectionManager.h"
#include "framework/logging/LoggingModule.h"
#include "platform/winrt/AppServiceCatalog.h"
#include "platform/winrt/Globalization.h"
#include "testing/PackageScope.h"

namespace QX::AppFramework::FeatureSwitch::Testing {

class FeatureSwitchTestScope {
public:
    FeatureSwitchTestScope() { Reset(); }
    ~FeatureSwitchTestScope() { Reset(); }
    FeatureSwitchTestScope(const FeatureSwitchTestScope&) = delete;
    FeatureSwitchTestScope& operator=(const FeatureSwitchTestScope&) = delete;

    // The packaged list, as the build lays it out in the package folder.
    void PackagedList(const std::string& text) const {
        auto file = package_.PackageFolder() / "Assets" / "enabled_feature_list";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::filesystem::path PackageFolder() const { return package_.PackageFolder(); }
    std::filesystem::path LocalFolder() const { return package_.LocalFolder(); }

    static void Reset() {
        FeatureSwitchManager::ResetForTesting();
        Logging::LoggingModule::ResetForTesting();
        AppService::AppServiceConnectionManager::ResetForTesting();
        ::Velmo::Platform::WinRT::AppServiceCatalog::ResetForTesting();
        ::Velmo::Platform::WinRT::GlobalizationPreferences::SetHomeGeographicRegionForTesting(std::nullopt);
    }

private:
    ::Velmo::Testing::PackageScope package_;
};

}  // namespace QX::AppFramework::FeatureSwitch::Testing
