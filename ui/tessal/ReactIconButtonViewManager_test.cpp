/*
 * Runs icon buttons inside a test host: property updates, pointer input and drops go in, and the
 * resulting view tree, events and console lines are checked. The cases cover sizing and templates,
 * failures that must not reach the host, tooltip interaction and the clean-up of a dropped button.
 * Tags name the views, and a "ref" identifies an object, so equal refs mean it was not replaced.
 */
#include <gtest/gtest.h>

#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;

namespace {
// Wraps the given content in a full set of styles, so that a test varies nothing but the content.
// The fractional font size is there to show what becomes of the fraction.
Json Tooltip(Json content) {
    Json font = {{"fontFamily", "Segoe"}, {"color", "#112233"}, {"fontSize", 12.7}};
    return {{"styles", {{"_background", {{"color", "#F0F0F0"}}}, {"title", font}, {"text", font}}},
            {"content", std::move(content)}};
}
Json IconScale(TessalHost& host, int tag) { return host.Tree(tag)["icon"]["props"]["Data"]["transform"]; }
}  // namespace

// The expected scales are size / 32: 24 gives 0.75 and 16 gives 0.5.
TEST(IconButtonView, IconSizeScalesTheIconAndCarriesIntoTheTemplates) {
    TessalHost host;
    ASSERT_EQ(host.Show(2, "RCTIconButtonView", {{"iconSize", 24}, {"icon", "check"}}), "");
    EXPECT_EQ(IconScale(host, 2)["scaleX"], 0.75);
    EXPECT_EQ(IconScale(host, 2)["scaleY"], 0.75);
    // The box in the template must follow the size as well, not just the drawing inside it.
    EXPECT_EQ(Part(host.Tree(2), "IconBox", "Width"), 24);
    host.Update(2, {{"iconSize", 16}});  // the current icon takes a new size at once
    EXPECT_EQ(IconScale(host, 2)["scaleX"], 0.5);

    // Label placement by exact word; the template keeps the stored size.
    host.Update(2, {{"labelPlacement", "left"}});
    EXPECT_EQ(host.Tree(2)["props"]["Template"]["key"], "LabelLeftTemplate");
    EXPECT_EQ(Part(host.Tree(2), "IconBox", "Width"), 16);
    // The capital letter makes this an unknown word, which falls back to the bottom template
    // without an error.
    host.Update(2, {{"labelPlacement", "Left"}});
    EXPECT_EQ(host.Tree(2)["props"]["Template"]["key"], "LabelBottomTemplate");

    // The 3 must show up in the primary focus visual alone; border and secondary visual have fixed
    // values.
    host.Update(2, {{"borderWidth", 3}});
    auto props = host.Tree(2)["props"];
    EXPECT_EQ(props["BorderThickness"], "1,1,1,1");
    EXPECT_EQ(props["FocusVisualPrimaryThickness"], "3,3,3,3");
    EXPECT_EQ(props["FocusVisualSecondaryThickness"], "0,0,0,0");
    EXPECT_EQ(props["UseSystemFocusVisuals"], false);
}

TEST(IconButtonView, FailuresGoToTheConsoleAndLeaveTheButtonAsItWas) {
    TessalHost host;
    ConsoleLines console;
    ASSERT_EQ(host.Show(2, "RCTIconButtonView", {{"icon", "check"}}), "");
    // Keeps the identity of the icon, so the check below proves that the same object stayed rather
    // than an equal new one.
    auto icon = host.Tree(2)["icon"]["ref"];
    EXPECT_EQ(host.Update(2, {{"icon", "no-such-icon"}}), "");  // no error reaches the host
    EXPECT_EQ(host.Tree(2)["icon"]["ref"], icon);

    ASSERT_EQ(host.Update(2, {{"tooltipFlyout", Tooltip({{"title", "T"}, {"placement", "bottomedgealignedleft"}})}}),
              "");
    auto flyout = host.Tree(2)["flyout"];
    // The lower-case word was accepted and came out as the properly cased placement name.
    EXPECT_EQ(flyout["props"]["Placement"], "BottomEdgeAlignedLeft");
    EXPECT_EQ(flyout["content"]["children"][0]["props"]["Text"], "T");
    // A missing description is shown as the literal text "null".
    EXPECT_EQ(flyout["content"]["children"][1]["props"]["Text"], "null");  // no description
    // 12.7 is cut down to 12; rounding would have given 13.
    EXPECT_EQ(flyout["content"]["children"][0]["props"]["FontSize"], 12);
    EXPECT_EQ(flyout["content"]["children"][0]["props"]["TextWrapping"], "Wrap");
    EXPECT_EQ(host.Update(2, {{"tooltipFlyout", Tooltip({{"placement", "bottm"}})}}), "");
    // A misspelt placement fails before a new flyout is attached, so the earlier one stays.
    EXPECT_EQ(host.Tree(2)["flyout"]["ref"], flyout["ref"]);
    auto lines = console.Lines();
    // One line for each of the two failing updates; the valid tooltip in between writes none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "The icon 'no-such-icon' is not in the icon dictionary.");
    EXPECT_EQ(lines[1], "bottm is an invalid FlyoutPlacementMode.");
}

TEST(IconButtonView, HoverModeClicksOnPointerEnterAndEveryEventSendsTheTag) {
    TessalHost host;
    ASSERT_EQ(host.Show(9, "RCTIconButtonView"), "");
    host.Update(9, {{"tooltipFlyout", Tooltip({{"interactionMode", "Press"}})}});
    host.Input(9, "pointerEnter");
    // In press mode, moving onto the button is not a click, so no Change is sent.
    EXPECT_TRUE(host.Events("topChange").empty());
    host.Update(9, {{"tooltipFlyout", Tooltip({{"interactionMode", "hover"}})}});
    host.Update(9, {{"tooltipFlyout", Tooltip({{"interactionMode", "press"}})}});  // stays hover
    // The pointer is already over the button, so it has to leave before it can enter again and
    // cause the hover click.
    host.Input(9, "pointerLeave");
    host.Input(9, "pointerEnter");
    EXPECT_EQ(host.Tree(9)["props"]["ClickMode"], "Hover");
    EXPECT_TRUE(host.Tree(9)["flyout"]["isOpen"]);  // the click opened the tooltip
    host.Input(9, "focus");
    host.Input(9, "blur");
    for (const char* e : {"topChange", "topMouseEnter", "topMouseLeave", "topFocus", "topBlur"}) {
        // The last event of each kind is looked at, and its payload must be the tag as text.
        auto events = host.Events(e);
        ASSERT_FALSE(events.empty()) << e;
        EXPECT_EQ(events.back().second, "9") << e;
    }
    // An empty interaction mode is an error after the flyout was attached.
    ConsoleLines console;
    auto before = host.Tree(9)["flyout"]["ref"];
    host.Update(9, {{"tooltipFlyout", Tooltip({{"interactionMode", ""}})}});
    // Unlike a bad placement, this failure comes late enough that the flyout has already been
    // exchanged.
    EXPECT_NE(host.Tree(9)["flyout"]["ref"], before);
    EXPECT_EQ(console.Lines().size(), 1u);
}

TEST(IconButtonView, ADroppedButtonsSizeGoesWithIt) {
    TessalHost host;
    host.Show(2, "RCTIconButtonView", {{"iconSize", 24}});
    ASSERT_EQ(host.Send({{"ui", "drop"}, {"tag", 2}}), "");
    for (int tag = 3; tag < 40; ++tag) {  // new buttons, some likely where the dropped one was
        host.Create(tag, "RCTIconButtonView", {{"icon", "check"}});
        // These buttons never get a size, so their scale must be 1. A leftover entry of 24 would
        // show up as 0.75.
        ASSERT_TRUE(IconScale(host, tag)["scaleX"] == 1) << tag;
        host.Send({{"ui", "drop"}, {"tag", tag}});
    }
}
