/*
 * Drives the three input views through a test host. Show creates a view under a numeric tag,
 * Update sends properties and returns an empty string or the error text, and Input plays the
 * user's part. Tree and Events then read back the control's state and the raised events. A test
 * builds its own host, but within one test events add up, so later counts include earlier events.
 */
#include <gtest/gtest.h>

#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;

TEST(SliderView, StepsAndTheChangeEventThatStartsWithTheFirstValue) {
    TessalHost host;
    ASSERT_EQ(host.Show(4, "RCTSliderView", {{"step", 5}, {"stepChanges", 0}}), "");
    auto props = host.Tree(4)["props"];
    EXPECT_EQ(props["StepFrequency"], 1);
    // stepChanges 0 is not passed on as zero: both changes take the slider's Epsilon.
    EXPECT_EQ(props["SmallChange"], 0.0001);
    EXPECT_EQ(props["LargeChange"], 0.0001);
    // Zero now arrives through "step", which takes Epsilon, while stepChanges 10 goes through
    // unchanged.
    host.Update(4, {{"step", 0}, {"stepChanges", 10}});
    props = host.Tree(4)["props"];
    EXPECT_EQ(props["StepFrequency"], 0.0001);
    EXPECT_EQ(props["LargeChange"], 10);

    // The move is not held back for later either: the final count is one, for 70 alone.
    host.Input(4, "value", {{"value", 30}});  // the user moves it before any "value": no event
    EXPECT_TRUE(host.Events("topChangeEvent").empty());
    host.Update(4, {{"value", 50}});  // the property itself raises nothing
    EXPECT_TRUE(host.Events("topChangeEvent").empty());
    EXPECT_EQ(host.Tree(4)["props"]["Value"], 50);
    host.Update(4, {{"value", 60}});  // subscribed once, however often "value" comes
    host.Input(4, "value", {{"value", 70}});
    auto events = host.Events("topChangeEvent");
    // ASSERT rather than EXPECT, because the next line indexes the first event and must not run on
    // an empty list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second, 70);
}

TEST(SliderView, ColoursAreOwnResourcesAndTheTrackFillRestyles) {
    TessalHost host;
    host.Show(4, "RCTSliderView");
    // The three-digit disabledColor is passed over without an error and creates no resource,
    // whereas the same text for trackUnfilledColor further down fails the update.
    ASSERT_EQ(
        host.Update(4, {{"circleColor", "#112233"}, {"trackUnfilledColor", "#445566"}, {"disabledColor", "#0f0"}}), "");
    auto resources = host.Tree(4)["resources"];
    EXPECT_EQ(resources["SliderThumbBackground"], "#FF112233");
    EXPECT_EQ(resources["SliderThumbBackgroundPointerOver"], "#FF112233");
    // The unfilled colour is stored as a brush with its own opacity, so it reads back as an object
    // and not as a plain colour string.
    EXPECT_EQ(resources["SliderTrackFill"], Json({{"color", "#FF445566"}, {"opacity", 0.2}}));
    EXPECT_FALSE(resources.contains("SliderTrackFillDisabled"));
    EXPECT_NE(host.Update(4, {{"trackUnfilledColor", "#0f0"}}), "");
    // The template parts are checked after this call because setting the fill is what makes them
    // take up new colours, including the circleColor stored earlier.
    ASSERT_EQ(host.Update(4, {{"trackFillColor", "#778899"}}), "");
    auto tree = host.Tree(4);
    EXPECT_EQ(Part(tree, "HorizontalDecreaseRect", "Fill"), "#FF778899");
    EXPECT_EQ(Part(tree, "HorizontalThumb", "Background"), "#FF112233");  // the restyle showed the own colour
}

TEST(SwitchView, ValueChangesAndStateColours) {
    TessalHost host;
    ASSERT_EQ(host.Show(3, "RCTSwitchView", {{"onContent", "On"}, {"backgroundColor", "#010203"}}), "");
    host.Update(3, {{"value", true}});
    host.Update(3, {{"value", false}});
    // Both events come from property updates, as no Input is sent here. The second member of an
    // event is its payload.
    std::vector<Json> values;
    for (const auto& e : host.Events("topValueChange")) values.push_back(e.second);
    EXPECT_EQ(values, (std::vector<Json>{true, false}));
    EXPECT_FALSE(host.Tree(3)["props"].contains("IsOn"));  // false clears the switch's own value
    EXPECT_EQ(host.Tree(3)["props"]["OnContent"], "On");
    // Two rules in one update: null clears the text, while five digits are ignored, so the colour
    // given to Show survives.
    host.Update(3, {{"onContent", nullptr}, {"backgroundColor", "#12345"}});  // a bad length changes nothing
    EXPECT_FALSE(host.Tree(3)["props"].contains("OnContent"));
    EXPECT_EQ(host.Tree(3)["props"]["Background"], "#FF010203");
    host.Update(3, {{"backgroundColor", nullptr}});
    EXPECT_FALSE(host.Tree(3)["props"].contains("Background"));

    ASSERT_EQ(host.Update(3, {{"primaryColor", "#0A0B0C"}}), "");
    EXPECT_EQ(Part(host.Tree(3), "SwitchKnobBounds", "Background"), "#FF0A0B0C");
    // The length is right but "gg" is not hex, and that is reported, unlike the wrong length
    // above.
    EXPECT_NE(host.Update(3, {{"colorDisabled", "#gg0000"}}), "");

    // The word is Json and not a string so that null can be one of the cases.
    struct Word {
        Json word;
        const char* mode;
    };
    // Null counts as "local". The last two rows show that capitals matter, since both fall through
    // to Once.
    for (const auto& [word, mode] : std::vector<Word>{
             {"local", "Local"}, {nullptr, "Local"}, {"cycle", "Cycle"}, {"Cycle", "Once"}, {"Local", "Once"}}) {
        host.Update(3, {{"tabNavigation", word}});
        EXPECT_EQ(host.Tree(3)["props"]["TabNavigation"], mode) << word.dump();
    }
}

TEST(DropdownView, ItemsSelectionAndColours) {
    TessalHost host;
    ASSERT_EQ(host.Show(8, "RCTDropdownView"), "");
    // Colours are numbers with alpha in the top byte, so 0xFFFF0000 reads back as "#FFFF0000". The
    // middle entry has no "label" and makes no item, which puts "B" at index 1.
    Json items = Json::array(
        {{{"label", "A"}, {"color", 0xFFFF0000u}}, {{"text", "skipped"}}, {{"label", "B"}, {"Color", 0xFF00FF00u}}});
    ASSERT_EQ(host.Update(8, {{"items", items}}), "");
    auto tree = host.Tree(8);
    ASSERT_EQ(tree["children"].size(), 2u);
    EXPECT_EQ(tree["children"][0]["content"], "A");
    EXPECT_EQ(tree["children"][0]["props"]["Foreground"], "#FFFF0000");
    EXPECT_FALSE(tree["children"][1]["props"].contains("Foreground"));  // "Color" is not "color"

    host.Update(8, {{"selected", 0}});
    EXPECT_EQ(host.Tree(8)["props"]["SelectedIndex"], 0);
    EXPECT_EQ(host.Tree(8)["props"]["Foreground"], "#FFFF0000");  // the closed box shows the item's colour
    host.Update(8, {{"items", items}});                           // the index still fits: kept
    EXPECT_EQ(host.Tree(8)["props"]["SelectedIndex"], 0);
    // Two items have the indexes 0 and 1, so 2 is just past the end and the earlier selection of 0
    // gives way to -1.
    host.Update(8, {{"selected", 2}});  // the item count: nothing
    EXPECT_EQ(host.Tree(8)["props"]["SelectedIndex"], -1);
    EXPECT_TRUE(host.Events("topSelect").empty());

    // The error text begins with the name of the property that failed.
    EXPECT_EQ(host.Update(8, {{"selected", -2}}), "selected: The value does not fall within the expected range.");
    host.Input(8, "select", {{"index", 1}});  // the failed update left the subscription in place
    auto selects = host.Events("topSelect");
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].second, 1);

    // "C" is added before the colour -1 of "D" is refused. One child remains, not three, because
    // the old items were removed first.
    EXPECT_NE(host.Update(8, {{"items", Json::array({{{"label", "C"}}, {{"label", "D"}, {"color", -1}}})}}), "");
    EXPECT_EQ(host.Tree(8)["children"].size(), 1u);  // the items before the bad one stay
    // The failed items update also left the event working. The count of two includes the earlier
    // choice of index 1.
    host.Input(8, "select", {{"index", 0}});
    EXPECT_EQ(host.Events("topSelect").size(), 2u);

    // The three keys land in different places: on the existing items, on the box's own placeholder
    // property, and in the box's resources.
    ASSERT_EQ(host.Update(8, {{"styleColors",
                               {{"ComboBoxItemForeground", {{"color", "#0000FF"}}},
                                {"ComboBoxPlaceHolderForeground", {{"color", "#00FF00"}}},
                                {"ComboBoxBackground", {{"color", "#FF0000"}}}}}}),
              "");
    tree = host.Tree(8);
    EXPECT_EQ(tree["children"][0]["props"]["Foreground"], "#FF0000FF");
    EXPECT_EQ(tree["props"]["PlaceholderForeground"], "#FF00FF00");
    EXPECT_EQ(tree["resources"]["ComboBoxBackground"], "#FFFF0000");
    host.Update(8, {{"items", Json::array({{{"label", "New"}}})}});
    EXPECT_FALSE(host.Tree(8)["children"][0]["props"].contains("Foreground"));  // later items keep their own
}
