#pragma once
// The binding sources of the settings view and the error dialog. Each announces a change of a property by
// its name.
#include <string_view>

#include "analytics/consent-ui/AppThemeManager.h"
#include "platform/xaml/PropertyChanged.h"

namespace QXPrivacyConsentUI {

using Common::BrushPtr;

class SettingsViewModel final : public ::Velmo::Platform::Xaml::INotifyPropertyChanged {
public:
    // A missing brush is logged ("Error in SettingsViewModel() - "); the text is then Black and both radio
    // colours #0096d6.
    SettingsViewModel(BrushPtr textBrush, BrushPtr fillBrush, BrushPtr checkedFillBrush);
    std::string_view TypeName() const override { return "QXPrivacyConsentUI.SettingsViewModel"; }

    const BrushPtr& TextForegroundBrush() const { return text_; }
    void TextForegroundBrush(BrushPtr brush);
    const BrushPtr& FillColor() const { return fill_; }
    void FillColor(BrushPtr brush);
    const BrushPtr& CheckedFillColor() const { return checkedFill_; }
    void CheckedFillColor(BrushPtr brush);

    ::Velmo::Platform::Xaml::ObjectPtr GetBindingValue(std::string_view property) const override;

private:
    void Set(BrushPtr& field, BrushPtr brush, const std::string& name);
    BrushPtr text_, fill_, checkedFill_;
};

class ErrorDialogViewModel final : public ::Velmo::Platform::Xaml::INotifyPropertyChanged {
public:
    // With high contrast on: background Black and border White, whatever is given. A missing brush is logged
    // ("Error in ErrorDialogViewModel() - ") and leaves both White.
    ErrorDialogViewModel(BrushPtr background, BrushPtr border);
    std::string_view TypeName() const override { return "QXPrivacyConsentUI.ErrorDialogViewModel"; }

    const BrushPtr& ErrorDialogBackground() const { return background_; }
    void ErrorDialogBackground(BrushPtr brush);
    const BrushPtr& ErrorDialogBorderBrush() const { return border_; }
    void ErrorDialogBorderBrush(BrushPtr brush);

    ::Velmo::Platform::Xaml::ObjectPtr GetBindingValue(std::string_view property) const override;

private:
    void Set(BrushPtr& field, BrushPtr brush, const std::string& name);
    BrushPtr background_, border_;
};

}  // namespace QXPrivacyConsentUI
