// The feature switches through their seams: the module's answer, the once-per-process build, the list's
// sources and fallbacks, the machine's properties and the rule that enables a feature.
#include "featureswitch/FeatureSwitchManager.h"

#include <gtest/gtest.h>

#include <future>

#include "featureswitch/FeatureSwitchTestSupport.h"
#include "testing/TestSupport.h"

namespace QX::AppFramework::FeatureSwitch::Testing {
namespace {

using ::Velmo::Testing::EnvVar;

// A JSON value rather than a plain text, because the policy value can also be a number, a boolean
// or null, as the cases further down show.
const Json kPolicyAnswer = "C:\\Policies";
// The policy folder and the list's file name joined with one backslash; the fake settings look a
// file's text up under exactly this path.
const std::string kPolicyFile = "C:\\Policies\\enabled_feature_list";
const std::string kPolicyRead = "registry HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro FeatureFileLocation";

// The features' order has to survive into the text, since the case that expects "zeta" before
// "mid" depends on it.
std::string ListOf(const Json& features) { return features.dump(); }

// Compares whole lines, so a request for a longer path or with another prefix does not add to the
// count.
std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// ---- the module and the build ----

TEST_F(FeatureSwitchTest, TheModuleAnswersTheMachineAndTheEnabledFeaturesAsCompactJsonText) {
    // The input differs from the expected answer on purpose: "Enabled" is matched without regard
    // to case, the unknown member is dropped, the absent regKeys and enabling_services come back
    // as empty lists, and the disabled sampleModule does not appear.
    scope.PackagedList(R"({"kaviroModule": {"Enabled": true, "default": true, "platform": ["Commercial"],
        "sysFamily": ["Kaviro 14"], "country": ["US"], "ssid": ["QX-MB-2207"], "architecture": ["win_x64"],
        "unknown": 1}, "sampleModule": {"enabled": false}})");
    EXPECT_EQ(Js().Methods("FeatureSwitchModule"), ParseJson(R"([{"name":"getFeatureSwitchData","kind":"promise"}])"));
    // The method takes no parameters; the extra arguments show that a caller passing some is still
    // answered.
    auto answer = Js().Call("FeatureSwitchModule", "getFeatureSwitchData", Json::array({"ignored", 1}));
    ASSERT_TRUE(answer.ok()) << *answer.error;
    // The result is one string holding JSON, not a JSON object, so this comparison also fixes the
    // order of the members and the absence of blanks.
    EXPECT_EQ(*answer.result,
              R"({"featureSwitchData":{"machineProps":{"country":"US","sysFamily":"Kaviro 14",)"
              R"("platform":["Commercial","*"],"ssid":"QX-MB-2207"},"features":{"kaviroModule":{"enabled":true,)"
              R"("default":true,"regKeys":[],"country":["US"],"platform":["Commercial"],"sysFamily":["Kaviro 14"],)"
              R"("ssid":["QX-MB-2207"],"enabling_services":[],"architecture":["win_x64"]}}}})");
    EXPECT_TRUE(Logs().empty());
}

TEST_F(FeatureSwitchTest, CallsDuringTheBuildWaitForItAndLaterCallsReadNothing) {
    // The capability gives the build a check to record; without one, the later comparison of the
    // capability checks would compare two empty lists.
    scope.PackagedList(ListOf({{"a", PassingFeature({{"enabling_services", {"tarnCap"}}})}}));
    // Keeps the policy read pending until SetValue below, so the build stays at its first step
    // while the second call arrives.
    settings->heldPolicy.emplace();
    Js().Bridge().HandleLine(R"({"id":"first","module":"FeatureSwitchModule","method":"getFeatureSwitchData"})");
    Js().Bridge().HandleLine(R"({"id":"second","module":"FeatureSwitchModule","method":"getFeatureSwitchData"})");
    Js().Instance().Context().JSDispatcher().RunSync([] {});  // both calls have reached the module
    // One policy read for two calls: the second caller waits behind the process-wide lock instead
    // of starting a build of its own.
    EXPECT_EQ(settings->Requests(), std::vector<std::string>{kPolicyRead});
    // An empty result stands for a policy value that is not set, which sends the build on to the
    // packaged list.
    RegistryValueResult none;
    settings->heldPolicy->SetValue(none);
    const std::string first = *Js().WaitForAnswer("first").result;
    EXPECT_EQ(*Js().WaitForAnswer("second").result, first);
    const std::string third = Answer();
    EXPECT_EQ(third, first);
    EXPECT_EQ(ParseJson(third)["featureSwitchData"]["features"].size(), 1u);
    EXPECT_EQ(CountOf(settings->Requests(), kPolicyRead), 1u);

    // Snapshots taken after the build; the next answer must leave each of them unchanged, which
    // shows that it comes from the kept state.
    auto requests = settings->Requests();
    auto checked = registry->Checked();
    auto capabilityChecks = capabilities->Checks();
    EXPECT_EQ(Answer(), third);
    EXPECT_EQ(settings->Requests(), requests);
    EXPECT_EQ(registry->Checked(), checked);
    EXPECT_EQ(capabilities->Checks(), capabilityChecks);
    EXPECT_EQ(smbios->reads.size(), 1u);
    EXPECT_EQ(ssid->reads, 1);
}

TEST_F(FeatureSwitchTest, AFailedSsidReadLeavesTheInitialMachineNoFeaturesAndOneWarningForTheProcess) {
    scope.PackagedList(ListOf({{"a", PassingFeature()}}));
    // An empty outer optional makes the SSID read itself fail. A successful read that yields null
    // is a different case, with its own test below.
    ssid->answer.reset();
    const std::string first = Answer();
    // Country and family are empty too, although only the SSID failed: MachineProps is replaced as
    // a whole once the properties have been read, so a failure on the way leaves the initial
    // values.
    EXPECT_EQ(ParseJson(first)["featureSwitchData"],
              ParseJson(R"({"machineProps":{"country":"","sysFamily":"","platform":[],"ssid":""},"features":{}})"));
    const std::vector<std::string> warning{
        "WARN FeatureSwitchManager: GetInstanceAsync error: QX.AppFramework.FeatureSwitch FeatureSwitchManager "
        "GetDeviceInfoAsync TryGetSsidAsync error: Invalid class"};
    EXPECT_EQ(Logs(), warning);
    EXPECT_TRUE(registry->Checked().empty()) << "the evaluation ended at the SSID";
    // A failed build still counts as the process's build. The second call repeats neither the SSID
    // read nor the warning, and the feature list stays empty until the state is reset.
    EXPECT_EQ(Answer(), first);
    EXPECT_EQ(Logs(), warning);
    EXPECT_EQ(ssid->reads, 1);
}

TEST_F(FeatureSwitchTest, AReloadedInstanceAnswersTheFirstBuildsData) {
    scope.PackagedList(ListOf({{"a", PassingFeature()}}));
    const std::string first = Answer();
    auto requests = settings->Requests();
    // The changed list would enable "b" if it were read again. The reload replaces the instance,
    // but the state belongs to the process, so "a" remains.
    scope.PackagedList(ListOf({{"b", PassingFeature()}}));
    Js().Instance().Reload();
    EXPECT_EQ(Answer(), first);
    EXPECT_EQ(settings->Requests(), requests);
}

TEST_F(FeatureSwitchTest, AFailingLogCallRejectsWithThePrefixAndStillReleasesTheLock) {
    // The failed SSID read forces the build to log a warning. Js() is not called in this case,
    // because it would bring up the logging module whose absence is being tested.
    ssid->answer.reset();
    ::Velmo::Testing::HostHarness withoutLogging({ProviderOver(Manager())});
    auto first = withoutLogging.Call("FeatureSwitchModule", "getFeatureSwitchData");
    EXPECT_EQ(first.error, "FeatureSwitch.GetFeatureSwitchData error: The logging module has not been initialized.");
    // This call would wait forever if the rejected one had kept the lock. It succeeds with no
    // features, so the build is not tried again after the failed log call either.
    auto second = withoutLogging.Call("FeatureSwitchModule", "getFeatureSwitchData");
    ASSERT_TRUE(second.ok()) << *second.error;
    EXPECT_EQ(ParseJson(second.result->get<std::string>())["featureSwitchData"]["features"], Json::object());
}

TEST_F(FeatureSwitchTest, IsEnabledLooksTheMembersNameUpExactly) {
    // "SampleModule" differs from the enum member sampleModule only in its first letter, which is
    // enough for the lookup to miss it.
    scope.PackagedList(ListOf({{"globalModule_quillon", PassingFeature()}, {"SampleModule", PassingFeature()}}));
    Js();  // the logging module
    auto manager = Manager();
    EXPECT_TRUE(manager->IsEnabled(Feature::globalModule_quillon).Wait());
    EXPECT_FALSE(manager->IsEnabled(Feature::sampleModule).Wait());
    EXPECT_EQ(NameOf(Feature::displayControlModule), "displayControlModule");
    // In JSON a Feature is its number, so reordering the enum's members would change the values
    // exchanged; a number without a member, such as 14, throws instead of yielding an invalid
    // Feature.
    EXPECT_EQ(Json(Feature::audioControlModule), 12);
    EXPECT_EQ(Json(8).get<Feature>(), Feature::globalModule_quillon);
    EXPECT_THROW(Json(14).get<Feature>(), std::invalid_argument);
}

// ---- the list's sources ----

TEST_F(FeatureSwitchTest, WithoutAPolicyValueThePackagedListIsUsedAndNothingIsLogged) {
    scope.PackagedList(ListOf({{"packaged", PassingFeature()}}));
    struct Case {
        const char* name;
        // No value at all and a value whose data is null are separate inputs here; both must count
        // as "no folder set".
        std::optional<Json> policyValue;
        bool companionWithoutResult;
    } cases[] = {
        {"no value, no companion", std::nullopt, false},
        {"a value without data", Json(nullptr), false},
        {"no value, the companion has none", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the built state so that this case builds anew. The fakes' settings and the
        // collected log lines carry over from one case to the next, which is why later loops
        // measure the log before they call the build.
        NewProcess();
        settings->policyValue = c.policyValue;
        if (c.companionWithoutResult) settings->companion = [](const WinRT::ValueSet&) { return WinRT::ValueSet{}; };
        EXPECT_EQ(Enabled(), std::vector<std::string>{"packaged"});
    }
    EXPECT_TRUE(Logs().empty());
}

TEST_F(FeatureSwitchTest, APolicyFoldersListReplacesThePackagedListWhole) {
    // "other" is missing from the replacement and must not come back: the two lists are never
    // merged.
    scope.PackagedList(ListOf({{"packaged", PassingFeature()}, {"other", PassingFeature()}}));
    settings->policyValue = kPolicyAnswer;
    settings->files[kPolicyFile] = ListOf({{"replacement", PassingFeature()}, {"off", {{"enabled", false}}}});
    EXPECT_EQ(Enabled(), std::vector<std::string>{"replacement"});
    EXPECT_TRUE(Logs().empty());
}

TEST_F(FeatureSwitchTest, AnUnusableReplacementFallsBackToThePackagedList) {
    scope.PackagedList(ListOf({{"packaged", PassingFeature()}}));
    settings->policyValue = kPolicyAnswer;
    const std::string warning = "WARN FeatureSwitchManager: FeatureSwitchManager ParseMainFeatureList error: ";
    struct Case {
        // "{}" and an empty text count as having no features and fall back silently. The other
        // texts log one warning each, and one unreadable member discards the whole list, not just
        // its feature. In "not json" the "n" could still begin "null", so the error is found at
        // byte 2, the "o".
        std::string text;
        std::optional<std::string> logged;
    } cases[] = {
        {"{}", std::nullopt},
        {"", std::nullopt},
        {"[1]", warning + "The feature list is not a JSON object."},
        {"not json", warning + "The text is not valid JSON (error at byte 2)."},
        {R"({"a": {"enabled": "maybe"}})",
         warning + "The feature list's member \"enabled\" of a feature cannot be read as a boolean."},
        {R"({"a": {"country": "US"}})", warning + "The feature list's member \"country\" of a feature is not a list."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NewProcess();
        auto before = Logs();
        settings->files[kPolicyFile] = c.text;
        EXPECT_EQ(Enabled(), std::vector<std::string>{"packaged"});
        auto after = Logs();
        // The log keeps growing over the cases, so the lines of earlier ones are cut off before
        // the comparison.
        after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.size()));
        EXPECT_EQ(after, c.logged ? std::vector<std::string>{*c.logged} : std::vector<std::string>{});
    }
}

TEST_F(FeatureSwitchTest, WhenTheServicesFailTheCompanionGivesTheFolderAndTheList) {
    scope.PackagedList(ListOf({{"packaged", PassingFeature()}}));
    // Only the companion has answers here: no policy value and no file text are set in the fake. A
    // reply without "result" means that the companion has nothing either.
    settings->companion = [](const WinRT::ValueSet& request) {
        WinRT::ValueSet reply;
        if (request.LookupText("command") == "getRegistryValue") reply.Insert("result", "C:\\Policies");
        if (request.LookupText("path") == "C:\\Policies\\enabled_feature_list")
            reply.Insert("result", ListOf({{"fromCompanion", PassingFeature()}}));
        return reply;
    };
    EXPECT_EQ(Enabled(), std::vector<std::string>{"fromCompanion"});
    // The exact sequence matters: the service is asked before the companion at both steps, and the
    // file's path can only be formed once the folder is known.
    EXPECT_EQ(
        settings->Requests(),
        (std::vector<std::string>{
            kPolicyRead,
            R"(companion DesktopExtension {"command":"getRegistryValue","keyName":"HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro","valueName":"FeatureFileLocation"})",
            "file " + kPolicyFile,
            R"(companion DesktopExtension {"command":"readTextFile","path":"C:\\Policies\\enabled_feature_list"})"}));
    EXPECT_TRUE(Logs().empty());
}

TEST_F(FeatureSwitchTest, ThePolicyValueIsJoinedAsTextAndACompanionsNumberIsNoFileText) {
    scope.PackagedList(ListOf({{"packaged", PassingFeature()}}));
    // The folder is turned into text first, then a backslash is added unless that text already
    // ends in a backslash, a slash or a colon. So "D:" gives "D:enabled_feature_list", while 5
    // becomes "5" and then "5\enabled_feature_list". None of these files exists in the fake, so
    // each case ends at the packaged list.
    struct Case {
        Json value;
        std::string file;
    } cases[] = {
        {"C:\\Policies\\", "C:\\Policies\\enabled_feature_list"},
        {"D:", "D:enabled_feature_list"},
        {"/srv/policies/", "/srv/policies/enabled_feature_list"},
        {5, "5\\enabled_feature_list"},
        {2.5, "2.5\\enabled_feature_list"},
        {true, "True\\enabled_feature_list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        NewProcess();
        settings->policyValue = c.value;
        EXPECT_EQ(Enabled(), std::vector<std::string>{"packaged"});
        EXPECT_EQ(CountOf(settings->Requests(), "file " + c.file), 1u);
    }
    // The companion's number is a folder name, but not a file's text.
    NewProcess();
    settings->policyValue.reset();
    // The same reply serves both commands. As the registry value, 5 becomes the folder "5"; as the
    // file's content it is not a text and is rejected, so the packaged list is used without a
    // warning.
    settings->companion = [](const WinRT::ValueSet&) { return WinRT::ValueSet{{"result", std::int64_t{5}}}; };
    EXPECT_EQ(Enabled(), std::vector<std::string>{"packaged"});
    EXPECT_EQ(settings->Requests().back(),
              R"(companion DesktopExtension {"command":"readTextFile","path":"5\\enabled_feature_list"})");
    EXPECT_TRUE(Logs().empty());
}

TEST_F(FeatureSwitchTest, APackagedListThatCannotBeUsedEnablesNothing) {
    const std::string missing = "WARN FeatureSwitchModule: GetDefaultFeatures error: Could not find file '" +
                                (scope.PackageFolder() / "Assets/enabled_feature_list").string() + "'.";
    // No packaged list has been written yet, so this build meets the missing file. The failure is
    // caught while the defaults are read, and the evaluation then runs over an empty map.
    EXPECT_EQ(Data()["features"], Json::object());
    EXPECT_EQ(Logs(), std::vector<std::string>{missing});
    // The log source tells the two paths apart. "[]" fails inside GetDefaultFeatures, which logs
    // and gives an empty map. "null" and blank text give no list at all, which the evaluation
    // refuses, so the build logs instead. The last text starts with a byte order mark; the
    // complaint about the null feature shows that the mark was skipped and the JSON was read.
    struct Case {
        const char* text;
        const char* logged;
    } cases[] = {
        {"[]", "WARN FeatureSwitchModule: GetDefaultFeatures error: The feature list is not a JSON object."},
        {"null", "WARN FeatureSwitchManager: GetInstanceAsync error: The feature list is absent."},
        {" \n", "WARN FeatureSwitchManager: GetInstanceAsync error: The feature list is absent."},
        {"\xEF\xBB\xBF{\"a\": null}",
         "WARN FeatureSwitchManager: GetInstanceAsync error: A feature of the list is absent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NewProcess();
        scope.PackagedList(c.text);
        EXPECT_EQ(Data()["features"], Json::object());
        EXPECT_EQ(Logs().back(), c.logged);
    }
}

// ---- the machine ----

TEST_F(FeatureSwitchTest, ThePlatformListsThePresentTypesThenTheWildcard) {
    // An empty object enables nothing, but the evaluation still reads the machine's properties,
    // which is all these cases look at.
    scope.PackagedList("{}");
    struct Case {
        // The answer follows the manager's own order of types, not the order of the keys: all
        // three keys give Consumer, Gaming, Commercial. The wildcard is added even when no key
        // exists.
        std::set<std::string> keys;
        Json platform;
    } cases[] = {
        {{}, {"*"}},
        {{kConsumerKey}, {"Consumer", "*"}},
        {{kCommercialKey, kGamingKey, kConsumerKey}, {"Consumer", "Gaming", "Commercial", "*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform.dump());
        NewProcess();
        registry->keys = c.keys;
        EXPECT_EQ(Data()["machineProps"]["platform"], c.platform);
    }
    EXPECT_TRUE(Logs().empty());
}

TEST_F(FeatureSwitchTest, AFailingKeyCheckLogsOneErrorAndKeepsTheOtherTypes) {
    scope.PackagedList("{}");
    registry->keys = {kConsumerKey, kCommercialKey};
    // The failure is turned into false for this key alone, so Gaming is left out while the type
    // after it is still checked.
    registry->failingKeys[kGamingKey] = "Access is denied.";
    EXPECT_EQ(Data()["machineProps"]["platform"], Json({"Consumer", "Commercial", "*"}));
    EXPECT_EQ(Logs(),
              std::vector<std::string>{"ERROR FeatureSwitchManager: TryRegKeyExistsAsync error: Access is denied."});
}

TEST_F(FeatureSwitchTest, TheSystemFamilyIsTheFirstTextAfterItsFirstSpace) {
    scope.PackagedList("{}");
    const std::string error = "ERROR FeatureSwitchManager: TryGetSysFamilyAsync error: ";
    // Only the first text counts, and it is cut after its first space: "QX Kaviro 14" gives
    // "Kaviro 14", and " Kaviro" gives "Kaviro". Without a space the whole text is kept. An empty
    // list and a failed read both end in an empty family and one logged error, and the build goes
    // on.
    struct Case {
        std::optional<std::vector<OptionalText>> answer;
        std::string family;
        std::optional<std::string> logged;
    } cases[] = {
        {std::vector<OptionalText>{"QX Kaviro 14", "QX Other"}, "Kaviro 14", std::nullopt},
        {std::vector<OptionalText>{"Kaviro"}, "Kaviro", std::nullopt},
        {std::vector<OptionalText>{" Kaviro"}, "Kaviro", std::nullopt},
        {std::vector<OptionalText>{}, "", error + ::Velmo::Platform::Text::IndexOutOfRangeText()},
        {std::nullopt, "", error + "The SMBIOS service failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        NewProcess();
        auto before = Logs().size();
        smbios->answer = c.answer;
        EXPECT_EQ(Data()["machineProps"]["sysFamily"], c.family);
        auto logs = Logs();
        EXPECT_EQ(logs.size(), before + (c.logged ? 1 : 0));
        if (c.logged) {
            EXPECT_EQ(logs.back(), *c.logged);
        }
    }
    EXPECT_EQ(smbios->reads.back(), std::make_pair(1, 1));
}

TEST_F(FeatureSwitchTest, TheCountryIsTheHomeRegionOfTheUsersCulture) {
    scope.PackagedList("{}");
    // The override and the variables that could also decide the region are cleared, so LANG is
    // left to answer: "de_DE.UTF-8" gives "DE".
    WinRT::GlobalizationPreferences::SetHomeGeographicRegionForTesting(std::nullopt);
    EnvVar region("VELMO_HOME_REGION", std::nullopt), all("LC_ALL", std::nullopt),
        messages("LC_MESSAGES", std::nullopt), lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(Data()["machineProps"]["country"], "DE");
}

TEST_F(FeatureSwitchTest, AnSsidThatWmiGaveAsNullIsNullAndFailsAFeatureThatComparesIt) {
    scope.PackagedList(ListOf({{"a", PassingFeature()}}));
    // The read succeeds but yields null. The machine's properties are therefore stored, with a
    // null ssid, and the failure only comes when a feature's ssid list is compared with it.
    ssid->answer = OptionalText();
    auto data = Data();
    EXPECT_EQ(data["machineProps"]["ssid"], nullptr);
    EXPECT_EQ(data["features"], Json::object());
    EXPECT_EQ(Logs(), std::vector<std::string>{
                          "WARN FeatureSwitchManager: GetInstanceAsync error: The machine's \"ssid\" is absent."});
}

// ---- the rule ----

TEST_F(FeatureSwitchTest, TheRuleEnablesAFeatureThatEveryConditionLetsThrough) {
    struct Case {
        const char* name;
        // Laid over a feature that passes every condition, so each case shows the effect of its
        // own change. Country, platform, sysFamily, ssid and architecture need one matching entry;
        // enabling_services and regKeys need all of theirs. That is why empty platform or
        // architecture lists disable a feature, while an empty regKeys list does not.
        Json changes;
        bool enabled;
        // Cases that leave this out run on a machine with only the Commercial key; those about
        // Gaming or registry keys replace the whole set.
        std::set<std::string> keys = {kCommercialKey};
    } cases[] = {
        {"every condition *", Json::object(), true},
        {"without architecture", {{"architecture", nullptr}}, false},
        {"an empty architecture list", {{"architecture", Json::array()}}, false},
        {"disabled", {{"enabled", false}}, false},
        {"enabled as a text", {{"enabled", "TRUE"}}, true},
        {"a later member of the same field wins", {{"enabled", 1}, {"ENABLED", 0}}, false},
        {"Gaming without its key", {{"platform", {"Gaming"}}}, false},
        {"Gaming with its key", {{"platform", {"Gaming"}}}, true, {kGamingKey}},
        {"gaming never", {{"platform", {"gaming"}}}, false, {kGamingKey}},
        {"an empty platform list", {{"platform", Json::array()}}, false},
        {"the machine's family", {{"sysFamily", {"Kaviro 14"}}}, true},
        {"a family in another case", {{"sysFamily", {"kaviro 14"}}}, false},
        {"the home region", {{"country", {"DE", "US"}}}, true},
        {"another region", {{"country", {"DE"}}}, false},
        {"the baseboard", {{"ssid", {"QX-MB-2207"}}}, true},
        {"a known and an unknown capability", {{"enabling_services", {"sysInfoCap", "nope"}}}, false},
        {"every capability", {{"enabling_services", {"appHelperCap", "networkCap", "sysInfoCap", "tarnCap"}}}, true},
        {"Arm64 or x64", {{"architecture", {"win_arm64", "win_x64"}}}, true},
        {"x86 only", {{"architecture", {"win_x86"}}}, false},
        {"no keys", {{"regKeys", Json::array()}}, true},
        {"a key that exists", {{"regKeys", {"HKLM\\K"}}}, true, {"HKLM\\K"}},
        {"a missing key", {{"regKeys", {"HKLM\\K", "HKLM\\Missing"}}}, false, {"HKLM\\K"}},
        {"a key whose check fails", {{"regKeys", {"HKLM\\Failing"}}}, false},
    };
    // A check that fails counts as a missing key: it disables the feature that asks for it and
    // does not end the evaluation.
    registry->failingKeys["HKLM\\Failing"] = "The registry service failed.";
    Js();  // the logging module
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewProcess();
        registry->keys = c.keys;
        scope.PackagedList(ListOf({{"f", PassingFeature(c.changes)}}));
        // The entry is copied out because the map returned by Wait() is a temporary that is gone
        // after this statement; a reference to it would dangle.
        auto data = Manager()->GetFeatureSwitchData().Wait().at("featureSwitchData");
        EXPECT_EQ(data.features->Find("f") != nullptr, c.enabled);
    }
}

TEST_F(FeatureSwitchTest, CapabilitiesAreCheckedInOrderUpToTheFirstThatIsMissing) {
    capabilities->present.erase("networkCap");
    struct Case {
        Json services;
        // A name outside the table stops the walk without a check, so "nope" first means that
        // nothing is asked. With networkCap missing, tarnCap after it is not reached. A repeated
        // name is checked again, as results are not remembered.
        std::vector<std::string> checks;
    } cases[] = {
        {{"sysInfoCap", "nope"}, {"sysInfoCap"}},
        {{"nope", "sysInfoCap"}, {}},
        {{"appHelperCap", "networkCap", "tarnCap"}, {"appHelperCap", "networkCap"}},
        {{"tarnCap", "tarnCap"}, {"tarnCap", "tarnCap"}},
    };
    Js();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.services.dump());
        NewProcess();
        auto before = capabilities->Checks().size();
        scope.PackagedList(ListOf({{"f", PassingFeature({{"enabling_services", c.services}})}}));
        Manager()->GetFeatureSwitchData().Wait();
        auto checks = capabilities->Checks();
        EXPECT_EQ(std::vector<std::string>(checks.begin() + static_cast<std::ptrdiff_t>(before), checks.end()),
                  c.checks);
    }
}

TEST_F(FeatureSwitchTest, AFailedConditionStillRunsTheCapabilityChecksButNoKeyCheck) {
    // "a" already fails on its platform, yet its capability is checked, hence two "tarnCap"
    // entries below. Its registry key is not looked up, because key checks start only when the
    // synchronous conditions have passed.
    scope.PackagedList(ListOf(
        {{"a",
          PassingFeature({{"platform", {"Gaming"}}, {"enabling_services", {"tarnCap"}}, {"regKeys", {"HKLM\\K"}}})},
         {"b", PassingFeature({{"enabling_services", {"tarnCap"}}})}}));
    EXPECT_EQ(Enabled(), std::vector<std::string>{"b"});
    EXPECT_EQ(capabilities->Checks(), (std::vector<std::string>{"tarnCap", "tarnCap"}));
    auto checked = registry->Checked();
    EXPECT_EQ(std::count(checked.begin(), checked.end(), "HKLM\\K"), 0);
}

TEST_F(FeatureSwitchTest, AnAbsentListOrRecordReachedByTheRuleFailsTheWholeEvaluation) {
    const std::string failed = "WARN FeatureSwitchManager: GetInstanceAsync error: ";
    struct Case {
        // One bad feature costs all of them: "a" passes in the first two cases and is still not
        // kept, since features are added only after every evaluation has succeeded. What counts is
        // whether the null is reached: [null, "*"] fails, while ["*", null] stops at the match.
        Json list;
        std::vector<std::string> enabled;
        std::optional<std::string> logged;
    } cases[] = {
        {{{"a", PassingFeature()}, {"b", PassingFeature({{"platform", nullptr}})}},
         {},
         failed + "The feature's \"platform\" list is absent."},
        {{{"a", PassingFeature()}, {"b", nullptr}}, {}, failed + "A feature of the list is absent."},
        {{{"a", PassingFeature({{"regKeys", {nullptr}}})}},
         {},
         failed + "An entry of the feature's \"regKeys\" is absent."},
        {{{"a", PassingFeature({{"country", {nullptr, "*"}}})}},
         {},
         failed + "An entry of the feature's \"country\" is absent."},
        // Not reached: a disabled feature, an entry after the first match, a failed condition before the keys.
        {{{"a", {{"enabled", false}, {"platform", nullptr}}}, {"b", PassingFeature({{"country", {"*", nullptr}}})}},
         {"b"},
         std::nullopt},
        {{{"a", PassingFeature({{"platform", Json::array()}, {"regKeys", nullptr}})}}, {}, std::nullopt},
        // A null capability or architecture is a name outside the table.
        {{{"a", PassingFeature({{"enabling_services", {nullptr}}})},
          {"b", PassingFeature({{"architecture", {nullptr, "win_x64"}}})}},
         {"b"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.dump());
        NewProcess();
        auto before = Logs().size();
        scope.PackagedList(ListOf(c.list));
        EXPECT_EQ(Enabled(), c.enabled);
        auto logs = Logs();
        EXPECT_EQ(logs.size(), before + (c.logged ? 1 : 0));
        if (c.logged) {
            EXPECT_EQ(logs.back(), *c.logged);
        }
    }
}

TEST_F(FeatureSwitchTest, EnabledFeaturesComeInTheListsOrder) {
    // The names are out of alphabetical order so that a sorted container would give "mid" before
    // "zeta" and fail here.
    scope.PackagedList(ListOf(
        {{"zeta", PassingFeature()}, {"alpha", PassingFeature({{"enabled", false}})}, {"mid", PassingFeature()}}));
    EXPECT_EQ(Enabled(), (std::vector<std::string>{"zeta", "mid"}));
}

TEST_F(FeatureSwitchTest, AFeaturesKeyChecksRunBesideTheLaterFeaturesAndTheLockHoldsTheNextCaller) {
    scope.PackagedList(ListOf({{"first", PassingFeature({{"regKeys", {"HKLM\\Slow"}}})},
                               {"second", PassingFeature({{"enabling_services", {"tarnCap"}}})}}));
    Js();
    // Naming the key is enough to create its pending answer, which keeps the first feature's check
    // open until SetValue below.
    registry->heldKeys["HKLM\\Slow"];
    auto manager = Manager();
    auto building = manager->GetFeatureSwitchData();
    // A second caller during the build; it can finish only after the first has released the lock.
    auto waiting = Manager()->GetFeatureSwitchData();
    // The second feature's checks ran while the first one's key check is still on its way.
    EXPECT_EQ(capabilities->Checks(), std::vector<std::string>{"tarnCap"});
    EXPECT_FALSE(building.IsDone());
    EXPECT_FALSE(waiting.IsDone());
    // Completing the key check lets the build finish, and with it the caller queued behind the
    // lock. Waiting on either result before this point would block forever.
    registry->heldKeys["HKLM\\Slow"].SetValue(true);
    auto built = building.Wait().at("featureSwitchData").ToJson();
    EXPECT_EQ(waiting.Wait().at("featureSwitchData").ToJson(), built);
    EXPECT_EQ(built["features"].size(), 2u);
}

}  // namespace
}  // namespace QX::AppFramework::FeatureSwitch::Testing
