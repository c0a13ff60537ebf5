/*
 * Builds the consent UI from XAML layouts: a settings view with three yes or no questions, a
 * dialog that hosts it, and a dialog for errors. Each class is made through Create, which owns the
 * object first and then runs Build. The settings view reads the consent record once, shows it, and
 * writes the whole set of choices back on each answer. Colours come from the theme manager, or
 * from the high contrast resources when that mode is on. Errors travel through ReportError, which
 * shows a dialog itself when the view stands alone and otherwise hands the message to the hosting
 * dialog.
 */
#include "analytics/consent-ui/ConsentViews.h"

#include <mutex>

#include "analytics/consent-ui/Logger.h"
#include "analytics/consent-ui/Util.h"
#include "platform/core/Text.h"
#include "platform/winrt/AccessibilitySettings.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/CoreWindow.h"
#include "platform/winrt/ResourceMap.h"
#include "platform/winrt/Uri.h"
#include "platform/xaml/Markup.h"
#include "platform/xaml/WindowBounds.h"

namespace QXPrivacyConsentUI {

namespace {

using Common::Util;
using QX::Analytics::Consent::ProcessingPermissionValue;
using ::Velmo::Platform::WinRT::AccessibilitySettings;
using ::Velmo::Platform::WinRT::Application;
using ::Velmo::Platform::WinRT::ApplicationTheme;
using ::Velmo::Platform::WinRT::CoreCursor;
using ::Velmo::Platform::WinRT::CoreCursorType;
using ::Velmo::Platform::WinRT::CoreWindow;

void LogError(const std::string& prefix, const std::exception& e) {
    QXConsentManager::Logger::Instance().LogError(prefix + ::Velmo::Platform::Text::FullTextForm(e));
}

// The views' types, known to the markup reader so that each layout's root may be loaded into its view.
void RegisterTypes() {
    // The flag limits registration to one run per process, however many views are loaded and from
    // whichever thread.
    static std::once_flag once;
    std::call_once(once, [] {
        Xaml::XamlTypeRegistry::Register({"SettingsView", "UserControl", nullptr});
        Xaml::XamlTypeRegistry::Register({"ConsentDialog", "ContentDialog", nullptr});
        Xaml::XamlTypeRegistry::Register({"ErrorDialog", "ContentDialog", nullptr});
    });
}

// The texts of the layouts' x:Uid elements, from the consent UI's resources.
std::optional<std::string> LayoutText(const std::string& key) {
    try {
        // A missing key gives no text rather than an error, so one untranslated element does not
        // stop the layout from loading. Other exceptions pass on to the code that loads the view.
        return ::Velmo::Platform::WinRT::ResourceMap(std::string(Util::ResourceMapName)).GetString(key);
    } catch (const ::Velmo::Platform::WinRT::ResourceNotFoundError&) {
        return std::nullopt;
    }
}

void Load(Xaml::FrameworkElement& view, std::string_view uri) {
    // Comes first because the reader must know the view's type before it loads a layout into it.
    RegisterTypes();
    Xaml::XamlReader::LoadComponent(view, uri, &LayoutText);
}

// Throws both for a missing key and for a resource that is not a style, so callers never get a
// null style. The view's layout must be loaded before this is called.
Xaml::StylePtr StyleOf(const Xaml::FrameworkElement& e, std::string_view key) {
    auto style = std::dynamic_pointer_cast<Xaml::Style>(e.FindResourceInTree(key));
    if (!style) throw std::runtime_error("The style '" + std::string(key) + "' is not in the view's resources.");
    return style;
}

Xaml::BrushPtr BrushResource(const Xaml::FrameworkElement& e, std::string_view key) {
    auto brush = std::dynamic_pointer_cast<Xaml::Brush>(e.FindResourceInTree(key));
    if (!brush) throw std::runtime_error("The brush '" + std::string(key) + "' is not in the view's resources.");
    return brush;
}

Xaml::BrushPtr Solid(Xaml::Color c) { return std::make_shared<Xaml::SolidColorBrush>(c); }

template <class T>
T& Require(const std::shared_ptr<T>& part, const char* name) {
    // Turns a missing layout element into an exception that names it, in place of a null
    // dereference. Callers rely on this to reach their logging or fallback.
    if (!part) throw std::runtime_error(std::string("The layout has no element '") + name + "'.");
    return *part;
}

// A radio button's state is an optional boolean, so the comparison is with an explicit true. An
// undetermined state and a missing button both count as not checked.
bool IsChecked(const std::shared_ptr<Xaml::RadioButton>& b) { return b && b->IsChecked() == std::optional<bool>(true); }

}  // namespace

// --- ErrorDialog ---------------------------------------------------------------------------------------

std::shared_ptr<ErrorDialog> ErrorDialog::Create(std::string errorMessage, std::string param) {
    // The shared pointer exists before Build runs, because Build takes a weak pointer to the
    // dialog for its click handler.
    auto dialog = std::shared_ptr<ErrorDialog>(new ErrorDialog());
    dialog->Build(errorMessage, std::move(param));
    return dialog;
}

void ErrorDialog::Build(const std::string& errorMessage, std::string param) {
    // A failure in any step is logged and ends the setup there. Create still returns the dialog,
    // with whatever was set up before the failure.
    try {
        themeManager_ = Common::AppThemeManager::CreateAppThemeManager(std::move(param));
        viewModel_ = std::make_shared<ErrorDialogViewModel>(themeManager_->GetDialogBackgroundColor(),
                                                            themeManager_->GetDialogBorderbrushColor());
        DataContext(viewModel_);
        Load(*this, LayoutUri);
        Style(StyleOf(*this, "ContentDialogStyle"));
        if (Util::IsAppLanguageRightToLeft()) FlowDirection(Xaml::FlowDirection::RightToLeft);
        auto message = std::dynamic_pointer_cast<Xaml::TextBlock>(FindName("errorMsg"));
        auto ok = std::dynamic_pointer_cast<Xaml::Button>(FindName("ok_button"));
        // In high contrast the button gets its own style and the theme's text and button colours
        // are not applied, so the user's scheme is not overridden.
        if (AccessibilitySettings().HighContrast()) {
            Require(ok, "ok_button").Style(StyleOf(*this, "ButtonStyleForHighContrastMode"));
        } else {
            Require(message, "errorMsg").Foreground(themeManager_->GetTextColor());
            Require(ok, "ok_button").Style(StyleOf(*this, "QXBrandingBlueButton"));
            ok->Background(themeManager_->GetButtonBackgroundColor());
            ok->Foreground(themeManager_->GetButtonTextColor());
        }
        Require(message, "errorMsg").Text(errorMessage);
        // The button belongs to the dialog, so a handler holding a strong pointer would keep the
        // dialog alive through itself.
        std::weak_ptr<ErrorDialog> weak = SharedAs<ErrorDialog>();
        ok->Click.Add([weak](Xaml::UIElement&, Xaml::RoutedEventArgs&) {
            if (auto self = weak.lock()) self->Hide();
        });
    } catch (const std::exception& e) {
        LogError("Error in ErrorDialog - ", e);
    }
}

// --- SettingsView --------------------------------------------------------------------------------------

std::shared_ptr<SettingsView> SettingsView::Create(bool isStandAloneApp, std::string appName, std::string appVersion,
                                                   std::string param) {
    // As with the error dialog, the view must be owned before Build, which hands weak pointers to
    // several event handlers.
    auto view = std::shared_ptr<SettingsView>(new SettingsView());
    view->Build(isStandAloneApp, std::move(appName), std::move(appVersion), std::move(param));
    return view;
}

// Takes back the two subscriptions made in Build. Their weak pointers already turn a late call
// into a no-op, but without the removal each closed view would leave its handlers behind on the
// events.
SettingsView::~SettingsView() {
    AccessibilitySettings().HighContrastChanged().Remove(highContrastToken_);
    Application::RequestedThemeChanged().Remove(themeToken_);
}

// Has no try block of its own, so a missing layout element or a failed load leaves through Create.
// ConsentDialog::Build catches that; a caller that creates the view directly has to expect it.
void SettingsView::Build(bool isStandAloneApp, std::string appName, std::string appVersion, std::string param) {
    initializing_ = true;
    standalone_ = isStandAloneApp;
    appName_ = std::move(appName);
    appVersion_ = std::move(appVersion);
    // Copied, because param itself is moved into the theme below and an error dialog opened later
    // needs the same parameters.
    param_ = param;

    std::weak_ptr<SettingsView> weak = SharedAs<SettingsView>();
    // The true passed on changes only the prefix under which a failure is logged. The colours are
    // chosen the same way as at startup.
    highContrastToken_ = AccessibilitySettings().HighContrastChanged().Add([weak] {
        if (auto self = weak.lock()) self->ApplyTheme(true);
    });
    themeToken_ = Application::RequestedThemeChanged().Add([weak](ApplicationTheme theme) {
        if (auto self = weak.lock()) self->OnAppThemeChanged(theme == ApplicationTheme::Dark);
    });

    // The order matters: MakeTheme creates the view model that DataContext takes, and ApplyTheme
    // needs both the theme and the elements that Load brings in.
    MakeTheme(std::move(param));
    DataContext(viewModel_);
    Load(*this, LayoutUri);
    ApplyTheme(false);

    for (auto name : {"dialogHeader", "ChoosePreference", "ContactDetailsConsent", "SystemInformationConsent",
                      "WarrantyConsent", "ManagedWarningText"})
        Require(Part<Xaml::TextBlock>(name), name).TextWrapping(Xaml::TextWrapping::WrapWholeWords);
    Require(Part<Xaml::Button>("done_button"), "done_button").Content(themeManager_->GetDoneButtonText());
    Require(Part<Xaml::TextBlock>("ChoosePreference"), "ChoosePreference").Text(themeManager_->GetPreferenceText());
    // Fetched before InitializeRadioButtons runs, since that call may already report the read
    // error and puts the two link texts into the view.
    getConsentError_ = Util::GetResource("ErrorGetConsent/Text");
    setConsentError_ = Util::GetResource("ErrorSetConsent/Text");
    privacyLinkText_ = Util::GetResource("PrivacyStatement/Text");
    telemetryLinkText_ = Util::GetResource("SystemInfoHyperlinkText");

    // A standalone view shows neither the header nor the Done button; they appear only when a
    // dialog hosts the view.
    auto shown = standalone_ ? Xaml::Visibility::Collapsed : Xaml::Visibility::Visible;
    Part<Xaml::TextBlock>("dialogHeader")->Visibility(shown);
    Part<Xaml::Button>("done_button")->Visibility(shown);
    if (Util::IsAppLanguageRightToLeft()) FlowDirection(Xaml::FlowDirection::RightToLeft);

    // Wires all six radio buttons to one handler, with the question and the answer captured by
    // value.
    for (auto question : {Question::Marketing, Question::Product, Question::Support})
        for (bool yes : {true, false})
            Require(Choice(question, yes), "choice")
                .Click.Add([weak, question, yes](Xaml::UIElement&, Xaml::RoutedEventArgs&) {
                    if (auto self = weak.lock()) self->OnChoice(question, yes);
                });
    Require(Part<Xaml::Button>("yesToAllBtn"), "yesToAllBtn")
        .Click.Add([weak](Xaml::UIElement&, Xaml::RoutedEventArgs&) {
            if (auto self = weak.lock()) self->OnYesToAll();
        });
    Part<Xaml::Button>("done_button")->Click.Add([weak](Xaml::UIElement&, Xaml::RoutedEventArgs&) {
        if (auto self = weak.lock()) self->DoneButtonClicked.Raise();
    });

    // Must come before SetQuestionPanels, which decides on the Done button from the managed state
    // and the answers filled in here.
    InitializeRadioButtons();
    SetQuestionPanels();
}

std::shared_ptr<Xaml::RadioButton> SettingsView::Choice(Question question, bool yes) {
    // The row is the enumerator's numeric value and column 0 is the yes button. Reordering
    // Question without reordering these rows would attach answers to the wrong question.
    static constexpr const char* names[3][2] = {{"marketing_Yes_rdoBtn", "marketing_No_rdoBtn"},
                                                {"product_Yes_rdoBtn", "product_No_rdoBtn"},
                                                {"support_Yes_rdoBtn", "support_No_rdoBtn"}};
    return Part<Xaml::RadioButton>(names[static_cast<int>(question)][yes ? 0 : 1]);
}

// Replaces the theme manager, the three cached brushes and the view model together, so that they
// agree. It changes nothing on screen: the caller still has to run ApplyTheme and set DataContext.
void SettingsView::MakeTheme(std::string param) {
    themeManager_ = Common::AppThemeManager::CreateAppThemeManager(std::move(param));
    textColor_ = themeManager_->GetTextColor();
    radioBackgroundColor_ = themeManager_->GetRadiobuttonCircleBackgroundColor();
    radioFillColor_ = themeManager_->GetRadioButtonCircleFillColor();
    viewModel_ = std::make_shared<SettingsViewModel>(textColor_, radioBackgroundColor_, radioFillColor_);
}

// Recolours an existing view. The button text, the preference text and the visible question panels
// set in Build are left as they are, since only colours are applied again.
void SettingsView::OnAppThemeChanged(bool dark) {
    // The caller's parameters are not used again: the new theme alone decides the colours.
    MakeTheme(dark ? R"({"Theme":"Dark"})" : "");
    ApplyTheme(false);
    DataContext(viewModel_);
}

// Chooses between high contrast and theme colours on every call, so it can switch the view in
// either direction. A failure part way through is followed by the fixed fallback colours.
void SettingsView::ApplyTheme(bool onHighContrastChange) {
    try {
        AccessibilitySettings settings;
        if (settings.HighContrast()) {
            ApplyHighContrast(settings.HighContrastScheme());
        } else {
            ApplyNormal();
        }
    } catch (const std::exception& e) {
        LogError(onHighContrastChange ? "Error in AccessibilitySettings_HighContrastChanged() - "
                                      : "Error in setUIElementsColors() - ",
                 e);
        // The fallback looks up elements and a style too and can fail for the same reason, so it
        // has its own catch and the exception does not reach the event's source.
        try {
            ApplyFallback();
        } catch (const std::exception& fallback) {
            LogError("Error in setUIElementsColors() - ", fallback);
        }
    }
}

void SettingsView::ApplyNormal() {
    auto& frame = Require(Part<Xaml::Border>("dialogBorder"), "dialogBorder");
    // Removes the frame style that ApplyHighContrast sets, which would otherwise stay after high
    // contrast is switched off.
    frame.ClearValue(Xaml::FrameworkElement::StyleProperty);
    // Converted to the base brush pointer, so the property holds the same pointer type that the
    // high contrast and fallback paths store.
    frame.SetValue(Xaml::Border::BackgroundProperty, Xaml::BrushPtr(themeManager_->GetDialogBackgroundColor()));
    frame.SetValue(Xaml::Border::BorderBrushProperty, Xaml::BrushPtr(themeManager_->GetDialogBorderbrushColor()));
    for (auto name : {"yesToAllBtn", "done_button"}) {
        auto& button = Require(Part<Xaml::Button>(name), name);
        button.Style(StyleOf(*this, "QXBrandingBlueButton"));
        button.Background(themeManager_->GetButtonBackgroundColor());
        button.Foreground(themeManager_->GetButtonTextColor());
    }
    Require(Part<Xaml::TextBlock>("ManagedWarningText"), "ManagedWarningText")
        .Foreground(themeManager_->GetManagedWarningTextColor());
    for (auto name : {"PrivacyURL", "SystemInfoURL"})
        Require(Part<Xaml::HyperlinkButton>(name), name).Foreground(themeManager_->GetHyperlinkColor());
}

void SettingsView::ApplyHighContrast(const std::string& scheme) {
    auto& frame = Require(Part<Xaml::Border>("dialogBorder"), "dialogBorder");
    frame.Style(StyleOf(*this, "AppBorderBackground"));
    frame.SetValue(Xaml::Border::BackgroundProperty, BrushResource(*this, "AppBackground"));
    frame.SetValue(Xaml::Border::BorderBrushProperty,
                   Solid(scheme == "High Contrast White" ? Xaml::Colors::Black : Xaml::Colors::White));
    for (auto name : {"yesToAllBtn", "done_button"}) {
        auto& button = Require(Part<Xaml::Button>(name), name);
        button.Style(StyleOf(*this, "ButtonStyleForHighContrastMode"));
        // ApplyNormal sets a foreground directly on the button. Clearing it keeps the theme's
        // colour from staying in place over the high contrast style.
        button.ClearValue(Xaml::Control::ForegroundProperty);
        button.Background(BrushResource(*this, "ButtonBackground"));
    }
}

// Uses constant colours and does not ask the theme manager, so it works when the theme's values
// are what failed. The border is transparent on white.
void SettingsView::ApplyFallback() {
    auto& frame = Require(Part<Xaml::Border>("dialogBorder"), "dialogBorder");
    frame.SetValue(Xaml::Border::BackgroundProperty, Solid(Xaml::Colors::White));
    frame.SetValue(Xaml::Border::BorderBrushProperty, Solid(Xaml::Colors::Transparent));
    for (auto name : {"yesToAllBtn", "done_button"})
        Require(Part<Xaml::Button>(name), name).Style(StyleOf(*this, "QXBrandingBlueButton"));
    Require(Part<Xaml::TextBlock>("ManagedWarningText"), "ManagedWarningText")
        .Foreground(Solid(Xaml::Color::FromArgb(255, 255, 0, 0)));
    for (auto name : {"PrivacyURL", "SystemInfoURL"})
        Require(Part<Xaml::HyperlinkButton>(name), name).Foreground(Solid(Xaml::Color::FromArgb(255, 0, 0x96, 0xd6)));
}

// Loads the consent record into the view. It sets managed_ and permissions_, on which the click
// handlers and SetQuestionPanels depend, and initializing_ is true while the buttons are being
// filled.
void SettingsView::InitializeRadioButtons() {
    try {
        initializing_ = true;
        Part<Xaml::TextBlock>("ManagedWarningText")->Visibility(Xaml::Visibility::Collapsed);
        // Guarded separately, so a problem with the link labels is logged and the consent record
        // is still read.
        try {
            for (auto [name, text] :
                 {std::pair{"PrivacyURL", &privacyLinkText_}, {"SystemInfoURL", &telemetryLinkText_}}) {
                auto label = std::make_shared<Xaml::TextBlock>();
                label->Text(*text);
                label->TextDecorations(Xaml::TextDecorations::None);
                Require(Part<Xaml::HyperlinkButton>(name), name).Content(label);
            }
        } catch (const std::exception& e) {
            LogError("Error in setHyperLinkTexts - ", e);
        }
        Part<Xaml::Button>("yesToAllBtn")->Opacity(1.0);

        manager_ = std::make_unique<QXConsentManager::ConsentAPIManager>(appName_, appVersion_);
        std::optional<QX::Analytics::Consent::ConsentObject> consent;
        // The session has to exist before the read. A failed session and an empty record both end
        // with no consent and are reported the same way.
        if (manager_->InitializeAnalyticSession()) consent = manager_->GetConsent();
        if (!consent) {
            // Cleared before reporting because this path returns early; a flag left set would make
            // later answers change the record without being written.
            initializing_ = false;
            ReportError(getConsentError_);
            return;
        }
        SetLinks();
        // A managed record locks all six choices and the "yes to all" button, and the warning
        // explains why. The answers are still shown below.
        managed_ = consent->Managed;
        for (auto question : {Question::Marketing, Question::Product, Question::Support})
            for (bool yes : {true, false}) Choice(question, yes)->IsEnabled(!managed_);
        if (managed_) {
            Part<Xaml::TextBlock>("ManagedWarningText")->Visibility(Xaml::Visibility::Visible);
            Part<Xaml::Button>("yesToAllBtn")->IsEnabled(false);
            Part<Xaml::Button>("yesToAllBtn")->Opacity(0.5);
        }
        // A private copy that later answers edit. Each write sends this whole copy, so questions
        // the user did not touch keep the values read here.
        permissions_ = consent->ProcessingPermissions;
        if (permissions_) {
            auto show = [&](Question q, ProcessingPermissionValue v) {
                // A value that is neither Accepted nor Rejected unchecks both buttons, so the
                // question appears unanswered.
                Choice(q, true)->IsChecked(v == ProcessingPermissionValue::Accepted);
                Choice(q, false)->IsChecked(v == ProcessingPermissionValue::Rejected);
            };
            show(Question::Marketing, permissions_->Marketing);
            show(Question::Product, permissions_->ProductEnhancement);
            show(Question::Support, permissions_->Support);
        }
        initializing_ = false;
    } catch (const std::exception& e) {
        LogError("Error in initializeRadioButtons - ", e);
        initializing_ = false;
    }
}

void SettingsView::SetLinks() {
    // Only an absolute http or https address becomes a link the user can open.
    auto target = [](const std::string& text) {
        ::Velmo::Platform::WinRT::Uri uri(text);
        // Checked on the parsed scheme rather than on the start of the text. A file address, for
        // example, parses but is refused here.
        if (uri.SchemeName() != "http" && uri.SchemeName() != "https")
            throw ::Velmo::Platform::WinRT::UriFormatError("A document link must be an http or https address.");
        return uri.AbsoluteUri();
    };
    // One try covers both links: an unusable privacy address is logged and the telemetry link is
    // not set either. The rest of the view goes on loading.
    try {
        // An absent or empty address is not an error; the button just gets no target.
        if (auto privacy = manager_->GetQXPrivacyURL(); privacy && !privacy->empty())
            Part<Xaml::HyperlinkButton>("PrivacyURL")->NavigateUri(target(*privacy));
        if (auto telemetry = manager_->GetSystemInfoURL(); telemetry && !telemetry->empty())
            Part<Xaml::HyperlinkButton>("SystemInfoURL")->NavigateUri(target(*telemetry));
    } catch (const std::exception& e) {
        LogError("Error retrieving document URLs from QX consent manager - ", e);
    }
}

void SettingsView::SetQuestionPanels() {
    bool support = themeManager_->GetShowSupportQuestion();
    bool product = themeManager_->GetShowProductQuestion();
    bool marketing = themeManager_->GetShowMarketingQuestion();
    auto answered = [&](Question q) { return IsChecked(Choice(q, true)) || IsChecked(Choice(q, false)); };
    // With managed consent the user cannot answer anything, so Done is available from the start.
    bool done = managed_;
    // Hiding all three would leave an empty view, so that combination shows all of them.
    if (!support && !product && !marketing) {
        support = product = marketing = true;
    }
    for (auto [question, panel, visible] : {std::tuple{Question::Marketing, "MarketingPanel", marketing},
                                            {Question::Product, "ProductPanel", product},
                                            {Question::Support, "SupportPanel", support}}) {
        Require(Part<Xaml::StackPanel>(panel), panel)
            .Visibility(visible ? Xaml::Visibility::Visible : Xaml::Visibility::Collapsed);
        // One answered question is enough, but only a visible one counts. If only Marketing is
        // shown and the record already answers Support alone, Done stays disabled at half opacity.
        done = done || (visible && answered(question));
    }
    auto doneButton = Part<Xaml::Button>("done_button");
    doneButton->IsEnabled(done);
    doneButton->Opacity(done ? 1.0 : 0.5);
}

void SettingsView::EnableDone() {
    auto done = Part<Xaml::Button>("done_button");
    done->IsEnabled(true);
    done->Opacity(1.0);
}

// The caller must have checked that permissions_ is filled, since it is dereferenced here. The
// call runs to its end before the handler goes on, which is why a wait cursor can be asked for.
bool SettingsView::Write(bool withWaitCursor) {
    auto& window = CoreWindow::Current();
    auto previous = window.PointerCursor();
    if (withWaitCursor) window.PointerCursor(CoreCursor{CoreCursorType::Wait, 0});
    bool ok = manager_->SetConsent(*permissions_);
    // Reached on failure too, because SetConsent catches standard exceptions and returns false.
    // The cursor that was there before comes back, not a fixed arrow.
    if (withWaitCursor) window.PointerCursor(previous);
    return ok;
}

void SettingsView::OnChoice(Question question, bool yes) {
    if (managed_) return;
    // Done is enabled before anything is stored, so the user can close the dialog even when the
    // choice cannot be saved.
    EnableDone();
    // Without permissions from the record there is nothing to edit or send, so the choice is
    // reported as a failed write.
    if (!permissions_) return ReportError(setConsentError_);
    auto value = yes ? ProcessingPermissionValue::Accepted : ProcessingPermissionValue::Rejected;
    switch (question) {
        case Question::Marketing:
            permissions_->Marketing = value;
            break;
        case Question::Product:
            permissions_->ProductEnhancement = value;
            break;
        case Question::Support:
            permissions_->Support = value;
            break;
    }
    // While the view is being filled, the copy is updated but nothing is sent back.
    if (initializing_) return;
    // Only the marketing question shows the wait cursor. A failed write is not reported again
    // while an error dialog is still open.
    if (!Write(question == Question::Marketing) && !errorDialogOpen_) ReportError(setConsentError_);
}

void SettingsView::OnYesToAll() {
    try {
        if (managed_) return;
        // Includes questions whose panels are hidden, and the record below is set to match, so
        // "yes to all" accepts all three whatever the theme shows.
        for (auto question : {Question::Marketing, Question::Product, Question::Support})
            Choice(question, true)->IsChecked(true);
        EnableDone();
        if (!permissions_) return ReportError(setConsentError_);
        permissions_->Marketing = permissions_->ProductEnhancement = permissions_->Support =
            ProcessingPermissionValue::Accepted;
        // All three values are in place by now, so a single write covers them instead of one for
        // each question.
        if (initializing_) return;
        if (!Write(false) && !errorDialogOpen_) ReportError(setConsentError_);
    } catch (const std::exception& e) {
        LogError("Error in OnYesToAllClick - ", e);
    }
}

// Takes one of three routes: a standalone view opens its own dialog for the first error, a hosted
// view without listeners stores the message, and anything else raises ErrorEvent at once.
void SettingsView::ReportError(const std::string& message) {
    if (standalone_ && !errorDialog_) {
        // Set before the dialog is shown, so that a write failing meanwhile does not raise a
        // second report. It is cleared once the dialog has closed and the event was raised.
        errorDialogOpen_ = true;
        errorDialog_ = ErrorDialog::Create(message, param_);
        std::weak_ptr<SettingsView> weak = SharedAs<SettingsView>();
        // The event follows once the user has closed the error dialog.
        errorDialog_->ShowAsync()->Completed([weak, message](auto&) {
            if (auto self = weak.lock()) {
                self->ErrorEvent.Raise(message);
                self->errorDialogOpen_ = false;
            }
        });
        return;
    }
    // This happens while the view is still being created, because ConsentDialog subscribes only
    // after Create returns. There is one slot, so a later message replaces an earlier one.
    if (!standalone_ && ErrorEvent.Count() == 0) {
        pendingError_ = message;  // nobody listens yet: the hosting dialog takes it when shown
        return;
    }
    ErrorEvent.Raise(message);
    errorDialogOpen_ = false;
}

// --- ConsentDialog -------------------------------------------------------------------------------------

std::shared_ptr<ConsentDialog> ConsentDialog::Create(std::string appName, std::string appVersion, std::string param) {
    auto dialog = std::shared_ptr<ConsentDialog>(new ConsentDialog());
    dialog->Build(appName, appVersion, std::move(param));
    return dialog;
}

void ConsentDialog::Build(const std::string& appName, const std::string& appVersion, std::string param) {
    // A failure at any step is logged and the dialog is still returned. settings_ may then be
    // null, which Show allows for.
    try {
        param_ = std::move(param);
        Load(*this, LayoutUri);
        Style(StyleOf(*this, "ContentDialogStyle"));
        // Has to run before the settings view is created, since that view reads its texts and its
        // text direction while it is being built.
        Util::CheckForLocaleOverride();
        // The false marks the view as hosted: it shows the header and Done button and leaves error
        // dialogs to this class.
        settings_ = SettingsView::Create(false, appName, appVersion, param_);
        std::weak_ptr<ConsentDialog> weak = SharedAs<ConsentDialog>();
        // The dialog owns the settings view, so its handlers hold only weak pointers back to the
        // dialog and form no ownership cycle.
        settings_->DoneButtonClicked.Add([weak] {
            if (auto self = weak.lock()) self->Hide();
        });
        settings_->ErrorEvent.Add([weak](const std::string& message) {
            if (auto self = weak.lock()) self->OnErrorEvent(message);
        });
        Require(std::dynamic_pointer_cast<Xaml::Grid>(FindName("settingsGrid")), "settingsGrid").AppendChild(settings_);
        auto width = Xaml::WindowBounds::Current().Width;
        // The upper limit is set together with the width, so the dialog can span the whole window.
        MaxWidth(width);
        Width(width);
    } catch (const std::exception& e) {
        LogError("Error in ConsentDialog constructor - ", e);
    }
}

ShowOperation ConsentDialog::Show() {
    // Shown first, then any error stored during building is handled, because OnErrorEvent hides
    // this dialog and opens the error dialog in its place. The caller gets the operation of this
    // dialog in both cases.
    auto operation = ShowAsync();
    if (settings_)
        if (auto pending = settings_->TakePendingError()) OnErrorEvent(*pending);
    return operation;
}

void ConsentDialog::OnErrorEvent(const std::string& errorMsg) {
    try {
        Hide();
        // The consent dialog is hidden for every error, but an error dialog is opened only if none
        // was created before.
        if (errorDialog_) return;
        errorDialog_ = ErrorDialog::Create(errorMsg, param_);
        errorDialog_->ShowAsync();  // its result reaches nobody
    } catch (const std::exception& e) {
        LogError("Error in OnErrorEvent - ", e);
    }
}

}  // namespace QXPrivacyConsentUI
