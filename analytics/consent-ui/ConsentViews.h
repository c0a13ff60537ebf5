#pragma once
// The consent UI's three views. SettingsView shows the three consent questions with their Yes and No
// choices, Yes to all, Done, the two document links and the managed-device warning, and writes every
// change to the agent at once. ConsentDialog hosts a settings view and closes on its Done; ErrorDialog
// shows a message with OK. Their layouts are the package assets "ms-appx:///QXPrivacyConsentUI/...". The
// views are made with Create (they load their layouts into themselves) and used on the UI thread only.
#include <memory>
#include <optional>
#include <string>

#include "analytics/consent-ui/AppThemeManager.h"
#include "analytics/consent-ui/ConsentAPIManager.h"
#include "analytics/consent-ui/ViewModels.h"
#include "platform/winrt/AsyncOperation.h"
#include "platform/winrt/TypedEvent.h"
#include "platform/xaml/Controls.h"
#include "platform/xaml/Dialogs.h"

namespace QXPrivacyConsentUI {

namespace Xaml = ::Velmo::Platform::Xaml;
using Xaml::ContentDialogResult;
using ShowOperation = ::Velmo::Platform::WinRT::AsyncOperationPtr<ContentDialogResult>;

class ErrorDialog final : public Xaml::ContentDialog {
public:
    static constexpr std::string_view LayoutUri = "ms-appx:///QXPrivacyConsentUI/ErrorDialog.xaml";
    static std::shared_ptr<ErrorDialog> Create(std::string errorMessage, std::string param);
    std::string_view TypeName() const override { return "ErrorDialog"; }

private:
    ErrorDialog() = default;
    void Build(const std::string& errorMessage, std::string param);
    std::shared_ptr<Common::AppThemeManager> themeManager_;
    std::shared_ptr<ErrorDialogViewModel> viewModel_;
};

class SettingsView final : public Xaml::UserControl {
public:
    static constexpr std::string_view LayoutUri = "ms-appx:///QXPrivacyConsentUI/SettingsView.xaml";
    static std::shared_ptr<SettingsView> Create(bool isStandAloneApp, std::string appName, std::string appVersion,
                                                std::string param);
    static std::shared_ptr<SettingsView> Create() { return Create(false, {}, {}, {}); }
    ~SettingsView() override;
    std::string_view TypeName() const override { return "SettingsView"; }

    ::Velmo::Platform::WinRT::TypedEvent<> DoneButtonClicked;
    ::Velmo::Platform::WinRT::TypedEvent<const std::string&> ErrorEvent;

    // An error reported while the view was being built inside a dialog, before anyone could handle it
    // (the consent read failed): the dialog takes it once it is shown.
    std::optional<std::string> TakePendingError() { return std::exchange(pendingError_, std::nullopt); }

private:
    enum class Question { Marketing, Product, Support };
    SettingsView() = default;
    void Build(bool isStandAloneApp, std::string appName, std::string appVersion, std::string param);
    void MakeTheme(std::string param);
    void ApplyTheme(bool onHighContrastChange);
    void ApplyNormal();
    void ApplyHighContrast(const std::string& scheme);
    void ApplyFallback();
    void InitializeRadioButtons();
    void SetLinks();
    void SetQuestionPanels();
    void OnChoice(Question question, bool yes);
    void OnYesToAll();
    bool Write(bool withWaitCursor);
    void EnableDone();
    void ReportError(const std::string& message);
    void OnAppThemeChanged(bool dark);

    template <class T>
    std::shared_ptr<T> Part(const char* name) {
        return std::dynamic_pointer_cast<T>(FindName(name));
    }
    std::shared_ptr<Xaml::RadioButton> Choice(Question question, bool yes);

    std::unique_ptr<QXConsentManager::ConsentAPIManager> manager_;
    std::optional<QX::Analytics::Consent::ProcessingPermissions> permissions_;
    std::string appName_, appVersion_, param_;
    std::string getConsentError_, setConsentError_, privacyLinkText_, telemetryLinkText_;
    bool standalone_ = false;
    bool managed_ = false;
    bool initializing_ = false;
    std::shared_ptr<SettingsViewModel> viewModel_;
    std::shared_ptr<Common::AppThemeManager> themeManager_;
    Common::BrushPtr textColor_, radioBackgroundColor_, radioFillColor_;
    bool errorDialogOpen_ = false;
    std::shared_ptr<ErrorDialog> errorDialog_;
    std::optional<std::string> pendingError_;
    ::Velmo::Platform::WinRT::EventToken highContrastToken_ = 0;
    ::Velmo::Platform::WinRT::EventToken themeToken_ = 0;
};

class ConsentDialog final : public Xaml::ContentDialog {
public:
    static constexpr std::string_view LayoutUri = "ms-appx:///QXPrivacyConsentUI/ConsentDialog.xaml";
    static std::shared_ptr<ConsentDialog> Create(std::string appName, std::string appVersion, std::string param);
    std::string_view TypeName() const override { return "ConsentDialog"; }

    // Shows the dialog; the operation ends when Done or an error closes it.
    ShowOperation Show();
    const std::shared_ptr<SettingsView>& Settings() const { return settings_; }
    const std::shared_ptr<ErrorDialog>& Error() const { return errorDialog_; }

private:
    ConsentDialog() = default;
    void Build(const std::string& appName, const std::string& appVersion, std::string param);
    void OnErrorEvent(const std::string& errorMsg);

    std::string param_;
    std::shared_ptr<SettingsView> settings_;
    std::shared_ptr<ErrorDialog> errorDialog_;
};

}  // namespace QXPrivacyConsentUI
