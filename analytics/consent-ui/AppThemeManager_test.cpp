/*
 * Checks the theme parameters from the JSON text through to the colours, texts, flags and view
 * models built on them, along with the colour, resource and language helpers they rely on. The
 * fixture gives each test a fresh package folder, English as the preferred language, high contrast
 * off and a trace of logged errors. Tests compare whole colour lists, so a change to one colour
 * that leaks into another shows up. Most also check the log, because failures are meant to be
 * reported there while the caller still gets a default.
 */
#include "analytics/consent-ui/AppThemeManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/consent-ui/ConsentUiTestSupport.h"
#include "analytics/consent-ui/Util.h"
#include "analytics/consent-ui/ViewModels.h"
#include "platform/winrt/AccessibilitySettings.h"
#include "platform/winrt/Globalization.h"

namespace QXPrivacyConsentUI {
namespace {

using Common::AppThemeManager;
using Common::Util;
using ::testing::ElementsAre;
using ::testing::StartsWith;
namespace WinRT = ::Velmo::Platform::WinRT;

class ConsentTheme : public Testing::ConsentUiFixture {};

// Renders a brush as "#AARRGGBB", so opaque black reads "#FF000000" and failures print readable
// colours.
std::string Hex(const Common::BrushPtr& b) { return b->Color().ToString(); }

// The nine colours in the getters' table order.
std::vector<std::string> Colours(const AppThemeManager& m) {
    // The positions matter: Light, Dark and the edited copies in the tests are matched to this
    // list by index.
    return {Hex(m.GetDialogBackgroundColor()),
            Hex(m.GetDialogBorderbrushColor()),
            Hex(m.GetTextColor()),
            Hex(m.GetRadiobuttonCircleBackgroundColor()),
            Hex(m.GetRadioButtonCircleFillColor()),
            Hex(m.GetHyperlinkColor()),
            Hex(m.GetManagedWarningTextColor()),
            Hex(m.GetButtonBackgroundColor()),
            Hex(m.GetButtonTextColor())};
}

// Kept as literal texts rather than taken from the manager's table, so an accidental change to a
// default fails here.
const std::vector<std::string> Light{"#FFFFFFFF", "#FFFFFFFF", "#FF000000", "#FFFFFFFF", "#FF0096D6",
                                     "#FF0096D6", "#FFFF0000", "#FF0096D6", "#FFFFFFFF"};
// Differs from Light in five places: both dialog colours, the text, the hyperlink and the managed
// warning. The circle and button colours are the same in both themes.
const std::vector<std::string> Dark{"#FF313131", "#FF313131", "#FFFFFFFF", "#FFFFFFFF", "#FF0096D6",
                                    "#FF00B2FF", "#FFD14152", "#FF0096D6", "#FFFFFFFF"};

TEST_F(ConsentTheme, DefaultsAndOverrides) {
    EXPECT_EQ(Colours(AppThemeManager("")), Light);
    // Upper case shows that the theme's name is matched without regard to case.
    EXPECT_EQ(Colours(AppThemeManager(R"({"Theme":"DARK"})")), Dark);
    // The unknown member holds an array, which shows that members nobody asks for are not
    // type-checked.
    EXPECT_EQ(Colours(AppThemeManager(R"({"Theme":"Light","Other":[1]})")), Light);

    auto dark = Dark;
    // Index 2 is the text colour. The other eight entries must stay at their dark defaults.
    dark[2] = "#FF123456";
    EXPECT_EQ(Colours(AppThemeManager(R"({"Theme":"Dark","UIElements":{"TextColor":"#123456"}})")), dark);

    // Every member name reaches its own getter, and an empty override keeps the default.
    AppThemeManager all(R"({"UIElements":{"DialogBackgroundColor":"010101","DialogBorderbrushColor":"020202",
        "TextColor":"030303","RadiobuttonCircleBackgroundColor":"040404","RadioButtonCircleFillColor":"050505",
        "HyperlinkColor":"060606","ManagedWarningTextColor":"070707","ButtonBackgroundColor":"080808",
        "ButtonTextColor":""}})");
    // Each override has its own digits, so two swapped members would show up as swapped entries.
    // The last one is an empty text and therefore keeps the light default, white.
    EXPECT_EQ(Colours(all), (std::vector<std::string>{"#FF010101", "#FF020202", "#FF030303", "#FF040404", "#FF050505",
                                                      "#FF060606", "#FF070707", "#FF080808", "#FFFFFFFF"}));
    EXPECT_TRUE(Logged().empty());
}

TEST_F(ConsentTheme, AnUnreadableColourFallsBackForThatColourOnly) {
    // Both overrides parse as JSON texts, so the theme itself is kept, and they fail only when a
    // getter converts them. One has five digits, the other a letter that is not a hex digit.
    AppThemeManager m(R"({"Theme":"dark","UIElements":{"TextColor":"12345","HyperlinkColor":"#12345G"}})");
    EXPECT_EQ(Colours(m), Dark);
    EXPECT_EQ(Hex(AppThemeManager(R"({"UIElements":{"TextColor":"12345"}})").GetTextColor()), "#FF000000");
    auto logged = Logged();
    // Colours(m) logs two failures in getter order, text before hyperlink, and the separate
    // GetTextColor call adds the third. Nothing is cached, so every call to a getter with a bad
    // override logs again.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_THAT(logged[0], StartsWith("Error in GetTextColor() - std.invalid_argument: "));
    EXPECT_THAT(logged[1], StartsWith("Error in GetHyperlinkColor() - std.invalid_argument: "));
    EXPECT_THAT(logged[2], StartsWith("Error in GetTextColor() - std.invalid_argument: "));
}

TEST_F(ConsentTheme, UnreadableParametersGiveEveryDefaultAndAreLogged) {
    // The cases cover text that is no JSON, a root that is no object, and wrong types for a text,
    // the nested object, a flag and a nested colour. One wrong member is enough to discard the
    // whole theme.
    for (const char* param : {"not json", "[1,2]", R"({"Theme":5})", R"({"UIElements":"red"})",
                              R"({"ShowSupportQuestion":"maybe"})", R"({"UIElements":{"TextColor":1}})"}) {
        // Drops the entries of the previous case, so that the count below belongs to this
        // parameter alone.
        trace_.Clear();
        AppThemeManager m(param);
        EXPECT_FALSE(m.Theme()) << param;
        EXPECT_EQ(Colours(m), Light) << param;
        EXPECT_TRUE(m.GetShowSupportQuestion() && m.GetShowProductQuestion() && m.GetShowMarketingQuestion());
        auto logged = Logged();
        // Exactly one entry: parsing fails once in the constructor, and the getters then use
        // defaults without logging.
        ASSERT_EQ(logged.size(), 1u) << param;
        EXPECT_THAT(logged[0], StartsWith("Error in SerializeJsonParamToAppTheme() - ")) << param;
    }
}

TEST_F(ConsentTheme, ColourTexts) {
    using C = ::Velmo::Platform::Xaml::Color;
    // Number signs are dropped wherever they stand, so "##AB#CDEF" reads as ABCDEF, and letter
    // case does not matter.
    for (const char* text : {"ABCDEF", "#ABCDEF", "##AB#CDEF", "abcdef"})
        EXPECT_EQ(Util::ConvertColorFromHexString(text), C::FromArgb(255, 0xAB, 0xCD, 0xEF)) << text;
    // Eight digits are not read as alpha plus colour. The first six, 80FF00, become red, green and
    // blue, the last two are ignored and alpha stays 255.
    EXPECT_EQ(Util::ConvertColorFromHexString("#80FF0000"), C::FromArgb(255, 0x80, 0xFF, 0x00));
    // "#####" has nothing left once its signs are dropped, and "12 456" has six characters but one
    // of them is a space.
    for (const char* bad : {"", "#####", "12345", "12 456", "GG0000"})
        EXPECT_THROW(Util::ConvertColorFromHexString(bad), std::invalid_argument) << bad;
}

TEST_F(ConsentTheme, QuestionFlagsAsJsonOrText) {
    struct Case {
        const char* param;
        bool support, product, marketing;
    };
    // Each case lists the expected support, product and marketing flags in that order. They cover
    // real booleans, texts in two letter cases, null and an empty parameter, and a flag that is
    // not named stays true.
    for (const Case& c : {Case{"", true, true, true}, Case{R"({"ShowSupportQuestion":false})", false, true, true},
                          Case{R"({"ShowSupportQuestion":"false"})", false, true, true},
                          Case{R"({"ShowProductQuestion":"FALSE","ShowMarketingQuestion":false})", true, false, false},
                          Case{R"({"ShowSupportQuestion":"true","ShowMarketingQuestion":null})", true, true, true}}) {
        AppThemeManager m(c.param);
        EXPECT_EQ(m.GetShowSupportQuestion(), c.support) << c.param;
        EXPECT_EQ(m.GetShowProductQuestion(), c.product) << c.param;
        EXPECT_EQ(m.GetShowMarketingQuestion(), c.marketing) << c.param;
    }
    EXPECT_TRUE(Logged().empty());
}

TEST_F(ConsentTheme, TextsComeFromTheResourcesUnlessReplaced) {
    // An empty replacement counts as none, so the resource text is used just as if the member were
    // absent.
    AppThemeManager plain(R"({"PreferenceText":""})");
    EXPECT_EQ(plain.GetPreferenceText(), Util::GetResource("ChoosePreference/Text"));
    EXPECT_THAT(plain.GetPreferenceText(), StartsWith("Choose how QX"));
    EXPECT_EQ(plain.GetDoneButtonText(), "Done");
    AppThemeManager replaced(R"({"PreferenceText":"Pick.","DoneButtonText":"OK"})");
    EXPECT_EQ(replaced.GetPreferenceText(), "Pick.");
    EXPECT_EQ(replaced.GetDoneButtonText(), "OK");
    EXPECT_TRUE(Logged().empty());

    // A missing key gives an empty text and one log entry instead of an exception, so a view can
    // still be built without it.
    EXPECT_EQ(Util::GetResource("NoSuch/Text"), "");
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_THAT(Logged()[0], StartsWith("Error in GetResource() - "));
}

TEST_F(ConsentTheme, EveryKeyHasATextInBothLanguages) {
    const char* keys[] = {"ChoosePreference/Text",
                          "DialogTitle/Text",
                          "ContactDetailsConsent/Text",
                          "SystemInformationConsent/Text",
                          "WarrantyConsent/Text",
                          "ConsentAccepted/Content",
                          "ConsentRejected/Content",
                          "YesToAllButton/Content",
                          "DoneButton/Content",
                          "ManagedCaseWarning/Text",
                          "PrivacyStatement/Text",
                          "SystemInfoHyperlinkText",
                          "WarrantyHyperlinkText",
                          "LearnMore/Text",
                          "ErrorGetConsent/Text",
                          "ErrorSetConsent/Text",
                          "ErrorNoInternet/Text",
                          "ErrorTryAgainLater/Text",
                          "ErrorDialogConfirmationButton/Content"};
    std::map<std::string, std::string> english;
    // The English texts are collected before the language is switched, since the same lookup gives
    // Arabic afterwards.
    for (const char* key : keys) english[key] = Util::GetResource(key);
    WinRT::ApplicationLanguages::PrimaryLanguageOverride("ar-SA");
    // Resets the shared context after the override, so that the lookups below resolve in Arabic.
    WinRT::ResourceContext::GetForViewIndependentUse().Reset();
    for (const char* key : keys) {
        EXPECT_FALSE(english[key].empty()) << key;
        auto arabic = Util::GetResource(key);
        EXPECT_FALSE(arabic.empty()) << key;
        // A text that equals the English one would mean that the Arabic resources lack the key and
        // the lookup fell back.
        EXPECT_NE(arabic, english[key]) << key;
    }
    EXPECT_TRUE(Logged().empty());
}

TEST_F(ConsentTheme, LocaleOverrideFromPropertiesFile) {
    // German comes first although it has no texts here, which separates the chosen language from
    // the language the texts are found in.
    WinRT::GlobalizationPreferences::SetLanguagesForTesting(std::vector<std::string>{"de-DE", "en-US"});
    Util::CheckForLocaleOverride();  // no file: the preferred language
    EXPECT_EQ(WinRT::ApplicationLanguages::PrimaryLanguageOverride(), "de-DE");
    EXPECT_FALSE(Util::IsAppLanguageRightToLeft());
    EXPECT_EQ(Util::GetResource("DoneButton/Content"), "Done");  // no German texts: English

    WriteLocalFile("properties.json", R"({"FORCE_LANGUAGE":"ar-SA"})");
    Util::CheckForLocaleOverride();
    EXPECT_EQ(WinRT::ApplicationLanguages::PrimaryLanguageOverride(), "ar-SA");
    EXPECT_TRUE(Util::IsAppLanguageRightToLeft());
    EXPECT_EQ(Util::GetResource("DoneButton/Content"), "تم");

    // This content is not JSON. It counts as no override, so the preferred language returns and
    // nothing is logged.
    WriteLocalFile("properties.json", "FORCE_LANGUAGE=ar-SA");
    Util::CheckForLocaleOverride();
    EXPECT_EQ(WinRT::ApplicationLanguages::PrimaryLanguageOverride(), "de-DE");
    EXPECT_FALSE(Util::IsAppLanguageRightToLeft());
    EXPECT_TRUE(Logged().empty());

    // A language the platform refuses: logged, and the override stays as it was.
    WriteLocalFile("properties.json", R"({"FORCE_LANGUAGE":"not a tag!"})");
    // Here the file is readable and only the language is refused, so the failure is logged and the
    // earlier "de-DE" stays in place.
    Util::CheckForLocaleOverride();
    EXPECT_EQ(WinRT::ApplicationLanguages::PrimaryLanguageOverride(), "de-DE");
    EXPECT_THAT(Logged(), ElementsAre(StartsWith("Error in CheckForLocaleOverride() - std.invalid_argument: ")));
}

TEST_F(ConsentTheme, ViewModelsAnnounceChangesByName) {
    AppThemeManager m(R"({"Theme":"Dark"})");
    auto vm = std::make_shared<SettingsViewModel>(m.GetTextColor(), m.GetRadiobuttonCircleBackgroundColor(),
                                                  m.GetRadioButtonCircleFillColor());
    EXPECT_EQ(Hex(vm->TextForegroundBrush()), "#FFFFFFFF");
    std::vector<std::string> changed;
    vm->PropertyChanged([&](auto&, const std::string& name) { changed.push_back(name); });
    auto brush = AppThemeManager("").GetTextColor();
    vm->TextForegroundBrush(brush);
    // Setting the identical pointer again must not announce anything, so three assignments give
    // only two names in the list.
    vm->TextForegroundBrush(brush);  // the same brush: no change
    vm->CheckedFillColor(brush);
    EXPECT_THAT(changed, ElementsAre("TextForegroundBrush", "CheckedFillColor"));
    EXPECT_EQ(vm->GetBindingValue("TextForegroundBrush"), brush);
    EXPECT_EQ(vm->GetBindingValue("Nothing"), nullptr);

    // One null brush makes the constructor fall back for the others too. The brush passed for the
    // fills is black, yet FillColor gives the default 0096D6.
    SettingsViewModel broken(nullptr, brush, brush);
    EXPECT_EQ(Hex(broken.TextForegroundBrush()), "#FF000000");
    EXPECT_EQ(Hex(broken.FillColor()), "#FF0096D6");
    EXPECT_THAT(Logged(), ElementsAre(StartsWith("Error in SettingsViewModel() - ")));
}

TEST_F(ConsentTheme, ErrorDialogColoursFollowHighContrast) {
    AppThemeManager m(R"({"Theme":"Dark"})");
    ErrorDialogViewModel normal(m.GetDialogBackgroundColor(), m.GetDialogBorderbrushColor());
    EXPECT_EQ(Hex(normal.ErrorDialogBackground()), "#FF313131");
    EXPECT_EQ(Hex(normal.ErrorDialogBorderBrush()), "#FF313131");
    // Null brushes give a white background and one log entry instead of an exception.
    ErrorDialogViewModel broken(nullptr, nullptr);
    EXPECT_EQ(Hex(broken.ErrorDialogBackground()), "#FFFFFFFF");
    EXPECT_THAT(Logged(), ElementsAre(StartsWith("Error in ErrorDialogViewModel() - ")));

    // Must come before the view model is made. The theme's dark brushes are passed in again, but
    // the contrast scheme's black background and white border win.
    WinRT::AccessibilitySettings::SetHighContrast("High Contrast Black");
    ErrorDialogViewModel contrast(m.GetDialogBackgroundColor(), m.GetDialogBorderbrushColor());
    EXPECT_EQ(Hex(contrast.ErrorDialogBackground()), "#FF000000");
    EXPECT_EQ(Hex(contrast.ErrorDialogBorderBrush()), "#FFFFFFFF");
}

}  // namespace
}  // namespace QXPrivacyConsentUI
