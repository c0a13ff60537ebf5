// "SmartExperiencesModule" through the bridge, with the logging module, on the package's real cache folder.
#include "modules/smartexperiences/SmartExperiencesModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "framework/logging/LoggingModule.h"
#include "modules/smartexperiences/DefaultPresets.h"
#include "testing/HostHarness.h"
#include "testing/PackageScope.h"

namespace QX::SmartExperiences {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using Logging = AppFramework::Logging::LoggingModule;

// The logging module's state outlives a single test, so it is cleared on both sides: a test
// neither inherits a logger nor leaves one behind.
struct LoggingReset {
    LoggingReset() { Logging::ResetForTesting(); }
    ~LoggingReset() { Logging::ResetForTesting(); }
};

// Gives each test its own package folder and a JavaScript host with both the logging and the
// presets module. Tests either go through the bridge or touch the file directly, which lets them
// tell what the module returns from what is on disk.
class SmartExperiencesModuleTest : public ::testing::Test {
protected:
    // For calls that should succeed. A rejection is recorded with its message but does not stop
    // the test; the caller then gets a null value.
    Json Resolved(const std::string& method, Json args = Json::array()) {
        auto answer = js.Call("SmartExperiencesModule", method, std::move(args));
        EXPECT_TRUE(answer.ok()) << method << ": " << answer.error.value_or("");
        return answer.result.value_or(Json());
    }
    std::filesystem::path File() const { return package.DataFolder() / "LocalCache" / "smart_presets.json"; }
    // Writes behind the module's back, for contents that should not pass through setPresets. The
    // folder is created first because the stream would not create it, and binary mode keeps line
    // ends as given. The stream is a temporary, so the file is closed when the statement ends.
    void Store(const std::string& text) {
        std::filesystem::create_directories(File().parent_path());
        std::ofstream(File(), std::ios::binary) << text;
    }
    // A missing file also reads as "", so a test about absence has to ask whether the file exists.
    std::string Stored() const {
        std::ifstream in(File(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The log lines of the module, in order.
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        for (const auto& e : js.Events()) {
            // The host records events of other kinds as well; only log records are compared.
            if (e.name != "handleLogging") continue;
            const Json& record = e.args[0];
            EXPECT_EQ(record["extension"], "SmartExperiences");
            EXPECT_EQ(record["severity"], "DEBUG");
            lines.push_back(record["logMessage"]);
        }
        return lines;
    }

    // The shipped document without its three mark bytes, which is what getPresets should return.
    const std::string defaults{DefaultPresetsResource.substr(3)};
    // Members are built in this order and destroyed in reverse, so logging is reset before the
    // host starts and again after the host is gone.
    LoggingReset logging;
    ::Velmo::Testing::PackageScope package;
    ::Velmo::Testing::HostHarness js{{AppFramework::Logging::MakeReactPackageProvider(), MakeReactPackageProvider()}};
};

TEST_F(SmartExperiencesModuleTest, RegistersFourPromiseMethodsAndNoConstants) {
    EXPECT_EQ(js.Methods("SmartExperiencesModule"),
              ParseJson(R"([{"name":"init","kind":"promise"},{"name":"getPresets","kind":"promise"},
                            {"name":"setPresets","kind":"promise"},{"name":"getState","kind":"promise"}])"));
    EXPECT_EQ(js.Constants("SmartExperiencesModule"), Json::object());
}

TEST_F(SmartExperiencesModuleTest, AFreshInstallGetsTheDefaultDocument) {
    const std::string text = Resolved("getPresets");
    EXPECT_TRUE(text == defaults);
    EXPECT_TRUE(text.starts_with("{\r\n\t\"presets\": [\r\n\t\t{\r\n\t\t\t\"guid\": ")) << "no BOM, tabs, CRLF";
    const Json document = ParseJson(text);
    EXPECT_EQ(document["presets"][0]["name"], "default");
    EXPECT_EQ(document["presets"][1]["name"], "Office");
    EXPECT_EQ(document["presets"][1]["shoulderSurf"]["lastToastTimeStamp"], "2011-07-14T19:43:37+0100");
    EXPECT_EQ(document["selectedPresetIndex"], 1);
    // Serving the defaults does not save them: the file appears only with the first setPresets.
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SmartExperiencesModuleTest, ASavedDocumentComesBackExactlyAndEachCallIsLogged) {
    // The mixed line ends, the uneven indentation and the non-ASCII letter would not all survive
    // parsing and writing out again, so equality shows that the text is kept as it is.
    const std::string document = "{\r\n\t\"presets\": [{\"name\": \"B\u00fcro\"}],\n \"selectedPresetIndex\": 0}";
    EXPECT_EQ(Resolved("init"), true);
    EXPECT_EQ(Resolved("setPresets", {document}), true);
    EXPECT_EQ(Resolved("getPresets"), document);
    EXPECT_EQ(Stored(), document);
    // Waits for one log event per call before comparing the lines.
    js.WaitForEvents("handleLogging", 3);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"SmartExperiencesModuleWrapper Init(): True",
                                                    "SmartExperiencesModuleWrapper SetPresets(): Input_Arg:" +
                                                        document + "  Return_Value:True",
                                                    "SmartExperiencesModuleWrapper GetPresets(): " + document}));
}

TEST_F(SmartExperiencesModuleTest, ATwoCharacterTextBringsTheDefaultsBackAndAnythingElseIsKept) {
    EXPECT_EQ(Resolved("setPresets", {"{}"}), true);
    EXPECT_TRUE(Resolved("getPresets") == defaults);
    // Both are two UTF-16 units long, although the second is three bytes. They are stored
    // directly, and being valid JSON or not plays no part.
    for (const char* stored : {"[]", "\u00e91"}) {
        Store(stored);
        EXPECT_TRUE(Resolved("getPresets") == defaults) << stored;
    }
    // Lengths three, zero, fifteen and one: none is two, so each comes back unchanged, even the
    // empty text and those that are not JSON.
    for (const char* stored : {" {}", "", "not JSON at all", "{"}) {
        EXPECT_EQ(Resolved("setPresets", {stored}), true);
        EXPECT_EQ(Resolved("getPresets"), stored);
    }
    Store("\xEF\xBB\xBF{\"a\":1}");
    EXPECT_EQ(Resolved("getPresets"), "{\"a\":1}") << "the byte-order mark is dropped";
}

TEST_F(SmartExperiencesModuleTest, InitLeavesTheFileAloneAndGetStateRejects) {
    // A text of four characters, so the defaults rule would not apply to it.
    Store("kept");
    EXPECT_EQ(Resolved("init"), true);
    EXPECT_EQ(Stored(), "kept");
    EXPECT_EQ(*js.Call("SmartExperiencesModule", "getState").error,
              "SmartExperiencesModule.GetState error: getState is not implemented.");
}

TEST_F(SmartExperiencesModuleTest, AWriteThatFailsPartWayLeavesTheOldDocumentAndResolvesFalse) {
    EXPECT_EQ(Resolved("setPresets", {"old"}), true);
    // Far larger than the limit of 100 set below, so the write cannot complete.
    const std::string large(4096, 'x');
    {
        ::Velmo::Testing::FileSizeLimit full(100);
        EXPECT_EQ(Resolved("setPresets", {large}), false);
    }
    // The limit has ended with its block. Reading "old" here shows that the failed write neither
    // cut off nor replaced the earlier document.
    EXPECT_EQ(Resolved("getPresets"), "old");
    js.WaitForEvents("handleLogging", 3);
    // Index 0 is the save of "old", 1 the failed save and 2 the read. A failed save is still
    // logged, with False as its result.
    EXPECT_EQ(LogLines()[1], "SmartExperiencesModuleWrapper SetPresets(): Input_Arg:" + large + "  Return_Value:False");
}

// Stands outside the fixture because the fixture's host always includes the logging module. Here
// the log call throws after the store has written, so the promise is rejected while the file
// already holds the new text.
TEST(SmartExperiencesWithoutLogging, AMethodRejectsOnceTheStoreHasDoneItsWork) {
    LoggingReset logging;
    ::Velmo::Testing::PackageScope package;
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
    EXPECT_EQ(*js.Call("SmartExperiencesModule", "setPresets", {"doc"}).error,
              "SmartExperiencesModule.SetPresets error: The logging module has not been initialized.");
    std::ifstream in(package.DataFolder() / "LocalCache" / "smart_presets.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "doc");
}

}  // namespace
}  // namespace QX::SmartExperiences
