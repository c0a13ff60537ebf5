/*
 * Answers JavaScript's questions about consent through a QXPrivacyLibrary and opens the settings
 * dialog through an entry obtained from the injected factory. The reads settle their promise
 * before they return. Both dialog methods first work the theme into the parameter text and then
 * meet in ShowDialog, whose callback settles the promise later.
 */
#include "analytics/modules/PrivacyModule.h"

#include "analytics/library/AnalyticsSession.h"
#include "platform/json/Json.h"
#include "platform/winrt/Application.h"

namespace QX::AppFramework::Privacy {

using namespace Common;
using ::Velmo::Platform::Json;

namespace {

// Each prefix is used twice: at registration, for exceptions thrown by the method itself, and in
// ShowDialog's callback, for failures that arrive after the method has returned.
constexpr const char* kShowPrefix = "PrivacyModule.ShowPrivacySettingsDialog error";
constexpr const char* kShowWithParamsPrefix = "PrivacyModule.ShowPrivacySettingsDialogWithParams error";

// Asked anew for each dialog, so a changed theme applies from the next one on.
bool IsDark() {
    using ::Velmo::Platform::WinRT::Application;
    using ::Velmo::Platform::WinRT::ApplicationTheme;
    return Application::RequestedTheme() == ApplicationTheme::Dark;
}

}  // namespace

PrivacyModule::PrivacyModule(PrivacyConsentUIFactory consentUI) : consentUI_(std::move(consentUI)) {
    auto session = std::make_shared<::QX::Analytics::Session::AnalyticsSession>(
        std::string(QXPrivacyLibraryConstants::PRIVACY_QXA_AppName), QXPrivacyLibrary::GetAppVersion(),
        ::QX::Analytics::DataEmitterType::RPC, std::string(), std::string("initiated_default_setting"));
    library_ = std::make_shared<QXPrivacyLibrary>(std::make_shared<AnalyticsSessionWrapper>(std::move(session)));
}

void PrivacyModule::Register(ModuleBuilder<PrivacyModule>& m) {
    // Gives JavaScript the names None, Primary and Secondary for the integers that the dialog
    // promises resolve to.
    m.Constants([](React::ConstantWriter& w) { ReactModuleTools::RegisterEnum<ContentDialogResult>(w); });
    m.Promise("getConsentData", &PrivacyModule::GetConsentData, "PrivacyModule.GetConsentData error");
    m.Promise("getConsentAnalytics", &PrivacyModule::GetConsentAnalytics, "PrivacyModule.GetConsentAnalytics error");
    m.Promise("tryConsentAvailable", &PrivacyModule::TryConsentAvailable, "PrivacyModule.TryConsentAvailable error");
    // The consent UI must be called on the UI thread, so the two dialog methods ask for it; the
    // reads above do not.
    m.Promise("showPrivacySettingsDialog", &PrivacyModule::ShowPrivacySettingsDialog, kShowPrefix,
              {.runsOn = RunsOn::UIThread});
    m.Promise("showPrivacySettingsDialogWithParams", &PrivacyModule::ShowPrivacySettingsDialogWithParams,
              kShowWithParamsPrefix, {.runsOn = RunsOn::UIThread});
    m.Initializer(&PrivacyModule::Initialize);
}

void PrivacyModule::Initialize(const React::ReactContext& context) { context_ = context; }

void PrivacyModule::GetConsentData(React::ReactPromise<React::JSValue> promise) {
    auto data = library_->GetConsentData();
    // Rejects the promise, so unreadable consent is not mistaken for three refused choices.
    if (!data) throw std::runtime_error("The consent could not be read.");
    // Missing document links become empty strings, so JavaScript gets a string for each of them.
    promise.Resolve(Json{{"marketingConsent", data->ConsentMarketing},
                         {"productConsent", data->ConsentProduct},
                         {"supportConsent", data->ConsentSupport},
                         {"privacyDocumentURL", data->PrivacyDocumentURL.value_or("")},
                         {"telemetryDocumentURL", data->TelemetryDocumentURL.value_or("")},
                         {"warrantyDocumentURL", data->WarrantyDocumentURL.value_or("")}});
}

void PrivacyModule::GetConsentAnalytics(React::ReactPromise<bool> promise) {
    promise.Resolve(library_->GetConsentAnalytics());
}

void PrivacyModule::TryConsentAvailable(React::ReactPromise<bool> promise) {
    // Reads a value the library holds and starts no consent read of its own.
    promise.Resolve(library_->ConsentAvailable);
}

void PrivacyModule::ShowPrivacySettingsDialog(React::ReactPromise<int> promise) {
    ShowDialog(IsDark() ? R"({"Theme": "Dark"})" : "", kShowPrefix, std::move(promise));
}

void PrivacyModule::ShowPrivacySettingsDialogWithParams(std::optional<std::string> param,
                                                        React::ReactPromise<int> promise) {
    std::string text = param.value_or("");
    ShowDialog(IsDark() ? WithDarkTheme(text) : text, kShowWithParamsPrefix, std::move(promise));
}

// For example, {"a": true, "n": 2, "Theme": "Light"} gives "a" as "true", "n" as "2" and "Theme"
// as "Dark".
std::string PrivacyModule::WithDarkTheme(const std::string& param) {
    auto j = ::Velmo::Platform::TryParseJson(param);
    if (!j || !j->is_object()) return param;
    Json texts = Json::object();
    for (const auto& [name, value] : j->items()) {
        // One nested object or array is enough to return the whole text unchanged, without a
        // theme.
        if (value.is_object() || value.is_array()) return param;
        // Strings are copied as they are, since dumping them would add quotes; null stays null.
        texts[name] = value.is_string() || value.is_null() ? value : Json(::Velmo::Platform::DumpJs(value));
    }
    // Set after the loop, so it replaces a "Theme" the caller sent.
    texts["Theme"] = "Dark";
    return ::Velmo::Platform::DumpJs(texts);
}

void PrivacyModule::ShowDialog(const std::string& param, const std::string& prefix, React::ReactPromise<int> promise) {
    auto ui = consentUI_();
    if (!ui) throw std::runtime_error("The consent UI is not available.");
    // The callback can run after this method has returned, so it captures copies of the prefix and
    // promise; a reference to the prefix would dangle.
    ui->ShowConsentUI(std::string(QXPrivacyLibraryConstants::PRIVACY_QXA_AppName), QXPrivacyLibrary::GetAppVersion(),
                      param, [prefix, promise](ContentDialogResult result, std::exception_ptr failure) {
                          if (failure) {
                              ReactModuleTools::Reject(prefix, failure, promise);
                          } else {
                              promise.Resolve(static_cast<int>(result));
                          }
                      });
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProviderWith(PrivacyConsentUIFactory consentUI) {
    // The lambda keeps its own copy of the factory for the modules it creates, which lets a caller
    // supply a different consent UI.
    return ProviderOf<PrivacyModule>("QX.AppFramework.Privacy.ReactPackageProvider",
                                     [consentUI] { return std::make_shared<PrivacyModule>(consentUI); });
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return MakeReactPackageProviderWith(DefaultConsentUI());
}

}  // namespace QX::AppFramework::Privacy
