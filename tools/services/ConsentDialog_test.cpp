// The privacy settings dialog end to end: the privacy module through the bridge, the consent UI on the UI
// thread, and the simulator's analytics agent serving the sample profile, as a user of the dialog meets it.
#include <gtest/gtest.h>

#include <future>

#include "analytics/modules/PrivacyModule.h"
#include "testing/HostHarness.h"
#include "testing/PackageScope.h"
#include "testing/TestSupport.h"
#include "tools/services/AnalyticsAgent.h"
#include "tools/services/ServiceTestSupport.h"

namespace Velmo::Tools::Services {
namespace {

// Whether the tree has an element of that name.
bool HasNamed(const Json& node, const std::string& name) {
    // Depth first: a node's own "name" is compared before its members, and the first match ends
    // the search. A string, number or null below an object has no children and falls through to
    // false, which is what ends the recursion.
    if (node.is_object()) {
        if (auto it = node.find("name"); it != node.end() && *it == name) return true;
        for (const auto& [key, value] : node.items())
            if (HasNamed(value, name)) return true;
    } else if (node.is_array()) {
        for (const auto& value : node)
            if (HasNamed(value, name)) return true;
    }
    return false;
}

class ConsentDialogEndToEnd : public Testing::SimulatorTest {
protected:
    // Fixture members are built in declaration order before SetUp runs, so the package scope and
    // the assets variable are in place when the harness is constructed, and the harness is
    // destroyed before either of them.
    void SetUp() override { ServeFile(VELMO_SAMPLE_PROFILE); }
    ::Velmo::Testing::PackageScope package;
    ::Velmo::Testing::EnvVar assets{"VELMO_PACKAGE_DIR", VELMO_CONSENT_UI_ASSETS};
    ::Velmo::Testing::HostHarness js{{QX::AppFramework::Privacy::MakeReactPackageProvider()}};
};

TEST_F(ConsentDialogEndToEnd, AChoiceReachesTheAgentAndDoneAnswersTheCall) {
    auto agent = SimulatedAnalyticsAgent::Of(simulator->Host());
    ASSERT_NE(agent, nullptr);
    ASSERT_EQ(agent->ConsentRecord()["processing_permissions"]["marketing"], "Unknown");
    // The call is answered only once the dialog is done, so it waits on its own thread while this
    // one does the clicking. Made here directly, it would block before the dialog could be
    // answered.
    auto call = std::async(std::launch::async, [&] { return js.Call("PrivacyModule", "showPrivacySettingsDialog"); });

    auto opened = js.WaitForEvents("dialogOpened");
    ASSERT_EQ(opened[0].emitter, "XamlDialogHost");
    // The id from the event addresses this dialog in the input requests below.
    auto dialog = opened[0].args["dialog"];
    auto dialogs = js.Request({{"ui", "dialogs"}});
    ASSERT_TRUE(dialogs.ok()) << *dialogs.error;
    ASSERT_EQ(dialogs.result->size(), 1u);
    EXPECT_EQ((*dialogs.result)[0]["type"], "ConsentDialog");
    EXPECT_TRUE(HasNamed((*dialogs.result)[0]["tree"], "marketing_Yes_rdoBtn"));

    auto click = [&](const char* name) {
        auto answer = js.Request({{"ui", "input"}, {"dialog", dialog}, {"name", name}, {"action", "click"}});
        EXPECT_TRUE(answer.ok()) << name << ": " << answer.error.value_or("");
    };
    click("marketing_Yes_rdoBtn");
    // Read before done_button is clicked: the choice has to reach the agent with the radio button
    // itself, not when the dialog closes.
    auto permissions = agent->ConsentRecord()["processing_permissions"];
    EXPECT_EQ(permissions["marketing"], "Accepted");
    EXPECT_EQ(permissions["product_enhancement"], "Accepted");  // as read
    click("done_button");

    // Blocks until the dialog is answered, so it must come after the click on done_button.
    auto answer = call.get();
    ASSERT_TRUE(answer.ok()) << answer.error.value_or("");
    EXPECT_EQ(*answer.result, 0);
    auto closed = js.WaitForEvents("dialogClosed");
    EXPECT_EQ(closed[0].args["result"], 0);
    EXPECT_EQ(*js.Request({{"ui", "dialogs"}}).result, Json::array());
}

}  // namespace
}  // namespace Velmo::Tools::Services
