#pragma once
// "PrivacyModule": the JavaScript's access to the user's consent. It reads the three consent choices, the
// document links and whether data may be processed, and opens the consent UI's privacy settings dialog.
// The reads run on the JavaScript thread and hold it for the agent's exchange; the dialog methods post to
// the host's UI dispatcher and settle there when the dialog has closed.
#include <memory>
#include <optional>
#include <string>

#include "analytics/modules/PrivacyConsentUI.h"
#include "analytics/modules/QXPrivacyLibrary.h"
#include "framework/common/ModuleBuilder.h"

namespace QX::AppFramework::Common {
template <>
struct EnumTraits<::QX::AppFramework::Privacy::ContentDialogResult> {
    using E = ::QX::AppFramework::Privacy::ContentDialogResult;
    static constexpr std::string_view Name = "ContentDialogResult";
    static constexpr std::array<EnumMember<E>, 3> Members{
        {{E::None, "None"}, {E::Primary, "Primary"}, {E::Secondary, "Secondary"}}};
};
}  // namespace QX::AppFramework::Common

namespace QX::AppFramework::Privacy {

namespace React = ::Velmo::Platform::React;

class PrivacyModule {
public:
    static constexpr std::string_view ModuleName = "PrivacyModule";

    // Creates the module's session (application "QX Privacy Settings", the package version); throws the
    // session's argument error when the version cannot be read.
    explicit PrivacyModule(PrivacyConsentUIFactory consentUI = DefaultConsentUI());
    static void Register(Common::ModuleBuilder<PrivacyModule>& m);
    void Initialize(const React::ReactContext& context);

    void GetConsentData(React::ReactPromise<React::JSValue> promise);
    void GetConsentAnalytics(React::ReactPromise<bool> promise);
    void TryConsentAvailable(React::ReactPromise<bool> promise);
    void ShowPrivacySettingsDialog(React::ReactPromise<int> promise);
    void ShowPrivacySettingsDialogWithParams(std::optional<std::string> param, React::ReactPromise<int> promise);

    // The parameter text a dialog call passes under a dark application theme: param with "Theme" "Dark"
    // when param is a JSON object of plain values (booleans and numbers as texts), else param unchanged.
    static std::string WithDarkTheme(const std::string& param);

private:
    void ShowDialog(const std::string& param, const std::string& prefix, React::ReactPromise<int> promise);

    std::shared_ptr<QXPrivacyLibrary> library_;
    PrivacyConsentUIFactory consentUI_;
    React::ReactContext context_;
};

// The package provider "QX.AppFramework.Privacy.ReactPackageProvider".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProviderWith(PrivacyConsentUIFactory consentUI);

}  // namespace QX::AppFramework::Privacy
