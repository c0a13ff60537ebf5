#pragma once
// "LocalizationModule": the user's preferred language, and switching the application's display language,
// which takes effect through a restart of the application that the module requests.
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "platform/winrt/Application.h"

namespace QX::AppFramework::Localization {

namespace React = ::Velmo::Platform::React;
namespace WinRT = ::Velmo::Platform::WinRT;

class ILocalizationHelper {
public:
    virtual ~ILocalizationHelper() = default;
    // The user's first preferred language tag.
    virtual std::string GetLocale() = 0;
    // Completes with the platform's reason when the restart cannot happen; an accepted restart ends the process.
    virtual std::future<WinRT::AppRestartFailureReason> RequestRestartAsync() = 0;
    virtual void PrimaryLanguageOverride(const std::string& locale) = 0;
};

class LocalizationModuleWrapper final : public ILocalizationHelper {
public:
    std::string GetLocale() override;
    std::future<WinRT::AppRestartFailureReason> RequestRestartAsync() override;
    void PrimaryLanguageOverride(const std::string& locale) override;
};

class LocalizationModule {
public:
    static constexpr std::string_view ModuleName = "LocalizationModule";
    static constexpr const char* RestartFailedText =
        "application can not restart at the moment, please restart manually";
    static constexpr const char* EmptyLocaleText = "Locale argument can not be empty";

    LocalizationModule() = default;
    explicit LocalizationModule(std::shared_ptr<ILocalizationHelper> localizationProxy);

    static void Register(Common::ModuleBuilder<LocalizationModule>& m);
    // Puts the platform wrapper in place, unless a helper was given to the constructor.
    void Initializer(const React::ReactContext& context);

    // Sets the override, then asks for the restart that applies it (on the pool: the request blocks).
    void OverrideLocale(std::optional<std::string> locale);
    void GetCurrentLocale(React::ReactPromise<std::string> promise);

private:
    ILocalizationHelper& Helper() const;
    std::shared_ptr<ILocalizationHelper> _localizationProxy;
};

// The package provider of "LocalizationModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Localization
