/*
 * Answers the views' questions about colours, texts and visible questions from one parsed theme,
 * falling back to built-in defaults. The constructor parses the parameter text into theme_, and
 * the getters only read that state. Colour getters share one lookup driven by a table row, and the
 * text and flag getters pass a pointer to the AppTheme field they want. An exception during
 * parsing drops the whole theme, while one in a single colour or text affects that one value.
 */
#include "analytics/consent-ui/AppThemeManager.h"

#include "analytics/consent-ui/Logger.h"
#include "analytics/consent-ui/Util.h"
#include "platform/core/Text.h"

namespace QXPrivacyConsentUI::Common {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace Text = ::Velmo::Platform::Text;

// One row holds all that Colour needs for a getter: the override's field, both default colours and
// the name for the log. Adding a colour means adding a field, a row and a one-line getter.
struct AppThemeManager::ColourRow {
    std::optional<std::string> UIElements::*member;
    Xaml::Color light;
    Xaml::Color dark;
    std::string_view getter;  // the name the getter's failures are logged under
};

namespace {

// The first component is alpha, so every default is fully opaque.
constexpr Xaml::Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {255, r, g, b}; }

using Row = AppThemeManager::ColourRow;
const Row DialogBackground{&UIElements::DialogBackgroundColor, Rgb(0xFF, 0xFF, 0xFF), Rgb(0x31, 0x31, 0x31),
                           "GetDialogBackgroundColor"};
const Row DialogBorder{&UIElements::DialogBorderbrushColor, Rgb(0xFF, 0xFF, 0xFF), Rgb(0x31, 0x31, 0x31),
                       "GetDialogBorderbrushColor"};
const Row TextColour{&UIElements::TextColor, Rgb(0, 0, 0), Rgb(0xFF, 0xFF, 0xFF), "GetTextColor"};
const Row CircleBackground{&UIElements::RadiobuttonCircleBackgroundColor, Rgb(0xFF, 0xFF, 0xFF), Rgb(0xFF, 0xFF, 0xFF),
                           "GetRadiobuttonCircleBackgroundColor"};
const Row CircleFill{&UIElements::RadioButtonCircleFillColor, Rgb(0x00, 0x96, 0xD6), Rgb(0x00, 0x96, 0xD6),
                     "GetRadioButtonCircleFillColor"};
const Row Hyperlink{&UIElements::HyperlinkColor, Rgb(0x00, 0x96, 0xD6), Rgb(0x00, 0xB2, 0xFF), "GetHyperlinkColor"};
const Row ManagedWarning{&UIElements::ManagedWarningTextColor, Rgb(0xFF, 0x00, 0x00), Rgb(0xD1, 0x41, 0x52),
                         "GetManagedWarningTextColor"};
const Row ButtonBackground{&UIElements::ButtonBackgroundColor, Rgb(0x00, 0x96, 0xD6), Rgb(0x00, 0x96, 0xD6),
                           "GetButtonBackgroundColor"};
const Row ButtonText{&UIElements::ButtonTextColor, Rgb(0xFF, 0xFF, 0xFF), Rgb(0xFF, 0xFF, 0xFF), "GetButtonTextColor"};

void LogError(std::string_view function, const std::exception& e) {
    QXConsentManager::Logger::Instance().LogError("Error in " + std::string(function) + "() - " +
                                                  Text::FullTextForm(e));
}

}  // namespace

AppThemeManager::AppThemeManager(std::string param) : param_(std::move(param)) { SerializeJsonParamToAppTheme(); }

void AppThemeManager::SerializeJsonParamToAppTheme() {
    // Cleared first, so a failed or empty read cannot leave an earlier theme in force.
    theme_.reset();
    if (param_.empty()) return;
    try {
        theme_ = AppTheme::FromJson(param_);
    } catch (const std::exception& e) {
        LogError("SerializeJsonParamToAppTheme", e);
    }
}

// Only the text "dark", in any letter case, selects the dark column. A missing theme, an absent
// member or any other text means light.
bool AppThemeManager::IsDark() const { return theme_ && theme_->Theme && Text::AsciiLower(*theme_->Theme) == "dark"; }

// Picks the default from the theme first, then lets a non-empty override replace it. With "Dark"
// and a TextColor of "#123456", the row's white is replaced by 123456, while the other colours
// keep their dark defaults.
BrushPtr AppThemeManager::Colour(const ColourRow& row) const {
    Xaml::Color colour = IsDark() ? row.dark : row.light;
    try {
        if (theme_ && theme_->UIElements) {
            const auto& value = (*theme_->UIElements).*row.member;
            // The conversion throws before the assignment happens, so an unreadable override
            // leaves the light or dark default in colour, and the brush below is still made.
            if (value && !value->empty()) colour = Util::ConvertColorFromHexString(*value);
        }
    } catch (const std::exception& e) {
        LogError(row.getter, e);
    }
    return std::make_shared<Xaml::SolidColorBrush>(colour);
}

BrushPtr AppThemeManager::GetDialogBackgroundColor() const { return Colour(DialogBackground); }
BrushPtr AppThemeManager::GetDialogBorderbrushColor() const { return Colour(DialogBorder); }
BrushPtr AppThemeManager::GetTextColor() const { return Colour(TextColour); }
BrushPtr AppThemeManager::GetRadiobuttonCircleBackgroundColor() const { return Colour(CircleBackground); }
BrushPtr AppThemeManager::GetRadioButtonCircleFillColor() const { return Colour(CircleFill); }
BrushPtr AppThemeManager::GetHyperlinkColor() const { return Colour(Hyperlink); }
BrushPtr AppThemeManager::GetManagedWarningTextColor() const { return Colour(ManagedWarning); }
BrushPtr AppThemeManager::GetButtonBackgroundColor() const { return Colour(ButtonBackground); }
BrushPtr AppThemeManager::GetButtonTextColor() const { return Colour(ButtonText); }

// Prefers a non-empty text from the theme and otherwise looks up key in the resources. The lookup
// sits inside the try as well, so an exception from it gives an empty text rather than reaching
// the view. The name argument is used only for the log.
std::string AppThemeManager::TextOf(std::string_view key, std::optional<std::string> AppTheme::*member,
                                    std::string_view name) const {
    try {
        if (theme_) {
            const auto& value = (*theme_).*member;
            if (value && !value->empty()) return *value;
        }
        return Util::GetResource(key);
    } catch (const std::exception& e) {
        LogError(name, e);
        return "";
    }
}

std::string AppThemeManager::GetPreferenceText() const {
    return TextOf("ChoosePreference/Text", &AppTheme::PreferenceText, "GetPreferenceText");
}
std::string AppThemeManager::GetDoneButtonText() const {
    return TextOf("DoneButton/Content", &AppTheme::DoneButtonText, "GetDoneButtonText");
}

// A question is hidden only by an explicit false. No theme, or a theme without the flag, shows it.
bool AppThemeManager::Shown(std::optional<bool> AppTheme::*member) const {
    return theme_ ? ((*theme_).*member).value_or(true) : true;
}

bool AppThemeManager::GetShowSupportQuestion() const { return Shown(&AppTheme::ShowSupportQuestion); }
bool AppThemeManager::GetShowProductQuestion() const { return Shown(&AppTheme::ShowProductQuestion); }
bool AppThemeManager::GetShowMarketingQuestion() const { return Shown(&AppTheme::ShowMarketingQuestion); }

}  // namespace QXPrivacyConsentUI::Common
