/*
 * Checks the language list, the home region and the stored language override. The first two tests
 * run tables of environment settings, where a null pointer leaves a variable unset and "" sets it
 * to the empty text. The override tests work on a package scope or on no package at all. Test
 * values for the region and the current package are process-wide, so the tests that set them
 * directly also reset them.
 */
#include <gtest/gtest.h>

#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/Globalization.h"
#include "testing/PackageScope.h"

using namespace Velmo::Platform::WinRT;
using Velmo::Testing::EnvVar;

// The rows cover, in order, a duplicate in LANGUAGE, LC_ALL winning over LANG, an empty LANGUAGE
// that falls through to LANG, the C locale, and nothing set.
TEST(GlobalizationPreferences, LanguagesComeFromTheProcessLocale) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lang;
        std::vector<std::string> expected;
    } cases[] = {
        {"fr_CA:en:fr_CA", nullptr, "de_DE.UTF-8", {"fr-CA", "en"}},
        {nullptr, "pt_BR.UTF-8", "de_DE.UTF-8", {"pt-BR"}},
        {"", nullptr, "de_DE.UTF-8", {"de-DE"}},
        {nullptr, nullptr, "C", {"en-US"}},
        {nullptr, nullptr, nullptr, {"en-US"}},
    };
    for (const auto& c : cases) {
        auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
        // LC_MESSAGES is cleared in every case, because a value from the caller's shell would win
        // over LANG.
        EnvVar language("LANGUAGE", opt(c.language)), lcAll("LC_ALL", opt(c.lcAll)),
            lcMessages("LC_MESSAGES", std::nullopt), lang("LANG", opt(c.lang));
        EXPECT_EQ(GlobalizationPreferences::Languages(), c.expected);
    }
}

TEST(GlobalizationPreferences, TheHomeRegionIsTheSettingElseTheCulturesRegion) {
    // "ja" names no region and must take its likely one. "GB" must win over the culture's DE, and
    // the empty setting must fall through to CA.
    struct Case {
        const char* setting;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, "de_DE.UTF-8", "DE"}, {nullptr, "C", "US"},  {nullptr, nullptr, "US"},
        {nullptr, "POSIX", "US"},       {nullptr, "ja", "JP"}, {"GB", "de_DE.UTF-8", "GB"},
        {"", "fr_CA.UTF-8", "CA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
        EnvVar setting("VELMO_HOME_REGION", opt(c.setting)), lcAll("LC_ALL", std::nullopt),
            lcMessages("LC_MESSAGES", std::nullopt), lang("LANG", opt(c.lang));
        EXPECT_EQ(GlobalizationPreferences::HomeGeographicRegion(), c.expected);
    }
    // The test value needs no environment guard, since it is looked up before any variable.
    GlobalizationPreferences::SetHomeGeographicRegionForTesting("KR");
    EXPECT_EQ(GlobalizationPreferences::HomeGeographicRegion(), "KR");
    GlobalizationPreferences::SetHomeGeographicRegionForTesting(std::nullopt);
}

TEST(ApplicationLanguages, TheOverrideHoldsAcrossStartsAndRefusesMalformedTags) {
    Velmo::Testing::PackageScope package;
    EXPECT_EQ(ApplicationLanguages::PrimaryLanguageOverride(), "");
    ApplicationLanguages::PrimaryLanguageOverride("de-DE");
    ApplicationData::ResetForTesting();  // as a new process finds it
    EXPECT_EQ(ApplicationLanguages::PrimaryLanguageOverride(), "de-DE");
    // Each breaks the tag syntax differently: spaces, the POSIX underscore, a lone "x" with no
    // subtag after it, a path, and a newline after an otherwise valid tag.
    for (const char* bad : {"not a tag", "de_DE", "x", "../../etc", "en-US\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ApplicationLanguages::PrimaryLanguageOverride(bad), std::invalid_argument);
    }
    // The refused tags must have left the stored one in place.
    EXPECT_EQ(ApplicationLanguages::PrimaryLanguageOverride(), "de-DE");
    ApplicationLanguages::PrimaryLanguageOverride("zh-Hant-TW");
    EXPECT_EQ(ApplicationLanguages::PrimaryLanguageOverride(), "zh-Hant-TW");
    ApplicationLanguages::PrimaryLanguageOverride("");
    EXPECT_EQ(ApplicationLanguages::PrimaryLanguageOverride(), "");
}

TEST(ApplicationLanguages, NeedsPackageIdentity) {
    Package::SetCurrentForTesting(std::nullopt);
    ApplicationData::ResetForTesting();
    // The tag is well formed, so the exception must come from locating the override's file and not
    // from the tag check.
    EXPECT_THROW(ApplicationLanguages::PrimaryLanguageOverride("de-DE"), NoPackageIdentityError);
    ApplicationData::ResetForTesting();
    Package::ResetForTesting();
}
