/*
 * Drives the navigation view through a test host, from registration to items, pane, window width
 * and header, and checks what comes back. A test shows or creates a view under a numeric tag,
 * changes it with props, commands or simulated input, then reads the view tree and the recorded
 * events. Calls such as Show and Update answer with an error text, so an empty string means
 * success. Created views stay unloaded until they are added under tag 1.
 */
#include <gtest/gtest.h>

#include "framework/logging/LoggingModule.h"
#include "testing/ViewTestHost.h"
#include "ui/elements/ReactPackageProvider.h"

namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Testing::FindNamed;
using ::Velmo::Testing::Part;
namespace Logging = QX::AppFramework::Logging;

constexpr const char* kView = "RCTNavigationView";

// The component's provider and the logging module the failure path writes through.
class ElementsHost : public ::Velmo::Testing::ViewHost {
public:
    ElementsHost()
        : ViewHost({QX::AppFramework::Elements::MakeReactPackageProvider(), Logging::MakeReactPackageProvider()},
                   VELMO_ELEMENTS_ASSETS) {}
    Json Props(int tag) { return Tree(tag)["props"]; }
    Json Window(double width) {
        return Harness().Request({{"ui", "window"}, {"width", width}}).result.value_or(Json());
    }
};

class NavigationViewTest : public ::testing::Test {
protected:
    // The logging module caches the first instance's module: each test starts without one.
    struct FreshLogging {
        FreshLogging() { Logging::LoggingModule::ResetForTesting(); }
        ~FreshLogging() { Logging::LoggingModule::ResetForTesting(); }
    } logging_;
    // Declared after logging_, so the host is built once the cached module is cleared and is
    // destroyed before it is cleared again; swapping the two members would break that order.
    ElementsHost host;
};

std::vector<std::string> Names(const Json& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.value("name", ""));
    return out;
}

// Walks the menu and then the footer and joins the names of the selected items, so a second
// selected item shows up as, for example, "ab" and fails a comparison with one name. An empty
// result means that nothing is selected.
std::string SelectedName(const Json& tree) {
    std::string selected;
    auto visit = [&](const Json& items) {
        for (const auto& e : items)
            if (e["props"].value("IsSelected", false)) selected += e.value("name", "?");
    };
    visit(tree["menuItems"]);
    visit(tree["paneFooter"]["children"]);
    return selected;
}

TEST_F(NavigationViewTest, RegistersTheNavigationViewAloneWithItsCommandsAndEvents) {
    auto managers = host.Harness().Request({{"viewManagers", true}}).result.value();
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0]["registrationName"], "ReactNavigationView");
    EXPECT_EQ(managers[0]["name"], kView);
    EXPECT_EQ(managers[0]["provider"], "QX.AppFramework.Elements.ReactPackageProvider");
    EXPECT_EQ(managers[0]["commands"], (Json{{"OpenDrawer", 0}, {"CloseDrawer", 1}, {"ToggleDrawer", 2}}));
    EXPECT_EQ(managers[0]["events"]["topSelectionChanged"]["registrationName"], "onSelectionChanged");
    EXPECT_EQ(managers[0]["events"]["topDrawerOpen"]["registrationName"], "onDrawerOpen");
    EXPECT_EQ(managers[0]["props"]["openPaneLength"], "number");
}

TEST_F(NavigationViewTest, ItemsGoToMenuOrFooterAndTheInitialRouteIsSelectedSilently) {
    ASSERT_EQ(host.Show(2, kView), "");
    // Item a has isFooter false and is still expected in the footer, while b and c, without the
    // key, are expected in the menu. The tag of b is the text "2", which must be accepted like a
    // number.
    ASSERT_EQ(host.Update(2, {{"navViewItems", R"([
        {"testID":"a","content":"Home","tag":1,"isFooter":false},
        {"testID":"b","content":{"k":1},"tag":"2","initialRoute":true},
        {"testID":"c","icon":null,"tag":3}])"}}),
              "");
    auto tree = host.Tree(2);
    EXPECT_EQ(Names(tree["menuItems"]), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(Names(tree["paneFooter"]["children"]), (std::vector<std::string>{"a"}));
    EXPECT_EQ(SelectedName(tree), "b");
    EXPECT_TRUE(host.Events("topSelectionChanged").empty());
    const auto& a = tree["paneFooter"]["children"][0];
    EXPECT_EQ(a["content"], "Home");
    EXPECT_EQ(a["props"]["FontSize"], 15.0);
    EXPECT_EQ(a["props"]["FontFamily"], "./ReactNativeTessal/Assets/QXSimplifiedLight.ttf#QX Simplified");
    // Content that is not text is expected as its JSON text, and the null icon in the next check
    // counts as no icon.
    EXPECT_EQ(tree["menuItems"][0]["content"], R"({"k":1})");
    EXPECT_FALSE(tree["menuItems"][1].contains("icon"));

    // With two marked items the last one wins. The third case marks x with the text "true" instead
    // of a boolean, which must not make the items fail; x is also the first item, so it is
    // selected either way.
    const std::vector<std::pair<std::string, std::string>> selections = {
        {R"([{"testID":"x","isFooter":null},{"testID":"y"}])", "x"},  // none marked: the first created
        {R"([{"testID":"x","initialRoute":true},{"testID":"y","initialRoute":true}])", "y"},
        {R"([{"testID":"x","initialRoute":"true"},{"testID":"y"}])", "x"},
    };
    for (const auto& [items, selected] : selections) {
        ASSERT_EQ(host.Show(3, kView, {{"navViewItems", items}}), "");
        EXPECT_EQ(SelectedName(host.Tree(3)), selected) << items;
        host.Send({{"ui", "drop"}, {"tag", 3}});
    }
    auto icon = R"([{"testID":"i","icon":"ms-appx:///Assets/home.png"}])";
    ASSERT_EQ(host.Show(4, kView, {{"navViewItems", icon}}), "");
    auto iconNode = host.Tree(4)["menuItems"][0]["icon"];
    EXPECT_EQ(iconNode["type"], "BitmapIcon");
    EXPECT_EQ(iconNode["props"]["UriSource"], "ms-appx:///Assets/home.png");
    EXPECT_EQ(iconNode["props"]["Width"], 15.0);
}

TEST_F(NavigationViewTest, FailedItemsCloseThePaneHideTheToggleAndLogOneError) {
    // After the relative icon come an empty list, text that does not parse, an object in place of
    // the array, an element that is not an object, and tags that are not a number, not whole or
    // out of range: 2147483648 is one more than the largest std::int32_t.
    const std::vector<std::string> bad = {
        R"([{"testID":"ok"},{"testID":"bad","icon":"Assets/home.png"}])",  // relative icon, after a placed item
        "[]",
        "not json",
        R"({"testID":"x"})",
        "[1]",
        R"([{"tag":"x"}])",
        R"([{"tag":4.5}])",
        R"([{"tag":2147483648}])",
    };
    int tag = 10;
    std::size_t logged = 0;
    for (const auto& items : bad) {
        ++tag;
        ASSERT_EQ(host.Show(tag, kView), "");
        EXPECT_EQ(host.Update(tag, {{"navViewItems", items}}), "") << items;  // nothing reaches the host
        auto tree = host.Tree(tag);
        EXPECT_EQ(tree["props"]["IsPaneOpen"], false) << items;
        EXPECT_EQ(tree["props"]["IsPaneToggleButtonVisible"], false) << items;
        EXPECT_EQ(Part(tree, "TogglePaneButton", "Visibility"), "Collapsed") << items;
        // Waits for the running total of log events, which is 1 after the first text and 8 after
        // the last; the size check that follows catches a failure that logs more than once.
        auto logs = host.Harness().WaitForEvents("handleLogging", ++logged);
        ASSERT_EQ(logs.size(), logged) << items;
        EXPECT_EQ(logs.back().args[0]["extension"], "QX.AppFramework.Elements.ReactNavigationView.SetNavItem");
        EXPECT_EQ(logs.back().args[0]["severity"], "ERROR");
        // Tag 11 belongs to the first text, since the counter is raised before use: the item
        // placed before the relative icon failed stays in the menu.
        if (tag == 11) {
            EXPECT_EQ(Names(tree["menuItems"]), (std::vector<std::string>{"ok"}));
        }
    }
    // A view that still has its selection from before takes "[]" without failing.
    ASSERT_EQ(host.Show(30, kView, {{"navViewItems", R"([{"testID":"a"}])"}}), "");
    ASSERT_EQ(host.Update(30, {{"navViewItems", "[]"}}), "");
    EXPECT_FALSE(host.Props(30).contains("IsPaneToggleButtonVisible"));
    // Pane events are subtracted, so the rest must equal the 8 failures logged above: the accepted
    // empty list adds neither a log nor a selection event.
    EXPECT_EQ(host.Harness().Events().size() - host.Events("topDrawerOpen").size(), logged);
}

TEST_F(NavigationViewTest, TapAndEnterSendTheItemTag) {
    ASSERT_EQ(host.Show(2, kView, {{"navViewItems", R"([{"testID":"four","tag":4},{"testID":"none"}])"}}), "");
    ASSERT_EQ(host.Input(2, "tap", {{"name", "four"}}), "");
    ASSERT_EQ(host.Input(2, "tap", {{"name", "none"}}), "");
    EXPECT_EQ(SelectedName(host.Tree(2)), "none");
    ASSERT_EQ(host.Input(2, "key", {{"name", "four"}, {"key", "Enter"}}), "");
    // Space is expected to send nothing: the two taps and Enter make up the three events, with 4,
    // 0 for the item without a tag, and 4.
    ASSERT_EQ(host.Input(2, "key", {{"name", "four"}, {"key", "Space"}}), "");
    auto events = host.Events("topSelectionChanged");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (std::pair<Json, Json>(2, 4)));
    EXPECT_EQ(events[1].second, 0);
    EXPECT_EQ(events[2].second, 4);
}

TEST_F(NavigationViewTest, OpenByDefaultAndTheCommandsDriveThePane) {
    ASSERT_EQ(host.Create(2, kView, {{"openByDefault", false}}), "");
    EXPECT_EQ(host.Props(2)["IsPaneOpen"], true);  // open until it is loaded
    // Adding the view to its parent loads it, and this is when openByDefault false closes the
    // pane.
    ASSERT_EQ(host.Add(1, 2), "");
    EXPECT_EQ(host.Props(2)["IsPaneOpen"], false);
    ASSERT_EQ(host.Command(2, "ToggleDrawer"), "");
    ASSERT_EQ(host.Command(2, "OpenDrawer"), "");
    EXPECT_EQ(host.Props(2)["IsPaneOpen"], true);
    ASSERT_EQ(host.Input(2, "click", {{"name", "TogglePaneButton"}}), "");
    ASSERT_EQ(host.Command(2, "CloseDrawer"), "");
    auto drawer = host.Events("topDrawerOpen");
    std::vector<Json> payloads;
    for (const auto& [tag, open] : drawer) payloads.push_back(open);
    // The first false comes from loading, true from ToggleDrawer and the second false from the
    // click on the button. OpenDrawer on an open pane and CloseDrawer on a closed one send
    // nothing.
    EXPECT_EQ(payloads, (std::vector<Json>{false, true, false}));
}

TEST_F(NavigationViewTest, WindowWidthDrivesTheDisplayModeAndTheToggleStyle) {
    ASSERT_EQ(host.Show(2, kView, {{"openPaneLength", 280}}), "");
    EXPECT_EQ(host.Props(2)["DisplayMode"], "Expanded");  // at the default 1280
    EXPECT_EQ(host.Window(500), (Json{{"x", 0.0}, {"y", 0.0}, {"width", 500.0}, {"height", 800.0}}));
    auto props = host.Props(2);
    EXPECT_EQ(props["DisplayMode"], "Minimal");
    EXPECT_EQ(props["CustomHeaderGridVisibility"], "Collapsed");
    EXPECT_EQ(props["PaneToggleButtonStyle"]["key"], "MinimalNavigationMenuStyleWhite");

    ASSERT_EQ(host.Command(2, "CloseDrawer"), "");
    EXPECT_EQ(host.Props(2)["PaneToggleButtonStyle"]["key"], "MinimalNavigationMenuStyleWhite");
    ASSERT_EQ(host.Command(2, "OpenDrawer"), "");
    props = host.Props(2);
    EXPECT_EQ(props["PaneToggleButtonStyle"]["key"], "PaneToggleButtonStyle");
    EXPECT_EQ(props["CustomHeaderGridVisibility"], "Visible");
    // The header takes the 280 given as openPaneLength while the pane is open in Minimal mode; the
    // Expanded check below expects 48 instead.
    EXPECT_EQ(props["CustomHeaderGridWidth"], 280.0);
    EXPECT_EQ(props["HeaderTextVisibility"], "Visible");
    EXPECT_EQ(Part(host.Tree(2), "TogglePaneButton", "Style")["key"], "PaneToggleButtonStyle");
    // The theme changes while the pane is open, so the closing that follows must pick the style
    // for the dark theme.
    ASSERT_EQ(host.Send({{"ui", "theme"}, {"theme", "Dark"}}), "");
    ASSERT_EQ(host.Command(2, "CloseDrawer"), "");
    EXPECT_EQ(host.Props(2)["PaneToggleButtonStyle"]["key"], "MinimalNavigationMenuStyle");

    ASSERT_EQ(host.Command(2, "OpenDrawer"), "");
    host.Window(1200);
    props = host.Props(2);
    EXPECT_EQ(props["DisplayMode"], "Expanded");
    EXPECT_EQ(props["HeaderTextVisibility"], "Collapsed");
    EXPECT_EQ(props["CustomHeaderGridWidth"], 48.0);
    EXPECT_EQ(props["PaneToggleButtonStyle"]["key"], "PaneToggleButtonStyle");
    // Widths of 500, 700 and 1200 give Minimal, Compact and Expanded in this test; a width of 0 is
    // refused with an error.
    host.Window(700);
    EXPECT_EQ(host.Props(2)["DisplayMode"], "Compact");
    EXPECT_NE(host.Send({{"ui", "window"}, {"width", 0}}), "");
}

TEST_F(NavigationViewTest, EachViewKeepsItsOwnStateAndHandlersActOnTheRaisingView) {
    ASSERT_EQ(host.Create(2, kView, {{"openByDefault", false}, {"navViewItems", R"([{"testID":"a2","tag":2}])"}}), "");
    ASSERT_EQ(host.Create(3, kView, {{"navViewItems", R"([{"testID":"a3","tag":3}])"}}), "");
    ASSERT_EQ(host.Add(1, 2), "");
    ASSERT_EQ(host.Add(1, 3), "");
    EXPECT_EQ(host.Props(2)["IsPaneOpen"], false);
    EXPECT_EQ(host.Props(3)["IsPaneOpen"], true);
    ASSERT_EQ(host.Input(2, "tap", {{"name", "a2"}}), "");
    EXPECT_EQ(host.Events("topSelectionChanged"), (std::vector<std::pair<Json, Json>>{{2, 2}}));
    ASSERT_EQ(host.Command(3, "CloseDrawer"), "");
    auto drawer = host.Events("topDrawerOpen");
    // The first event is view 2 closing at load; the second must carry tag 3, the view that
    // received the command.
    ASSERT_EQ(drawer.size(), 2u);
    EXPECT_EQ(drawer[1], (std::pair<Json, Json>(3, false)));
    EXPECT_EQ(host.Props(3)["CustomHeaderGridWidth"], 48.0);
    EXPECT_EQ(host.Props(2)["CustomHeaderGridWidth"], 48.0);  // from its own closing at load
}

TEST_F(NavigationViewTest, TheContentIsTheOneChild) {
    ASSERT_EQ(host.Show(2, kView), "");
    for (int tag : {3, 4, 5}) ASSERT_EQ(host.Create(tag, "RCTNavigationView"), "");
    ASSERT_EQ(host.Add(2, 3), "");
    EXPECT_EQ(host.Tree(2)["content"]["tag"], 3);
    ASSERT_EQ(host.Send({{"ui", "replaceChild"}, {"parent", 2}, {"old", 3}, {"tag", 4}}), "");
    EXPECT_EQ(host.Tree(2)["content"]["tag"], 4);
    ASSERT_EQ(host.Send({{"ui", "removeChildAt"}, {"parent", 2}, {"index", 0}}), "");
    EXPECT_FALSE(host.Tree(2).contains("content"));
}

TEST_F(NavigationViewTest, HeaderAndColours) {
    ASSERT_EQ(host.Show(2, kView, {{"headerText", "Velmo"}, {"headerIcon", "ms-appx:///Assets/logo.png"}}), "");
    // A null header text is taken without an error and leaves "Velmo" in place.
    ASSERT_EQ(host.Update(2, {{"headerText", nullptr},
                              {"navigationBackgroundColor", "#FF102030"},
                              {"selectionIndicatorColor", "Red"}}),
              "");
    auto tree = host.Tree(2);
    EXPECT_EQ(tree["props"]["HeaderTextContent"], "Velmo");
    EXPECT_EQ(Part(tree, "HeaderText", "Text"), "Velmo");
    EXPECT_EQ(tree["props"]["HeaderIcon"], "ms-appx:///Assets/logo.png");
    EXPECT_EQ(tree["resources"]["NavigationViewDefaultPaneBackground"], "#FF102030");
    EXPECT_EQ(tree["resources"]["NavigationViewExpandedPaneBackground"], "#FF102030");
    EXPECT_EQ(tree["resources"]["NavigationViewSelectionIndicatorForeground"], "#FFFF0000");
    // Unlike bad items, these values are reported to the host as errors: a relative icon address,
    // a colour of five digits and an unknown colour name.
    for (Json props : {Json{{"headerIcon", "logo.png"}}, Json{{"navigationBackgroundColor", "#12345"}},
                       Json{{"selectionIndicatorColor", "nocolour"}}})
        EXPECT_NE(host.Update(2, props), "") << props;
    EXPECT_EQ(host.Tree(2)["props"]["HeaderIcon"], "ms-appx:///Assets/logo.png");
}

}  // namespace
