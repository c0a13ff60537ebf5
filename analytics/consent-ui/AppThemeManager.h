#pragma once
// Reads the consent UI's theme parameters (AppTheme) and hands out the views' brushes, texts and question
// flags, with their light and dark defaults. Nothing here fails its caller: every failure is logged and
// replaced by the default.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/consent-ui/AppTheme.h"
#include "platform/xaml/Media.h"

namespace QXPrivacyConsentUI::Common {

using BrushPtr = std::shared_ptr<::Velmo::Platform::Xaml::SolidColorBrush>;

class AppThemeManager {
public:
    explicit AppThemeManager(std::string param);
    static std::shared_ptr<AppThemeManager> CreateAppThemeManager(std::string param) {
        return std::make_shared<AppThemeManager>(std::move(param));
    }

    // Reads the parameter text again: none for an empty text; a failure is logged and leaves none.
    void SerializeJsonParamToAppTheme();
    const std::optional<AppTheme>& Theme() const { return theme_; }

    // Each call gives a new brush.
    BrushPtr GetDialogBackgroundColor() const;
    BrushPtr GetDialogBorderbrushColor() const;
    BrushPtr GetTextColor() const;
    BrushPtr GetRadiobuttonCircleBackgroundColor() const;
    BrushPtr GetRadioButtonCircleFillColor() const;
    BrushPtr GetHyperlinkColor() const;
    BrushPtr GetManagedWarningTextColor() const;
    BrushPtr GetButtonBackgroundColor() const;
    BrushPtr GetButtonTextColor() const;

    std::string GetPreferenceText() const;
    std::string GetDoneButtonText() const;

    bool GetShowSupportQuestion() const;
    bool GetShowProductQuestion() const;
    bool GetShowMarketingQuestion() const;

    struct ColourRow;

private:
    BrushPtr Colour(const ColourRow& row) const;
    std::string TextOf(std::string_view key, std::optional<std::string> AppTheme::*member, std::string_view name) const;
    bool Shown(std::optional<bool> AppTheme::*member) const;
    bool IsDark() const;

    std::string param_;
    std::optional<AppTheme> theme_;
};

}  // namespace QXPrivacyConsentUI::Common
