#pragma once
// Test fixture of the consent UI: a package identity with a fresh local folder, the consent UI's assets as
// the package folder, a chosen preferred language, high contrast off, and a trace session on its event
// source at level Error.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analytics/consent-ui/Logger.h"
#include "platform/etw/EventProvider.h"
#include "platform/winrt/AccessibilitySettings.h"
#include "platform/winrt/Globalization.h"
#include "platform/winrt/ResourceMap.h"
#include "testing/PackageScope.h"

namespace QXPrivacyConsentUI::Testing {

class ConsentUiFixture : public ::testing::Test {
protected:
    ConsentUiFixture() {
        ::Velmo::Platform::WinRT::GlobalizationPreferences::SetLanguagesForTesting(std::vector<std::string>{"en-US"});
        ::Velmo::Platform::WinRT::AccessibilitySettings::SetHighContrast(std::nullopt);
        ::Velmo::Platform::WinRT::ResourceContext::GetForViewIndependentUse().Reset();
        trace_.EnableProvider(std::string(QXConsentManager::Logger::ProviderName),
                              ::Velmo::Platform::Etw::Level::Error);
    }
    ~ConsentUiFixture() override {
        ::Velmo::Platform::WinRT::GlobalizationPreferences::SetLanguagesForTesting(std::nullopt);
        ::Velmo::Platform::WinRT::AccessibilitySettings::ResetForTesting();
        ::Velmo::Platform::WinRT::ResourceContext::GetForViewIndependentUse().Reset();
    }

    // The messages the consent UI logged so far.
    std::vector<std::string> Logged() const {
        std::vector<std::string> out;
        for (const auto& e : trace_.EventsOf(QXConsentManager::Logger::ProviderName))
            out.push_back(e.payload.value("message", ""));
        return out;
    }
    void WriteLocalFile(const std::string& name, const std::string& content) {
        std::filesystem::create_directories(package_.LocalFolder());
        std::ofstream(package_.LocalFolder() / name) << content;
    }

    ::Velmo::Testing::PackageScope package_;
    ::Velmo::Testing::EnvVar assets_{"VELMO_PACKAGE_DIR", VELMO_CONSENT_UI_ASSETS};
    ::Velmo::Platform::Etw::TraceSession trace_;
};

}  // namespace QXPrivacyConsentUI::Testing
