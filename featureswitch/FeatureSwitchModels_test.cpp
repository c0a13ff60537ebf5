// Reading a feature list into its records, and the records written back as JSON.
#include "featureswitch/FeatureSwitchModels.h"

#include <gtest/gtest.h>

namespace QX::AppFramework::FeatureSwitch::FeatureSwitchModels {
namespace {

using ::Velmo::Platform::ParseJson;

// In "b" each field is given twice in different letter case. "ENABLED" sets true and the later
// "enabled": 0 sets false; "Default" sets false and "DEFAULT": " True " sets true, spaces and case
// notwithstanding. The second country list replaces the first instead of extending it.
TEST(ReadFeatureList, MembersMatchByNameThenIgnoringCaseAndTheLastOneWins) {
    auto map = ReadFeatureList(ParseJson(R"({
        "b": {"ENABLED": "TRUE", "enabled": 0, "Default": "false", "DEFAULT": " True ", "COUNTRY": ["US"], "country": ["DE", 5, true, 2.5, null],
              "unknown": {"x": 1}, "Architecture": ["*"]},
        "a": null,
        "b2": {}
    })"));
    ASSERT_TRUE(map);
    std::vector<std::string> names;
    for (const auto& [name, record] : *map) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "b2"}));
    const auto& b = *map->Find("b")->second;
    EXPECT_FALSE(b.Enabled);
    EXPECT_TRUE(b.Default);
    EXPECT_EQ(b.Country, (std::vector<Text>{"DE", "5", "True", "2.5", std::nullopt}));
    EXPECT_EQ(b.Architecture, (std::vector<Text>{"*"}));
    // Two kinds of null: "a" has an entry whose record is null, while "B" has no entry at all.
    EXPECT_EQ(map->Find("a")->second, nullptr);
    EXPECT_EQ(map->Find("B"), nullptr) << "feature names keep their case";
    // A member the list leaves out keeps the record's value; absent values are written as null.
    EXPECT_EQ(map->Find("b2")->second->ToJson().dump(),
              R"({"enabled":false,"default":false,"regKeys":[],"country":[],"platform":[],"sysFamily":[],"ssid":[],)"
              R"("enabling_services":[],"architecture":[]})");
    EXPECT_EQ(map->ToJson()["a"], nullptr);
    EXPECT_EQ(ReadFeatureList(ParseJson(R"({"f": {"platform": null}})"))->Find("f")->second->ToJson()["platform"],
              nullptr);
    EXPECT_EQ(ReadFeatureList(ParseJson("null")), std::nullopt);
}

// The texts fail at different depths: the list itself, a feature, a member's value, and an entry
// within a list. An exception of another type is not caught here and fails the test too.
TEST(ReadFeatureList, AValueThatDoesNotConvertMakesTheListUnusable) {
    for (const char* text : {R"([])", R"({"f": 5})", R"({"f": []})", R"({"f": {"enabled": "yes"}})",
                             R"({"f": {"enabled": null}})", R"({"f": {"enabled": []}})", R"({"f": {"regKeys": "K"}})",
                             R"({"f": {"ssid": [["x"]]}})", R"({"f": {"ssid": [{"x": 1}]}})"}) {
        SCOPED_TRACE(text);
        try {
            ReadFeatureList(ParseJson(text));
            ADD_FAILURE() << "read";
        } catch (const FeatureListError& e) {
            // Only the text with "enabled": "yes" can trip this check; for the others it holds
            // trivially.
            EXPECT_EQ(std::string(e.what()).find("yes"), std::string::npos) << "never quotes the text";
        }
    }
}

// A fresh record has an empty ssid, written as ""; only after reset() is it absent and written as
// null.
TEST(MachineProps, AreWrittenInTheirOrderWithAnAbsentSsidAsNull) {
    MachineProps props;
    EXPECT_EQ(props.ToJson().dump(), R"({"country":"","sysFamily":"","platform":[],"ssid":""})");
    props.Country = "US";
    props.Platform = {"Consumer", "*"};
    props.Ssid.reset();
    EXPECT_EQ(props.ToJson().dump(), R"({"country":"US","sysFamily":"","platform":["Consumer","*"],"ssid":null})");
}

}  // namespace
}  // namespace QX::AppFramework::FeatureSwitch::FeatureSwitchModels
