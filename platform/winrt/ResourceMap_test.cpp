/*
 * Exercises text lookup against small resource files written into a test package, then the
 * high-contrast settings. The fixture points the package folder at its own files and fixes the
 * preferred language. Because the context and its file cache are shared by the whole process, a
 * test must reset them after changing a language or file to see the change. The tests rely on that
 * both ways, checking old answers before a reset and new ones after.
 */
#include "platform/winrt/ResourceMap.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/winrt/AccessibilitySettings.h"
#include "platform/winrt/Globalization.h"
#include "platform/winrt/PackageTestScope.h"
#include "platform/winrt/testhelper/TestEnvironment.h"

namespace Velmo::Platform::WinRT {
namespace {

class ResourceMapTest : public ::testing::Test {
protected:
    ResourceMapTest() {
        GlobalizationPreferences::SetLanguagesForTesting(std::vector<std::string>{"en-US"});
        Write("en-US", R"(<data name="A.Text"><value>a</value></data><data name="B"><value>b</value></data>)");
        Write("ar", R"(<data name="A.Text"><value>alif</value></data>)");
        // Drops qualifiers and files cached by earlier tests in the process, which would otherwise
        // answer instead of the ones just set up.
        Context().Reset();
    }
    ~ResourceMapTest() override {
        // Removes the fixed preference before resetting, so later tests do not inherit this
        // fixture's language.
        GlobalizationPreferences::SetLanguagesForTesting(std::nullopt);
        Context().Reset();
    }
    static ResourceContext& Context() { return ResourceContext::GetForViewIndependentUse(); }
    void Write(const std::string& language, const std::string& data) {
        auto folder = package_.PackageFolder() / "Comp" / "Strings" / language;
        std::filesystem::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a lookup opens it. An existing file is replaced.
        std::ofstream(folder / "Res.resw") << "<?xml version=\"1.0\"?><root>" << data << "</root>";
    }

    // Declared before dir_, whose initializer asks it for the folder; the reverse destruction
    // order also ends the variable before the package.
    Testing::PackageTestScope package_;
    Velmo::Testing::EnvVar dir_{"VELMO_PACKAGE_DIR", package_.PackageFolder().string()};
    ResourceMap map_{"Comp/Res"};
};

TEST_F(ResourceMapTest, LanguageQualifiersAndFallbacks) {
    EXPECT_EQ(Context().QualifierValues(),
              (std::map<std::string, std::string>{{"Language", "en-US"}, {"LayoutDirection", "LTR"}}));
    EXPECT_EQ(map_.GetString("A/Text"), "a");
    EXPECT_EQ(map_.GetString("A.Text"), "a");

    // The override wins over the preferences once the context is reset; another region of a language
    // reads that language's file, and a key it lacks comes from en-US.
    ApplicationLanguages::PrimaryLanguageOverride("ar-EG");
    // The qualifiers were read by the first check, so the new override is not visible yet.
    EXPECT_EQ(Context().QualifierValues().at("Language"), "en-US");
    Context().Reset();
    EXPECT_EQ(Context().QualifierValues(),
              (std::map<std::string, std::string>{{"Language", "ar-EG"}, {"LayoutDirection", "RTL"}}));
    // No folder is named ar-EG, but "ar" shares its primary language and is tried before en-US.
    // That file lacks B, so the next lookup falls through to "b".
    EXPECT_EQ(map_.GetString("A/Text"), "alif");
    EXPECT_EQ(map_.GetString("B"), "b");

    // These languages have no folders here; only the direction derived from the tag is checked,
    // with and without a region.
    for (const char* tag : {"he-IL", "fa", "ur-PK"}) {
        ApplicationLanguages::PrimaryLanguageOverride(tag);
        Context().Reset();
        EXPECT_EQ(Context().QualifierValues().at("LayoutDirection"), "RTL") << tag;
    }
    // An empty override counts as none, and with no preferred languages either, the built-in en-US
    // is left.
    ApplicationLanguages::PrimaryLanguageOverride("");
    GlobalizationPreferences::SetLanguagesForTesting(std::vector<std::string>{});
    Context().Reset();
    EXPECT_EQ(Context().QualifierValues().at("Language"), "en-US");

    // A preferred language is only ever matched against the folders that are there.
    Write("x", R"(<data name="A.Text"><value>outside</value></data>)");
    // Joined to the Strings folder as a path, this text would lead to folder x and return
    // "outside". Compared as a name it matches no folder, so en-US answers with "a".
    GlobalizationPreferences::SetLanguagesForTesting(std::vector<std::string>{"../Strings/x"});
    Context().Reset();
    EXPECT_EQ(map_.GetString("A/Text"), "a");
}

TEST_F(ResourceMapTest, MissingKeysMapsAndBrokenFilesThrow) {
    EXPECT_THROW(map_.GetString("C"), ResourceNotFoundError);
    // The name is well formed but its component has no folder, so the search finds nothing; the
    // name without a slash below is refused before any search.
    EXPECT_THROW(ResourceMap("Other/Res").GetString("A/Text"), ResourceNotFoundError);
    EXPECT_THROW(ResourceMap("NoSlash").GetString("A/Text"), ResourceNotFoundError);
    // The unfinished tag makes the whole file malformed XML, since Write still adds the closing
    // root.
    Write("en-US", "<data name=");
    EXPECT_EQ(map_.GetString("A/Text"), "a");  // read before: kept until a reset
    Context().Reset();
    EXPECT_THROW(map_.GetString("A/Text"), std::runtime_error);
}

TEST(AccessibilitySettings, SchemeFromTheEnvironmentAndSwitches) {
    Velmo::Testing::EnvVar env("VELMO_HIGH_CONTRAST", "High Contrast White");
    AccessibilitySettings::ResetForTesting();
    AccessibilitySettings settings;
    EXPECT_TRUE(settings.HighContrast());
    EXPECT_EQ(settings.HighContrastScheme(), "High Contrast White");
    int changes = 0;
    auto token = settings.HighContrastChanged().Add([&] { ++changes; });
    AccessibilitySettings::SetHighContrast("High Contrast White");  // unchanged: no event
    AccessibilitySettings::SetHighContrast(std::nullopt);
    EXPECT_FALSE(settings.HighContrast());
    EXPECT_EQ(settings.HighContrastScheme(), "");
    AccessibilitySettings::SetHighContrast("High Contrast #1");
    // A newly made object reports the scheme set through the static call, so the state is not held
    // per object.
    EXPECT_EQ(AccessibilitySettings().HighContrastScheme(), "High Contrast #1");
    // Counts the switch to none and the switch to "High Contrast #1"; setting the scheme already
    // in force adds nothing.
    EXPECT_EQ(changes, 2);
    // The handler refers to the local counter, so it is removed before the counter goes out of
    // scope.
    settings.HighContrastChanged().Remove(token);
    AccessibilitySettings::ResetForTesting();
}

}  // namespace
}  // namespace Velmo::Platform::WinRT
