/*
 * Checks locale reading and switching through a host that calls the module the way JavaScript
 * does. The fixture tests use the real platform wrapper, with the environment as the source of the
 * user's languages, and look at the stored override after each call. The last test puts a
 * recording fake behind the module instead, because an accepted restart would end the test
 * process. The language list and the override are static platform state, so the fixture sets up
 * and clears its surroundings around each of its tests.
 */
#include <gtest/gtest.h>

#include "framework/localization/LocalizationModule.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/Globalization.h"
#include "testing/HostHarness.h"
#include "testing/PackageScope.h"

using namespace QX::AppFramework::Localization;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::WinRT::ApplicationData;
using ::Velmo::Platform::WinRT::ApplicationLanguages;
using ::Velmo::Platform::WinRT::AppRestartFailureReason;
using ::Velmo::Platform::WinRT::CoreApplication;
using ::Velmo::Platform::WinRT::GlobalizationPreferences;
using ::Velmo::Testing::EnvVar;

namespace {
constexpr const char* OverridePrefix = "LocalizationModule.OverrideLocale error: ";

// The host is declared last, so it is built after the package scope and the environment are in
// place and destroyed before them.
struct LocalizationTest : ::testing::Test {
    // The language list is static and would outlast the test that empties it; clearing it lets
    // later tests read the environment again.
    ~LocalizationTest() override { GlobalizationPreferences::SetLanguagesForTesting(std::nullopt); }
    ::Velmo::Testing::PackageScope package;
    // LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG, so they are unset here.
    // Otherwise the settings of the machine running the tests would decide the locale instead of
    // fr_FR.
    EnvVar language{"LANGUAGE", std::nullopt}, lcAll{"LC_ALL", std::nullopt}, lcMessages{"LC_MESSAGES", std::nullopt},
        lang{"LANG", "fr_FR.UTF-8"};
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};
}  // namespace

TEST_F(LocalizationTest, CurrentLocaleIsTheFirstPreferredLanguage) {
    EXPECT_EQ(*host.Call("LocalizationModule", "getCurrentLocale").result, "fr-FR");
    // LANGUAGE is a colon-separated list that outranks LANG: of "pt_BR:en" the first entry counts,
    // and pt_BR comes back as the tag pt-BR.
    EnvVar list("LANGUAGE", "pt_BR:en");
    EXPECT_EQ(*host.Call("LocalizationModule", "getCurrentLocale").result, "pt-BR");
    ApplicationLanguages::PrimaryLanguageOverride("de-DE");  // the user's list, not the application's override
    EXPECT_EQ(*host.Call("LocalizationModule", "getCurrentLocale").result, "pt-BR");
    // An empty list differs from std::nullopt: it means a user without preferences, and the call
    // must reject rather than resolve with an empty text.
    GlobalizationPreferences::SetLanguagesForTesting(std::vector<std::string>{});
    EXPECT_EQ(host.Call("LocalizationModule", "getCurrentLocale").error,
              "LocalizationModule.GetCurrentLocale error: The user has no preferred language.");
}

// Sets a known override first, so that a refused call which still wrote something would show up as
// a changed value.
TEST_F(LocalizationTest, AnEmptyLocaleIsRefusedAndTheOverrideKeepsItsValue) {
    ApplicationLanguages::PrimaryLanguageOverride("de-DE");
    // An empty text, a missing argument and an explicit null all have to end in the same refusal,
    // since the parameter is optional.
    for (Json args : {Json::array({""}), Json::array(), Json::array({nullptr})}) {
        SCOPED_TRACE(args.dump());
        EXPECT_EQ(host.Call("LocalizationModule", "OverrideLocale", args).error,
                  std::string(OverridePrefix) + "Locale argument can not be empty");
    }
    EXPECT_EQ(ApplicationLanguages::PrimaryLanguageOverride(), "de-DE");
    // This text is not empty, so it passes the module's own check and is refused for its form,
    // with a different message. The earlier override must survive that too.
    auto malformed = host.Call("LocalizationModule", "OverrideLocale", {"not a tag"});
    EXPECT_EQ(malformed.error, std::string(OverridePrefix) + "The text is not a well-formed language tag.");
    EXPECT_EQ(ApplicationLanguages::PrimaryLanguageOverride(), "de-DE");
}

// No application runs in this test process, so the platform refuses the restart: the override is set
// anyway and applies at the next start.
TEST_F(LocalizationTest, ARefusedRestartRejectsButTheOverrideAppliesAtTheNextStart) {
    auto answer = host.Call("LocalizationModule", "OverrideLocale", {"ja-JP"});
    EXPECT_EQ(answer.error,
              std::string(OverridePrefix) + "application can not restart at the moment, please restart manually");
    EXPECT_EQ(CoreApplication::LastRestartArgumentsForTesting(), "");
    // The value is read back only after this reset, which plays the part of the next start;
    // reading it before would not show that the override lasts.
    ApplicationData::ResetForTesting();
    EXPECT_EQ(ApplicationLanguages::PrimaryLanguageOverride(), "ja-JP");
}

namespace {
// Stands in for the platform: it records what the module asks for and gives the restart answer the
// test has chosen.
struct FakeHelper : ILocalizationHelper {
    std::string GetLocale() override { return ""; }
    std::future<AppRestartFailureReason> RequestRestartAsync() override {
        // Atomic because the restart is requested on a pool thread while the test thread reads the
        // count.
        ++restarts;
        std::promise<AppRestartFailureReason> p;
        // The value is set before the local promise goes away, so the returned future is ready at
        // once and whoever waits on it does not block.
        p.set_value(answer);
        return p.get_future();
    }
    void PrimaryLanguageOverride(const std::string& locale) override { overrides.push_back(locale); }
    AppRestartFailureReason answer = AppRestartFailureReason::Other;
    std::atomic<int> restarts{0};
    std::vector<std::string> overrides;
};
}  // namespace

// Covers the one outcome the real platform cannot show in a test, a restart request that does not
// fail. The provider is assembled by hand because the fake has to go in through the module's
// constructor; the initializer then leaves it in place.
TEST(LocalizationModule, OnlyAnAnswerOutsideTheFourFailureReasonsResolves) {
    auto helper = std::make_shared<FakeHelper>();
    ::Velmo::Testing::HostHarness host({std::make_shared<QX::AppFramework::Common::PackageProvider>(
        "P", [helper](::Velmo::Platform::React::IReactPackageBuilder& b) {
            // The lambdas copy the shared pointer, so the module and the test work on the same
            // fake and changing its answer affects the next call.
            b.AddModule("LocalizationModule",
                        [helper](::Velmo::Platform::React::IReactModuleBuilder& mb) -> std::shared_ptr<void> {
                            auto m = std::make_shared<LocalizationModule>(helper);
                            QX::AppFramework::Common::ModuleBuilder<LocalizationModule> builder(mb, m);
                            LocalizationModule::Register(builder);
                            return m;
                        });
        })});
    for (int reason : {0, 1, 2, 3}) {
        helper->answer = static_cast<AppRestartFailureReason>(reason);
        EXPECT_EQ(host.Call("LocalizationModule", "OverrideLocale", {"en-GB"}).error,
                  std::string(OverridePrefix) + LocalizationModule::RestartFailedText);
    }
    // The failure reasons are 0 to 3, so 4 is the first value that does not count as a refusal.
    helper->answer = static_cast<AppRestartFailureReason>(4);
    EXPECT_TRUE(host.Call("LocalizationModule", "OverrideLocale", {"en-GB"}).ok());
    EXPECT_EQ(host.Call("LocalizationModule", "OverrideLocale", {""}).error,
              std::string(OverridePrefix) + LocalizationModule::EmptyLocaleText);
    // Four refused calls and one accepted call make five restarts and five overrides. The call
    // with the empty locale adds to neither, so it is stopped before the helper is touched.
    EXPECT_EQ(helper->restarts, 5);
    EXPECT_EQ(helper->overrides.size(), 5u);
    EXPECT_EQ(*host.Call("LocalizationModule", "getCurrentLocale").result, "");
}
