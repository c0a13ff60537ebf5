/*
 * Holds the brushes that the settings view and the error dialog bind to. Each constructor ends
 * with a complete set of brushes, either the given ones or fixed fallbacks, and logs the failure
 * that led to a fallback. Afterwards a setter stores the brush and announces the property's name,
 * and GetBindingValue turns that same name back into the current brush. The names in the setters
 * and in GetBindingValue must therefore stay identical.
 */
#include "analytics/consent-ui/ViewModels.h"

#include <stdexcept>

#include "analytics/consent-ui/Logger.h"
#include "platform/core/Text.h"
#include "platform/winrt/AccessibilitySettings.h"

namespace QXPrivacyConsentUI {

namespace Xaml = ::Velmo::Platform::Xaml;

namespace {

BrushPtr Solid(Xaml::Color c) { return std::make_shared<Xaml::SolidColorBrush>(c); }

// Returns the caller's own pointer by reference; `name` goes into the exception text, so the log
// tells which brush was missing.
const BrushPtr& Required(const BrushPtr& brush, std::string_view name) {
    if (!brush) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText(name));
    return brush;
}

void LogError(std::string_view prefix, const std::exception& e) {
    QXConsentManager::Logger::Instance().LogError(std::string(prefix) + ::Velmo::Platform::Text::FullTextForm(e));
}

}  // namespace

SettingsViewModel::SettingsViewModel(BrushPtr textBrush, BrushPtr fillBrush, BrushPtr checkedFillBrush) {
    try {
        // A missing brush may be noticed after earlier fields were assigned. With a null
        // `fillBrush`, `text_` is already set, but the handler overwrites all three fields, so
        // given and fallback colours are never mixed.
        text_ = Required(textBrush, "textBrush");
        fill_ = Required(fillBrush, "fillBrush");
        checkedFill_ = Required(checkedFillBrush, "checkedFillBrush");
    } catch (const std::exception& e) {
        LogError("Error in SettingsViewModel() - ", e);
        text_ = Solid(Xaml::Colors::Black);
        fill_ = Solid({255, 0x00, 0x96, 0xD6});
        checkedFill_ = Solid({255, 0x00, 0x96, 0xD6});
    }
}

void SettingsViewModel::Set(BrushPtr& field, BrushPtr brush, const std::string& name) {
    // Compares pointers, not colours: another brush object of the same colour counts as a change,
    // while setting the same object again announces nothing.
    if (field == brush) return;
    field = std::move(brush);
    // Raised after the assignment, so a listener that reads the property back gets the new brush.
    RaisePropertyChanged(name);
}

void SettingsViewModel::TextForegroundBrush(BrushPtr brush) { Set(text_, std::move(brush), "TextForegroundBrush"); }
void SettingsViewModel::FillColor(BrushPtr brush) { Set(fill_, std::move(brush), "FillColor"); }
void SettingsViewModel::CheckedFillColor(BrushPtr brush) { Set(checkedFill_, std::move(brush), "CheckedFillColor"); }

Xaml::ObjectPtr SettingsViewModel::GetBindingValue(std::string_view name) const {
    if (name == "TextForegroundBrush") return text_;
    if (name == "FillColor") return fill_;
    if (name == "CheckedFillColor") return checkedFill_;
    // An unknown name gives null rather than an exception.
    return nullptr;
}

ErrorDialogViewModel::ErrorDialogViewModel(BrushPtr background, BrushPtr border) {
    try {
        // Tested before the arguments, so missing brushes are neither noticed nor logged in high
        // contrast. The query is inside the try block, so a standard exception from it also ends
        // in the white fallback.
        if (::Velmo::Platform::WinRT::AccessibilitySettings().HighContrast()) {
            background_ = Solid(Xaml::Colors::Black);
            border_ = Solid(Xaml::Colors::White);
            return;
        }
        background_ = Required(background, "background");
        border_ = Required(border, "border");
    } catch (const std::exception& e) {
        LogError("Error in ErrorDialogViewModel() - ", e);
        background_ = Solid(Xaml::Colors::White);
        border_ = Solid(Xaml::Colors::White);
    }
}

void ErrorDialogViewModel::Set(BrushPtr& field, BrushPtr brush, const std::string& name) {
    // The same identity test as in SettingsViewModel: only a different brush object is stored and
    // announced.
    if (field == brush) return;
    field = std::move(brush);
    RaisePropertyChanged(name);
}

void ErrorDialogViewModel::ErrorDialogBackground(BrushPtr brush) {
    Set(background_, std::move(brush), "ErrorDialogBackground");
}
void ErrorDialogViewModel::ErrorDialogBorderBrush(BrushPtr brush) {
    Set(border_, std::move(brush), "ErrorDialogBorderBrush");
}

Xaml::ObjectPtr ErrorDialogViewModel::GetBindingValue(std::string_view name) const {
    if (name == "ErrorDialogBackground") return background_;
    if (name == "ErrorDialogBorderBrush") return border_;
    return nullptr;
}

}  // namespace QXPrivacyConsentUI
