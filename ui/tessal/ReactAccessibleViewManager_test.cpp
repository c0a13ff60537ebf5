/*
 * Checks the accessible view in two ways: through the test host, where properties are updated by
 * name and read back from the view tree, and directly on a manager, where a trait is set before
 * any peer has been requested. The second test also covers the corner radius converter. An empty
 * string from the host means success, any other text an error.
 */
#include <gtest/gtest.h>

#include "ui/tessal/ReactAccessibleViewManager.h"
#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;
namespace Xaml = ::Velmo::Platform::Xaml;

TEST(AccessibleView, WordsSetLandmarkControlTypeAndTabNavigation) {
    TessalHost host;
    ASSERT_EQ(host.Show(4, "RCTAccessibleView"), "");
    auto fresh = host.Tree(4);
    EXPECT_EQ(fresh["props"]["TabNavigation"], "Local");
    EXPECT_EQ(fresh["props"]["UseSystemFocusVisuals"], true);
    // Reading the automation data brings the peer into use, so the trait rows below must change
    // one that already exists.
    EXPECT_EQ(
        fresh["automation"],
        Json({{"controlType", "Custom"}, {"className", "ReactControl"}, {"landmarkType", 0}, {"headingLevel", 0}}));
    struct Row {
        const char* prop;
        Json word;
        const char* key;
        Json expected;
    };
    // The rows run in order on one view, so each must overwrite the last: "Navigation" follows
    // "navigation" and has to bring the landmark from 4 back to 0, and heading level 0 has to undo
    // 2.
    const std::vector<Row> rows = {
        {"accessibilityLandmarkType", "navigation", "landmarkType", 4},
        {"accessibilityLandmarkType", "Navigation", "landmarkType", 0},
        {"accessibilityLandmarkType", "search", "landmarkType", 5},
        {"accessibilityTraits", "button", "controlType", "Button"},  // after the peer was asked for
        {"accessibilityTraits", "listItem", "controlType", "ListItem"},
        {"accessibilityTraits", "link", "controlType", "Custom"},
        {"accessibilityHeadingLevel", 2, "headingLevel", 2},
        {"accessibilityHeadingLevel", 0, "headingLevel", 0},
    };
    for (const auto& r : rows) {
        ASSERT_EQ(host.Update(4, {{r.prop, r.word}}), "") << r.word.dump();
        EXPECT_EQ(host.Tree(4)["automation"][r.key], r.expected) << r.prop << " " << r.word.dump();
    }
    // A level outside the heading range must be reported as an error.
    EXPECT_NE(host.Update(4, {{"accessibilityHeadingLevel", 12}}), "");
    // "x" comes after "Cycle" on purpose: it shows that an unknown word returns to Local instead
    // of keeping the previous mode.
    for (const auto& [word, mode] : std::vector<std::pair<Json, std::string>>{
             {"cycle", "Local"}, {"Once", "Once"}, {"Cycle", "Cycle"}, {"x", "Local"}}) {
        host.Update(4, {{"tabNavigation", word}});
        EXPECT_EQ(host.Tree(4)["props"]["TabNavigation"], mode) << word.dump();
    }
    // The property is the inverse of the view's setting, so true must turn the visuals off.
    host.Update(4, {{"disableSystemFocusVisuals", true}});
    EXPECT_EQ(host.Tree(4)["props"]["UseSystemFocusVisuals"], false);
    host.Create(5, "RCTSwitchView");
    host.Create(6, "RCTSwitchView");
    host.Add(4, 5);
    host.Add(4, 6);  // a later child replaces the earlier one
    EXPECT_EQ(host.Tree(4)["content"]["tag"], 6);
}

TEST(AccessibleView, ATraitSetBeforeThePlatformAsksReachesItsPeer) {
    QX::ReactNativeTessal::Views::ReactAccessibleView::ReactAccessibleViewManager manager;
    auto view = manager.CreateView();
    manager.setAccessibleViewTrait(*view, "button");
    // The first request creates a fresh peer, which reports Button only if the view kept the word
    // and handed it over.
    EXPECT_EQ(view->GetAutomationPeer()->GetAutomationControlType(), Xaml::AutomationControlType::Button);
    EXPECT_EQ(view->GetAutomationPeer()->GetClassName(), "ReactControl");

    using QX::ReactNativeTessal::Views::ReactAccessibleView::HeightToCornerRadiusConverter;
    auto& converter = *HeightToCornerRadiusConverter::Instance();
    // The cast to a reference throws if the converter returns another boxed type, which fails the
    // test.
    auto radius = [](const Xaml::ObjectPtr& o) {
        return dynamic_cast<const Xaml::Boxed<Xaml::CornerRadius>&>(*o).Value().ToString();
    };
    EXPECT_EQ(radius(converter.Convert(Xaml::Box(12.0, "Double"), "CornerRadius", nullptr, "")), "12,12,12,12");
    // Text is not parsed as a number, so "12" gives zero corners; a target other than
    // "CornerRadius" does the same even for a boxed 12.0.
    EXPECT_EQ(radius(converter.Convert(Xaml::BoxString("12"), "CornerRadius", nullptr, "")), "0,0,0,0");
    EXPECT_EQ(radius(converter.Convert(Xaml::Box(12.0, "Double"), "Double", nullptr, "")), "0,0,0,0");
}
