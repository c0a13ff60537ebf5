/*
 * Exercises "RCTButtonView" from the JavaScript side: the tests send properties, input and child
 * commands through a TessalHost and check the element tree and the events that come back. They
 * cover clicks and corners, state colours, children, the drop-down menu and the theme switch.
 * Several steps depend on what earlier ones left in the same host, above all where a colour is
 * stored but not yet shown, so their order matters. An empty string is what they expect from a
 * call that succeeds.
 */
#include <gtest/gtest.h>

#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;
using ::Velmo::Platform::WinRT::ApiInformation;

namespace {
// Builds a complete "menu" property: the items, the five colours and the reading direction.
Json Menu(bool rtl, Json items) {
    Json styles;
    for (const char* k : {"background", "itemText", "itemTextHover", "itemTextPressed", "itemTextDisabled"})
        styles[k] = {{"color", "#102030"}};
    // Overwrites the shared colour set in the loop, so that a hovered item can be told from one at
    // rest.
    styles["itemTextHover"] = {{"color", "#AABBCC"}};
    return {{"config", {{"menuItems", std::move(items)}}}, {"styles", styles}, {"isRTL", rtl}};
}
}  // namespace

TEST(ButtonView, AClickSendsChangeWithTheTagAndCornersKeepTheirRadii) {
    TessalHost host;
    ASSERT_EQ(host.Show(12, "RCTButtonView", {{"title", "Save"}}), "");
    EXPECT_EQ(host.Input(12, "click"), "");
    // The host lists an event under "top" plus its registered name, here "Change".
    auto changes = host.Events("topChange");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, 12);
    // The tag is the number 12 in the event's address but the text "12" in its payload.
    EXPECT_EQ(changes[0].second, "12");

    // The uniform radius is applied first and the single corner then replaces one of the four,
    // which gives 8,4,4,4.
    EXPECT_EQ(host.Update(12, {{"borderRadius", 4}, {"borderTopLeftRadius", 8}}), "");
    EXPECT_EQ(host.Tree(12)["props"]["CornerRadius"], "8,4,4,4");
    // The rejected negative value must leave the radii as they were.
    EXPECT_NE(host.Update(12, {{"borderBottomLeftRadius", -1}}), "");
    EXPECT_EQ(host.Tree(12)["props"]["CornerRadius"], "8,4,4,4");
}

TEST(ButtonView, StateColoursAreOwnResourcesAndShowAfterTheRestyle) {
    TessalHost host;
    ASSERT_EQ(host.Show(3, "RCTButtonView"), "");
    // 0xFF112233 as the JavaScript's processed colour numbers.
    ASSERT_EQ(host.Update(3, {{"backgroundColorHovered", 0xFF112233u},
                              {"backgroundColorDisabled", 0xFF445566u},
                              {"backgroundColorPressed", 0xFF778899u}}),
              "");
    auto tree = host.Tree(3);
    EXPECT_EQ(tree["resources"]["ButtonBackgroundPointerOver"], "#FF112233");
    // The pressed colour also serves as both focus brushes.
    EXPECT_EQ(tree["props"]["FocusVisualPrimaryBrush"], "#FF778899");
    EXPECT_EQ(tree["props"]["FocusVisualSecondaryBrush"], "#FF778899");
    host.Input(3, "pointerEnter");
    // Reads the colour from the template's "RootGrid" part, which is what is really drawn, rather
    // than from the stored resource.
    EXPECT_EQ(Part(host.Tree(3), "RootGrid", "Background"), "#FF112233");
    host.Input(3, "press");
    EXPECT_EQ(Part(host.Tree(3), "RootGrid", "Background"), "#FF778899");
    host.Input(3, "release");
    // The disabled colour was written last without a restyle, but the pressed colour's restyle came after
    // it, so it shows too.
    host.Update(3, {{"disabled", true}});
    EXPECT_EQ(host.Tree(3)["visualState"], "Disabled");
    EXPECT_EQ(Part(host.Tree(3), "RootGrid", "Background"), "#FF445566");
    // A later disabled colour without a restyle does not show until the next restyle.
    host.Update(3, {{"backgroundColorDisabled", 0xFF000001u}});
    EXPECT_EQ(Part(host.Tree(3), "RootGrid", "Background"), "#FF445566");
    // A hovered text colour has nothing to do with the disabled background, but its setter
    // restyles the view and so brings out the colour stored before.
    host.Update(3, {{"foregroundColorHovered", 0xFF000002u}});
    EXPECT_EQ(Part(host.Tree(3), "RootGrid", "Background"), "#FF000001");
}

// Follows the button's single content slot from a title to one child, then to another, then to
// nothing.
TEST(ButtonView, ChildrenReplaceTheContentAndRemovingEmptiesIt) {
    TessalHost host;
    host.Show(2, "RCTButtonView", {{"title", "Title"}});
    host.Create(3, "RCTPathIconView");
    host.Create(4, "RCTPathIconView");
    EXPECT_EQ(host.Add(2, 3), "");
    EXPECT_EQ(host.Tree(2)["content"]["tag"], 3);  // an added child shows
    // The replacement is addressed by the old child's tag, not by its position.
    EXPECT_EQ(host.Send({{"ui", "replaceChild"}, {"parent", 2}, {"old", 3}, {"tag", 4}}), "");
    EXPECT_EQ(host.Tree(2)["content"]["tag"], 4);
    // Index 0 is the child now shown, as the button holds one at a time.
    EXPECT_EQ(host.Send({{"ui", "removeChildAt"}, {"parent", 2}, {"index", 0}}), "");
    EXPECT_FALSE(host.Tree(2).contains("content"));  // the title went too
}

TEST(ButtonView, MenuBuildsStyledItemsWithIconsAndPlacesTheFlyoutByReadingDirection) {
    TessalHost host;
    ASSERT_EQ(host.Show(5, "RCTButtonView"), "");
    // Four items go in and three come out. They cover a directional icon, missing text, an unknown
    // icon and a disabled item with a null icon.
    Json items = Json::array({
        {{"id", 7}, {"text", "Left"}, {"icon", "arrow-left"}, {"hasDirectionalMeaning", true}},
        {{"id", 8}},                                             // no text, no icon
        {{"id", 9}, {"text", "Bad"}, {"icon", "no-such-icon"}},  // left out
        {{"id", 10}, {"text", "Off"}, {"disabled", true}, {"icon", nullptr}},
    });
    ASSERT_EQ(host.Update(5, {{"menu", Menu(true, items)}}), "");
    auto flyout = host.Tree(5)["flyout"];
    EXPECT_EQ(flyout["type"], "MenuFlyout");
    // Right to left reading aligns the flyout with the button's left edge; left to right uses the
    // right edge further down.
    EXPECT_EQ(flyout["props"]["Placement"], "BottomEdgeAlignedLeft");
    EXPECT_EQ(flyout["props"]["MenuFlyoutPresenterStyle"]["key"], "TessalMenuFlyout");
    // Item 9 is dropped, so index 2 below is item 10.
    ASSERT_EQ(flyout["items"].size(), 3u);
    EXPECT_EQ(flyout["items"][0]["props"]["Text"], "Left");
    // The arrow is mirrored because the item is marked as directional and the menu is right to
    // left.
    EXPECT_EQ(flyout["items"][0]["icon"]["props"]["FlowDirection"], "RightToLeft");
    // An item without text shows the word "null" instead of being left out.
    EXPECT_EQ(flyout["items"][1]["props"]["Text"], "null");
    EXPECT_FALSE(flyout["items"][1].contains("icon"));
    EXPECT_EQ(flyout["items"][2]["props"]["IsEnabled"], false);
    EXPECT_EQ(flyout["items"][0]["props"]["Style"]["key"], "TessalMenuFlyoutItem");

    // Opening, hovering an item (the menu's hover colour, written into the dictionary copy), clicking it.
    host.Input(5, "click");
    // The item is read again after the click that opens the menu, as its "ref" is what the next
    // inputs aim at.
    auto item = host.Tree(5)["flyout"]["items"][0];
    ASSERT_EQ(host.Input(5, "pointerEnter", {{"ref", item["ref"]}}), "");
    // The six-digit #AABBCC gains full opacity and becomes #FFAABBCC.
    EXPECT_EQ(Part(host.Tree(5)["flyout"]["items"][0], "TextBlock", "Foreground"), "#FFAABBCC");
    ASSERT_EQ(host.Input(5, "click", {{"ref", item["ref"]}}), "");
    // Clicking an item also closes the flyout, which is why a closed event is expected below.
    EXPECT_FALSE(host.Tree(5)["flyout"]["isOpen"]);
    // The numeric id 7 arrives as text.
    EXPECT_EQ(host.Events("topItemClick").at(0).second, "7");
    EXPECT_EQ(host.Events("topMenuOpened").at(0).second, "5");
    EXPECT_EQ(host.Events("topMenuClosed").at(0).second, "5");

    ASSERT_EQ(host.Update(5, {{"menu", Menu(false, items)}}), "");
    EXPECT_EQ(host.Tree(5)["flyout"]["props"]["Placement"], "BottomEdgeAlignedRight");
    // The same directional icon is left unmirrored when the menu reads left to right.
    EXPECT_FALSE(host.Tree(5)["flyout"]["items"][0]["icon"]["props"].contains("FlowDirection"));
    // Pretends that the platform lacks this placement value. The same right to left menu must then
    // fall back to plain "Bottom".
    ApiInformation::SetEnumNamedValuePresent("Windows.UI.Xaml.Controls.Primitives.FlyoutPlacementMode",
                                             "BottomEdgeAlignedLeft", false);
    ASSERT_EQ(host.Update(5, {{"menu", Menu(true, items)}}), "");
    EXPECT_EQ(host.Tree(5)["flyout"]["props"]["Placement"], "Bottom");
}

TEST(ButtonView, MenuFailuresKeepTheFlyoutAndAnEmptyListRemovesIt) {
    TessalHost host;
    host.Show(5, "RCTButtonView", {{"menu", Menu(false, {{{"id", 1}, {"text", "One"}}})}});
    // The reference identifies the flyout object, so finding it unchanged later proves that the
    // old menu was kept and not rebuilt.
    auto before = host.Tree(5)["flyout"]["ref"];
    // The error text starts with the name of the property that failed.
    EXPECT_EQ(host.Update(5, {{"menu", Json::object()}}),
              "menu: The given key 'config' was not present in the dictionary.");
    auto bad = Menu(false, {{{"id", 1}}});
    // A three-digit colour is not accepted, and one bad style is enough to refuse the whole menu.
    bad["styles"]["itemTextPressed"] = {{"color", "#0f0"}};
    EXPECT_NE(host.Update(5, {{"menu", bad}}), "");
    EXPECT_EQ(host.Tree(5)["flyout"]["ref"], before);
    // A "menuItems" that is not a list counts as empty and removes the flyout. No styles are
    // needed for that.
    EXPECT_EQ(host.Update(5, {{"menu", {{"config", {{"menuItems", "none"}}}}}}), "");
    EXPECT_FALSE(host.Tree(5).contains("flyout"));
}

TEST(ButtonView, TheThemeRequestRestylesTheViewsWithTheOtherThemesBrushes) {
    TessalHost host;
    host.Show(2, "RCTButtonView");
    // The default background is a translucent black in the light theme and a translucent white in
    // the dark one.
    EXPECT_EQ(Part(host.Tree(2), "RootGrid", "Background"), "#33000000");
    EXPECT_EQ(host.Send({{"ui", "theme"}, {"theme", "Dark"}}), "");
    EXPECT_EQ(Part(host.Tree(2), "RootGrid", "Background"), "#33FFFFFF");
    // The theme names are case-sensitive, so "dark" is refused.
    EXPECT_EQ(host.Send({{"ui", "theme"}, {"theme", "dark"}}), "\"theme\" must be \"Light\" or \"Dark\".");
    EXPECT_EQ(host.Send({{"ui", "theme"}, {"theme", "Light"}}), "");
    // Switching back restores the first colour, so the theme change works in both directions.
    EXPECT_EQ(Part(host.Tree(2), "RootGrid", "Background"), "#33000000");
}
