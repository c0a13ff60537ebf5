/*
 * Tells the JavaScript the user's preferred language, and changes the application's language by
 * setting an override and then asking for a restart. The work goes through _localizationProxy,
 * which is passed to the constructor or filled in by Initializer. Helper() throws while there is
 * none, so without a supplied helper Initializer has to run before either call.
 */
#include "framework/localization/LocalizationModule.h"

#include <stdexcept>

#include "platform/winrt/Globalization.h"

namespace QX::AppFramework::Localization {

std::string LocalizationModuleWrapper::GetLocale() {
    auto languages = WinRT::GlobalizationPreferences::Languages();
    if (languages.empty()) throw std::runtime_error("The user has no preferred language.");
    // The list is in order of preference, so the first entry is the user's first choice; front()
    // needs the check above.
    return languages.front();
}

std::future<WinRT::AppRestartFailureReason> LocalizationModuleWrapper::RequestRestartAsync() {
    return WinRT::CoreApplication::RequestRestartAsync("");
}

void LocalizationModuleWrapper::PrimaryLanguageOverride(const std::string& locale) {
    WinRT::ApplicationLanguages::PrimaryLanguageOverride(locale);
}

LocalizationModule::LocalizationModule(std::shared_ptr<ILocalizationHelper> localizationProxy)
    : _localizationProxy(std::move(localizationProxy)) {}

void LocalizationModule::Register(Common::ModuleBuilder<LocalizationModule>& m) {
    m.Initializer(&LocalizationModule::Initializer);
    m.Promise("OverrideLocale", &LocalizationModule::OverrideLocale, "LocalizationModule.OverrideLocale error");
    m.Promise("getCurrentLocale", &LocalizationModule::GetCurrentLocale, "LocalizationModule.GetCurrentLocale error");
}

void LocalizationModule::Initializer(const React::ReactContext&) {
    // A helper given to the constructor is kept; the platform one is made only when there is none.
    if (!_localizationProxy) _localizationProxy = std::make_shared<LocalizationModuleWrapper>();
}

ILocalizationHelper& LocalizationModule::Helper() const {
    if (!_localizationProxy) throw std::logic_error("The localization module has not been initialized.");
    return *_localizationProxy;
}

void LocalizationModule::OverrideLocale(std::optional<std::string> locale) {
    // An absent and an empty locale are both refused before anything changes, so such a call
    // neither touches the override nor asks for a restart.
    if (!locale || locale->empty()) throw std::invalid_argument(EmptyLocaleText);
    // Set before the restart is requested, so the next process starts with it; a refused restart
    // does not undo it.
    Helper().PrimaryLanguageOverride(*locale);
    // A refused restart answers with its reason; an accepted one ends the process and never answers.
    auto reason = Helper().RequestRestartAsync().get();
    // The four reasons all throw the same text, so the error does not say which one it was.
    switch (reason) {
        case WinRT::AppRestartFailureReason::RestartPending:
        case WinRT::AppRestartFailureReason::NotInForeground:
        case WinRT::AppRestartFailureReason::InvalidUser:
        case WinRT::AppRestartFailureReason::Other:
            throw std::runtime_error(RestartFailedText);
    }
}

void LocalizationModule::GetCurrentLocale(React::ReactPromise<std::string> promise) {
    promise.Resolve(Helper().GetLocale());
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<LocalizationModule>("QX.AppFramework.Localization.ReactPackageProvider");
}

}  // namespace QX::AppFramework::Localization
