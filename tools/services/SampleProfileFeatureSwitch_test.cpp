// The feature switches through the bridge against the simulator serving the shipped sample profile, with
// the packaged feature list the build lays out, as the application would run them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bridge/sdks/wmi/WMIEnums.h"
#include "featureswitch/FeatureSwitchModule.h"
#include "featureswitch/testing/FeatureSwitchTestScope.h"
#include "framework/lifecycle/LifecycleModule.h"
#include "framework/lifecycle/ReactHostReload.h"
#include "framework/logging/LoggingModule.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"
#include "tools/services/ServiceTestSupport.h"

namespace Velmo::Tools::Services {
namespace {

using namespace Testing;
namespace FS = QX::AppFramework::FeatureSwitch;
using ::Velmo::Testing::EnvVar;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// text, not an error.
std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number of policy-value reads the registry service got.
std::size_t PolicyReads(ServiceSimulator& simulator) {
    std::size_t reads = 0;
    for (const auto& c : simulator.Host().Commands())
        if (c.Module == "WindowsRegistryService" && c.Command == 4 &&
            c.Message.find("FeatureFileLocation") != std::string::npos)
            ++reads;
    return reads;
}

class SampleProfileFeatureSwitchTest : public SimulatorTest {
protected:
    SampleProfileFeatureSwitchTest() {
        // Set in the constructor, so the list is in place before Start builds the host.
        scope.PackagedList(FileText(VELMO_PACKAGED_FEATURE_LIST));
        // "restart" reloads the instance, as the application's host does.
        QX::AppFramework::AppLifecycle::ReactHostReload::Publish(*settings.Properties, [this] {
            // js is still null when this is published; it is used only when restart is called, by
            // which time Start has filled it.
            js->Instance().Reload();
            return Platform::WinRT::AsyncAction::CompletedAction();
        });
    }
    // Separate from the constructor so that a test can choose and start its simulator first.
    void Start() {
        js = std::make_unique<::Velmo::Testing::HostHarness>(
            std::vector<std::shared_ptr<Platform::React::IReactPackageProvider>>{
                QX::AppFramework::Logging::MakeReactPackageProvider(),
                QX::AppFramework::AppLifecycle::MakeReactPackageProvider(), FS::MakeReactPackageProvider()},
            settings);
    }
    std::string Answer() {
        auto answer = js->Call("FeatureSwitchModule", "getFeatureSwitchData");
        EXPECT_TRUE(answer.ok()) << answer.error.value_or("");
        return answer.ok() ? answer.result->get<std::string>() : std::string();
    }
    std::vector<Json> Logs() {
        // An empty job run to its end on the JS dispatcher lets log events queued before it
        // arrive, so the events read next include them.
        js->Instance().Context().JSDispatcher().RunSync([] {});
        std::vector<Json> records;
        for (const auto& e : js->Events())
            if (e.name == "handleLogging") records.push_back(e.args[0]);
        return records;
    }

    // Cleared for the whole test, as the expected country must not depend on the locale or region
    // of the machine running it.
    EnvVar lang{"LANG", std::nullopt}, all{"LC_ALL", std::nullopt}, messages{"LC_MESSAGES", std::nullopt},
        region{"VELMO_HOME_REGION", std::nullopt};
    FS::Testing::FeatureSwitchTestScope scope;
    Platform::React::ReactInstanceSettings settings;
    // Declared last and so destroyed first, while the settings, the scope and the environment it
    // runs with still exist.
    std::unique_ptr<::Velmo::Testing::HostHarness> js;
};

TEST_F(SampleProfileFeatureSwitchTest, TheSampleMachineEnablesThePackagedListsPassingFeaturesOnceForTheProcess) {
    ServeFile(VELMO_SAMPLE_PROFILE);
    Start();
    // Both calls are sent before an answer is awaited, so they can overlap. They must share one
    // computation: the same text, and one policy read in all.
    js->Bridge().HandleLine(R"({"id":"a","module":"FeatureSwitchModule","method":"getFeatureSwitchData"})");
    js->Bridge().HandleLine(R"({"id":"b","module":"FeatureSwitchModule","method":"getFeatureSwitchData"})");
    const std::string text = *js->WaitForAnswer("a").result;
    EXPECT_EQ(*js->WaitForAnswer("b").result, text);
    EXPECT_EQ(PolicyReads(*simulator), 1u);

    Json data = ParseJson(text)["featureSwitchData"];
    EXPECT_EQ(data["machineProps"], ParseJson(R"({"country":"US","sysFamily":"Kaviro 14 Gen 2",)"
                                              R"("platform":["Commercial","*"],"ssid":"QX-MB-2207"})"));
    const Json packaged = ParseJson(FileText(VELMO_PACKAGED_FEATURE_LIST));
    std::vector<std::string> enabled;
    // Each record must match the packaged one exactly, and the order of the names is checked too,
    // so the answer has to keep its members in a fixed order.
    for (const auto& [name, record] : data["features"].items()) {
        enabled.push_back(name);
        EXPECT_EQ(record, packaged[name]) << name;
    }
    EXPECT_EQ(enabled, (std::vector<std::string>{"firstUseModule", "settingsModule", "keyboardModule", "globalModule",
                                                 "kaviroModule", "audioControlModule"}));
    EXPECT_TRUE(Logs().empty());

    // From here on the counts must stand still: the result belongs to the process, so neither
    // another call nor a reloaded instance sends a command or opens a connection.
    const auto commands = simulator->Host().Commands().size();
    const auto opens = simulator->Host().Opens().size();
    EXPECT_EQ(Answer(), text);
    EXPECT_EQ(js->Call("LifecycleModule", "restart").result, Json(nullptr));
    EXPECT_EQ(Answer(), text);
    EXPECT_EQ(simulator->Host().Commands().size(), commands) << "later calls send nothing";
    EXPECT_EQ(simulator->Host().Opens().size(), opens);
}

TEST_F(SampleProfileFeatureSwitchTest, WithTheWmiServiceFailingTheMachineStaysInitialAndOneWarningIsLogged) {
    Json profile = ServiceSimulator::ReadProfile(VELMO_SAMPLE_PROFILE);
    const auto status = Qx::Bridge::Client::SDKs::WMISDK::Enums::WMIServiceErrors::GetWmiClassInvalidError;
    // The class entry is replaced by a bare status, so a read of Win32_BaseBoard fails while the
    // rest of the profile is unchanged.
    profile["services"]["WMIService"]["namespaces"]["ROOT\\CIMV2"]["Win32_BaseBoard"] = StatusData(status);
    // The changed profile lives in memory only, so the folder of the sample file is passed along
    // with it.
    simulator = std::make_unique<ServiceSimulator>(profile, std::filesystem::path(VELMO_SAMPLE_PROFILE).parent_path());
    simulator->Start();
    Start();
    const std::string text = Answer();
    // One failed query leaves all four machine fields empty, not just ssid, and no feature
    // enabled.
    EXPECT_EQ(ParseJson(text)["featureSwitchData"],
              ParseJson(R"({"machineProps":{"country":"","sysFamily":"","platform":[],"ssid":""},"features":{}})"));
    auto logs = Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["severity"], "WARN");
    EXPECT_EQ(logs[0]["extension"], "FeatureSwitchManager");
    EXPECT_EQ(logs[0]["logMessage"],
              "GetInstanceAsync error: QX.AppFramework.FeatureSwitch FeatureSwitchManager GetDeviceInfoAsync "
              "TryGetSsidAsync error: " +
                  *Qx::Bridge::Client::SDKs::WMISDK::Enums::WMIServiceErrors::ErrorMessages().at(status));
    // The failed outcome is kept as well: the second call gives the same text, and Logs, which
    // collects from all events so far, still holds one warning.
    EXPECT_EQ(Answer(), text);
    EXPECT_EQ(Logs().size(), 1u);
}

}  // namespace
}  // namespace Velmo::Tools::Services
