/*
 * Drives the tooltip view through a test host that creates views by tag, applies property updates,
 * sends input and returns the element tree as JSON, so most checks look at the resulting elements
 * and not at the manager's private state. Configurations start from one valid base, and the
 * failure cases break one member each. The timing tests replace the clock and step it to either
 * side of the 150 ms close delay, so they need no real waiting.
 */
#include "ui/tessal/ReactTooltipViewManager.h"

#include <gtest/gtest.h>

#include "platform/react/UIManager.h"
#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;
using namespace std::chrono_literals;
using QX::ReactNativeTessal::Views::ReactTooltipView::BorderedCanvas;

namespace {

// Styles differ by colour alone, so a line's colour tells which style it received. The fractional
// size shows the conversion to a whole number.
Json Font(const char* color) { return {{"fontFamily", "Segoe UI"}, {"color", color}, {"fontSize", 12.6}}; }

Json Config(Json messages) {
    // The fractions are deliberate: the radius must keep its .9, while padding and minWidth must
    // lose theirs. There is no minHeight, so each build also covers an absent number.
    return {
        {"messages", std::move(messages)},
        {"styles",
         {{"container", {{"backgroundColor", "#202020"}, {"borderRadius", 7.9}, {"padding", 7.9}, {"minWidth", 120.5}}},
          {"title", Font("#FFFFFF")},
          {"textFallback", Font("#CCCCCC")},
          {"hyperlinkFallback", Font("#4CC2FF")}}}};
}
// One line for each way to find a style: "title" has its own, "body" takes the text fallback and
// "link" takes the link fallback.
Json Standard() { return Config({{"title", "Battery"}, {"body", "Charging"}, {"link", "Learn more"}}); }

// Reads a fresh tree on each call. The flyout's "ref" serves as its identity: the same ref before
// and after an update means that the flyout was not replaced.
Json Flyout(TessalHost& host, int tag) { return host.Tree(tag)["flyout"]; }
// The tooltip's container (the lines' panel) in the view's tree.
Json Container(TessalHost& host, int tag) { return Flyout(host, tag)["content"]["content"]; }
// Needs a view that already has a tooltip; without one there is no boolean to read.
bool IsOpen(TessalHost& host, int tag) { return Flyout(host, tag)["isOpen"].get<bool>(); }

std::string OnContainer(TessalHost& host, int tag, const std::string& action) {
    // The input is addressed to the view's tag, and the ref picks the panel inside its flyout. The
    // ref is looked up for each call because a rebuild creates a new panel.
    return host.Input(tag, action, {{"ref", Container(host, tag)["ref"]}});
}

}  // namespace

TEST(TooltipView, BuildsShadowedLinesAndLinksInMessageOrder) {
    TessalHost host;
    ASSERT_EQ(host.Show(2, "RCTTooltipView"), "");
    auto config = Standard();
    // The three added keys probe the prefix rule: "linkMore" and "hyperlinkHelp" become links,
    // while "moreLink" has the word at its end and stays text.
    config["messages"]["linkMore"] = "More";
    config["messages"]["moreLink"] = "plain";
    config["messages"]["hyperlinkHelp"] = "Help";
    // Upper case on purpose: the name is matched without regard to case and reads back as
    // "Bottom".
    config["placement"] = "BOTTOM";
    ASSERT_EQ(host.Update(2, {{"tooltipConfig", config}}), "");

    auto view = host.Tree(2);
    auto flyout = view["flyout"];
    EXPECT_EQ(flyout["props"]["Placement"], "Bottom");
    EXPECT_EQ(flyout["props"]["FlyoutPresenterStyle"]["key"], "TessalTooltip");
    // Both the pass-through element and CustomCanvas have to be the view itself, so they are
    // compared by ref.
    EXPECT_EQ(flyout["overlayInputPassThroughElement"], view["ref"]);
    EXPECT_EQ(view["props"]["CustomCanvas"]["ref"], view["ref"]);
    auto shadow = flyout["content"];
    EXPECT_EQ(shadow["type"], "DropShadowPanel");
    for (auto [prop, value] : {std::pair{"OffsetX", Json(0.0)},
                               {"OffsetY", Json(2.0)},
                               {"BlurRadius", Json(17.0)},
                               {"ShadowOpacity", Json(0.16)},
                               {"IsMasked", Json(true)},
                               {"HorizontalContentAlignment", Json("Stretch")},
                               {"VerticalContentAlignment", Json("Stretch")}})
        EXPECT_EQ(shadow["props"][prop], value) << prop;

    auto container = shadow["content"];
    EXPECT_EQ(container["type"], "StackPanel");
    // A six-digit colour comes back with full opacity in front: #202020 reads as #FF202020.
    EXPECT_EQ(container["props"]["Background"], "#FF202020");
    EXPECT_EQ(container["props"]["CornerRadius"], "7.9,7.9,7.9,7.9");
    EXPECT_EQ(container["props"]["Padding"], "7,7,7,7");
    EXPECT_EQ(container["props"]["MinWidth"], 120);
    const auto& lines = container["children"];
    ASSERT_EQ(lines.size(), 6u);
    // Unwraps a link to the text block it contains, so one set of text and font checks fits both
    // kinds of line.
    auto line = [&](std::size_t i) { return lines[i]["type"] == "HyperlinkButton" ? lines[i]["content"] : lines[i]; };
    const char* types[] = {"TextBlock",       "TextBlock", "HyperlinkButton",
                           "HyperlinkButton", "TextBlock", "HyperlinkButton"};
    const char* texts[] = {"Battery", "Charging", "Learn more", "More", "plain", "Help"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[i]["type"], types[i]) << i;
        EXPECT_EQ(line(i)["props"]["Text"], texts[i]) << i;
        EXPECT_EQ(line(i)["props"]["TextWrapping"], "Wrap") << i;
        // 12.6 is cut to 12, not rounded to 13.
        EXPECT_EQ(line(i)["props"]["FontSize"], 12) << i;
    }
    EXPECT_EQ(line(0)["props"]["Foreground"], "#FFFFFFFF");  // its own style
    EXPECT_EQ(line(1)["props"]["Foreground"], "#FFCCCCCC");  // the text fallback
    EXPECT_EQ(line(2)["props"]["Foreground"], "#FF4CC2FF");  // the link fallback
    EXPECT_EQ(line(1)["props"]["TextAlignment"], "Center");
    EXPECT_EQ(lines[2]["props"]["HorizontalAlignment"], "Center");

    // Either link raises "test" on the view.
    for (std::size_t i : {2u, 5u}) EXPECT_EQ(host.Input(2, "click", {{"ref", lines[i]["ref"]}}), "");
    // Both presses are reported for tag 2, the view, and not for the link that was pressed.
    EXPECT_EQ(host.Events("topHyperlinkPress"),
              (std::vector<std::pair<Json, Json>>{{Json(2), Json("test")}, {Json(2), Json("test")}}));
}

TEST(TooltipView, AConfigurationThatCannotBeBuiltKeepsTheTooltip) {
    TessalHost host;
    ASSERT_EQ(host.Show(2, "RCTTooltipView", {{"tooltipConfig", Standard()}}), "");
    // The failed and ignored updates below must all leave this same flyout in place.
    const auto before = Flyout(host, 2)["ref"];
    // Each case starts from the valid configuration and spoils one member, so the error can be put
    // down to that member.
    struct Case {
        const char* what;
        Json config;
    } cases[] = {
        {"no text fallback",
         [] {
             // It is "body" that fails here, since "title" has a style of its own and needs no
             // fallback.
             auto c = Standard();
             c["styles"].erase("textFallback");
             return c;
         }()},
        {"no link fallback",
         [] {
             // The "link" line has no style of its own, so the missing fallback leaves it without
             // a font.
             auto c = Standard();
             c["styles"].erase("hyperlinkFallback");
             return c;
         }()},
        {"a bad placement",
         [] {
             auto c = Standard();
             c["placement"] = "below";
             return c;
         }()},
        {"no background",
         [] {
             auto c = Standard();
             c["styles"]["container"].erase("backgroundColor");
             return c;
         }()},
        {"a negative radius",
         [] {
             auto c = Standard();
             c["styles"]["container"]["borderRadius"] = -1;
             return c;
         }()},
        {"a style without colour",
         [] {
             // The text fallback still has a colour, but it must not fill the gap in an existing
             // style.
             auto c = Standard();
             c["styles"]["title"].erase("color");
             return c;
         }()},
    };
    for (const auto& c : cases) {
        // The host puts the property's name before the manager's message.
        EXPECT_EQ(host.Update(2, {{"tooltipConfig", c.config}}), "tooltipConfig: Wrong tooltip configuration")
            << c.what;
        EXPECT_EQ(Flyout(host, 2)["ref"], before) << c.what;
    }
    // No usable "messages": ignored without an error.
    for (Json config : {Config(Json::object()), Json{{"styles", Json::object()}}, Config("text")}) {
        // The three forms are an empty object, no "messages" at all and a string in its place.
        EXPECT_EQ(host.Update(2, {{"tooltipConfig", config}}), "") << config;
        EXPECT_EQ(Flyout(host, 2)["ref"], before);
    }
    ASSERT_EQ(host.Show(3, "RCTTooltipView", {{"tooltipConfig", Config(Json::object())}}), "");
    // Ignored on a new view as well: no flyout is created, so the pointer event below takes the
    // early return.
    EXPECT_FALSE(host.Tree(3).contains("flyout"));
    EXPECT_EQ(host.Input(3, "pointerEnter"), "");  // nothing to open
}

TEST(TooltipView, ClosesOnlyAfterThePointerLeftAreaAndTooltipForTheDelay) {
    // Declared before the host, so the view's timers are scheduled on this clock and the clock
    // outlives the host.
    Velmo::Testing::ManualClockScope clock;
    TessalHost host;
    ASSERT_EQ(host.Show(2, "RCTTooltipView", {{"tooltipConfig", Standard()}}), "");
    ASSERT_EQ(host.Update(2, {{"tooltipConfig", Standard()}}), "");  // a second build adds no handlers
    auto canvas = host.Harness().Instance().UI()->ViewOf(2);
    // Handlers added on each build would make this 2 after the second one, and a single exit would
    // then start two closes.
    EXPECT_EQ(canvas->PointerEntered.Count(), 1u);
    EXPECT_EQ(canvas->PointerExited.Count(), 1u);
    auto advance = [&](std::chrono::milliseconds by) { clock->Advance(by); };

    ASSERT_EQ(host.Input(2, "pointerEnter"), "");
    EXPECT_TRUE(IsOpen(host, 2));
    EXPECT_EQ(Flyout(host, 2)["target"], host.Tree(2)["ref"]);

    // Out of the area, into the tooltip 100 ms later: it stays open; out of it again, it closes 150 ms later.
    ASSERT_EQ(host.Input(2, "pointerLeave"), "");
    // Time is counted from the area's exit at 0: the tooltip is entered at 100 ms and left at 120
    // ms.
    advance(100ms);
    ASSERT_EQ(OnContainer(host, 2, "pointerEnter"), "");
    advance(20ms);
    ASSERT_EQ(OnContainer(host, 2, "pointerLeave"), "");
    advance(40ms);  // the first exit's time is up: a later exit decides
    EXPECT_TRUE(IsOpen(host, 2));
    // Now at 269 ms, one short of 120 + 150, so the second close is still pending.
    advance(109ms);
    EXPECT_TRUE(IsOpen(host, 2));
    // At 270 ms the close of the latest exit is due and no entry has set the flag again.
    advance(1ms);
    EXPECT_FALSE(IsOpen(host, 2));

    // Back into the area while closing keeps it open.
    ASSERT_EQ(host.Input(2, "pointerEnter"), "");
    ASSERT_EQ(host.Input(2, "pointerLeave"), "");
    // One millisecond before the close is due. The re-entry sets the flag, and the next step
    // passes the due time at 150 ms without closing.
    advance(149ms);
    ASSERT_EQ(host.Input(2, "pointerEnter"), "");
    advance(10ms);
    EXPECT_TRUE(IsOpen(host, 2));
    // A light dismiss closes it; leaving a closed tooltip starts nothing.
    ASSERT_EQ(host.Input(2, "dismiss"), "");
    EXPECT_FALSE(IsOpen(host, 2));
    ASSERT_EQ(host.Input(2, "pointerLeave"), "");
    // The earlier closes have all run by now, so a pending timer could only come from this last
    // exit.
    EXPECT_EQ(clock->PendingCount(), 0u);
}

TEST(TooltipView, EachViewKeepsItsOwnFlag) {
    Velmo::Testing::ManualClockScope clock;
    TessalHost host;
    ASSERT_EQ(host.Show(2, "RCTTooltipView", {{"tooltipConfig", Standard()}}), "");
    ASSERT_EQ(host.Show(3, "RCTTooltipView", {{"tooltipConfig", Standard()}}), "");
    // From the first tooltip's area to the second's: the first closes, the second stays.
    ASSERT_EQ(host.Input(2, "pointerEnter"), "");
    ASSERT_EQ(host.Input(2, "pointerLeave"), "");
    ASSERT_EQ(host.Input(3, "pointerEnter"), "");
    // View 3's flag is set while view 2's is clear; with one shared flag, entering view 3 would
    // have kept view 2 open.
    clock->Advance(150ms);
    EXPECT_FALSE(IsOpen(host, 2));
    EXPECT_TRUE(IsOpen(host, 3));
    // A dropped view's pending close does nothing.
    ASSERT_EQ(host.Input(3, "pointerLeave"), "");
    // Dropped between the exit and the due time, so the close runs when the view's entry is
    // already gone.
    ASSERT_EQ(host.Send({{"ui", "drop"}, {"tag", 3}}), "");
    clock->Advance(150ms);
    // The other view still answers after the late close has run.
    EXPECT_EQ(host.Tree(2)["type"], "BorderedCanvas");
}

TEST(TooltipView, ChildOperationsActOnTheChildAtTheirIndex) {
    TessalHost host;
    ASSERT_EQ(host.Show(2, "RCTTooltipView"), "");
    // Tag 6 is created but not added; it is the replacement used further down.
    for (int tag : {3, 4, 5, 6}) ASSERT_EQ(host.Create(tag, "RCTTooltipView"), "");
    for (int tag : {3, 4, 5}) ASSERT_EQ(host.Add(2, tag), "");
    auto children = [&] {
        std::vector<int> tags;
        // The tree is kept in a variable because the loop below refers to a part of it; looping
        // over a member of a temporary would leave that reference dangling.
        auto tree = host.Tree(2);
        for (const auto& c : tree["children"]) tags.push_back(c["tag"].get<int>());
        return tags;
    };
    // Index 1 of 3, 4, 5 is tag 4.
    ASSERT_EQ(host.Send({{"ui", "removeChildAt"}, {"parent", 2}, {"index", 1}}), "");
    EXPECT_EQ(children(), (std::vector<int>{3, 5}));
    // The old child is named by tag, and the new one has to take over its position, not go to the
    // end.
    ASSERT_EQ(host.Send({{"ui", "replaceChild"}, {"parent", 2}, {"old", 5}, {"tag", 6}}), "");
    EXPECT_EQ(children(), (std::vector<int>{3, 6}));
    ASSERT_EQ(host.Send({{"ui", "removeAllChildren"}, {"parent", 2}}), "");
    EXPECT_EQ(children(), std::vector<int>{});
}
