#pragma once
// The consent UI's theme parameters: one JSON object that picks light or dark colours, overrides any of nine
// colours, replaces two texts and hides any of the three consent questions. Members are matched exactly;
// absent ones (or JSON null) keep their defaults; other members are ignored.
#include <optional>
#include <string>
#include <string_view>

namespace QXPrivacyConsentUI {

// Colour overrides, each a colour text (see Util::ConvertColorFromHexString).
struct UIElements {
    std::optional<std::string> DialogBackgroundColor;
    std::optional<std::string> DialogBorderbrushColor;
    std::optional<std::string> TextColor;
    std::optional<std::string> RadiobuttonCircleBackgroundColor;
    std::optional<std::string> RadioButtonCircleFillColor;
    std::optional<std::string> HyperlinkColor;
    std::optional<std::string> ManagedWarningTextColor;
    std::optional<std::string> ButtonBackgroundColor;
    std::optional<std::string> ButtonTextColor;
};

struct AppTheme {
    std::optional<std::string> Theme;
    std::optional<QXPrivacyConsentUI::UIElements> UIElements;
    std::optional<std::string> PreferenceText;
    std::optional<std::string> DoneButtonText;
    // JSON true/false or the texts "true"/"false" (any letter case).
    std::optional<bool> ShowSupportQuestion;
    std::optional<bool> ShowProductQuestion;
    std::optional<bool> ShowMarketingQuestion;

    // Reads the JSON text; throws when it is not a JSON object or a member has the wrong type.
    static AppTheme FromJson(std::string_view text);
};

}  // namespace QXPrivacyConsentUI
