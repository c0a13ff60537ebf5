#include <gtest/gtest.h>

#include "platform/react/UIManager.h"
#include "platform/xaml/Controls.h"
#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;
namespace Xaml = ::Velmo::Platform::Xaml;

namespace {
// A hyperlink view with a text child (the JavaScript's text view stands in as a plain text block).
struct Link {
    static Json Child(TessalHost& host, int tag) { return host.Tree(tag)["content"]; }
};
}  // namespace

TEST(HyperlinkButtonView, StyleValuesBelongToTheirViewAndApplyWhenAChildIsAdded) {
    TessalHost host;
    host.Show(1 + 1, "RCTHyperlinkButtonView", {{"color", 0xFF0000FFu}, {"fontSize", 15}, {"lineHeight", 20}});
    host.Show(3, "RCTHyperlinkButtonView", {{"color", 0xFFFF0000u}});
    auto& ui = *host.Harness().Instance().UI();
    auto text = std::make_shared<Xaml::TextBlock>();
    // The first view's child takes the first view's colour, not the one set on the second view since.
    auto first = std::static_pointer_cast<Xaml::HyperlinkButton>(ui.ViewOf(2));
    auto manager = ui.ManagerByName("RCTHyperlinkButtonView");
    manager->AddView(*first, text, 0);
    auto props = Link::Child(host, 2)["props"];
    EXPECT_EQ(props["Foreground"], "#FF0000FF");
    EXPECT_EQ(props["FontSize"], 15);
    EXPECT_EQ(props["LineHeight"], 20);

    // A disabled view gives its child the disabled colour; enabling it later does not recolour it.
    host.Show(4, "RCTHyperlinkButtonView",
              {{"disabled", true}, {"foregroundColorDisabled", 0xFF808080u}, {"foregroundColorPressed", 0xFF00FF00u}});
    auto fourth = std::static_pointer_cast<Xaml::HyperlinkButton>(ui.ViewOf(4));
    manager->AddView(*fourth, std::make_shared<Xaml::TextBlock>(), 0);
    host.Update(4, {{"disabled", false}});
    EXPECT_EQ(Link::Child(host, 4)["props"]["Foreground"], "#FF808080");

    // A click colours the text with the pressed colour for good and sends Click with the target.
    EXPECT_EQ(host.Input(4, "click"), "");
    EXPECT_EQ(Link::Child(host, 4)["props"]["Foreground"], "#FF00FF00");
    auto clicks = host.Events("topClick");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].second, Json({{"target", 4}}));

    // Hover underlines the text and its runs.
    fourth->Content(std::make_shared<Xaml::TextBlock>());
    std::static_pointer_cast<Xaml::TextBlock>(fourth->Content())->Text("Read more");
    host.Input(4, "pointerEnter");
    auto child = Link::Child(host, 4);
    EXPECT_EQ(child["props"]["TextDecorations"], "Underline");
    EXPECT_EQ(child["inlines"][0]["props"]["TextDecorations"], "Underline");
    host.Input(4, "pointerLeave");
    EXPECT_EQ(Link::Child(host, 4)["props"]["TextDecorations"], "None");
}

TEST(CheckboxView, CheckedFollowsEveryChangeOfTheState) {
    TessalHost host;
    ASSERT_EQ(host.Show(5, "RCTCheckboxView", {{"label", "Agree"}, {"isThreeState", true}}), "");
    EXPECT_EQ(host.Tree(5)["content"], "Agree");
    host.Update(5, {{"value", false}});  // its current value: nothing
    EXPECT_TRUE(host.Events("topChecked").empty());
    host.Update(5, {{"value", nullptr}});
    host.Input(5, "click");  // from the third state a click unchecks
    host.Input(5, "click");
    std::vector<Json> payloads;
    for (const auto& [tag, payload] : host.Events("topChecked")) payloads.push_back(payload);
    EXPECT_EQ(payloads, (std::vector<Json>{nullptr, false, true}));
}

TEST(CheckboxView, ColorsAreOwnResourcesByKey) {
    TessalHost host;
    host.Show(5, "RCTCheckboxView");
    auto error = host.Update(5, {{"colors",
                                  {{"CheckBoxCheckBackgroundFillChecked", {{"color", "#00ff7f"}}},
                                   {"CheckBoxForegroundUnchecked", {{"color", "#0f0"}}},
                                   {"CheckBoxCheckBackgroundStrokeUnchecked", {{"color", "#zz0000"}}},
                                   {"Later", {{"color", "#000000"}}}}}});
    EXPECT_NE(error.find("colors: "), std::string::npos);
    auto resources = host.Tree(5)["resources"];
    EXPECT_EQ(resources["CheckBoxCheckBackgroundFillChecked"], "#FF00FF7F");
    EXPECT_FALSE(resources.contains("CheckBoxForegroundUnchecked"));  // a wrong length stores no brush
    EXPECT_FALSE(resources.contains("Later"));                        // the failure stopped the update
}

TEST(RadioButtonView, CheckingSendsTrueAndColoursChangeTheViewsOwnBrushes) {
    TessalHost host;
    ASSERT_EQ(host.Show(6, "RCTRadioButtonView", {{"label", "One"}, {"groupName", "g"}}), "");
    ASSERT_EQ(host.Show(7, "RCTRadioButtonView", {{"label", "Two"}, {"groupName", "g"}}), "");
    auto tree = host.Tree(6);
    EXPECT_EQ(tree["props"]["BorderThickness"], "2,2,2,2");
    EXPECT_EQ(tree["content"]["props"]["TextWrapping"], "Wrap");
    host.Update(6, {{"checked", false}});
    EXPECT_TRUE(host.Events("topChangeEvent").empty());
    host.Update(6, {{"checked", true}});
    host.Input(7, "click");  // the group unchecks the first
    auto events = host.Events("topChangeEvent");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(Json(6), Json(true)));
    EXPECT_EQ(events[1], std::make_pair(Json(7), Json(true)));
    EXPECT_EQ(host.Tree(6)["props"]["IsChecked"], false);

    // Colour replacement: the template's brush changes at once, the other radio keeps its own.
    auto before = Part(host.Tree(7), "OuterEllipse", "Background");
    ASSERT_EQ(host.Update(6, {{"backgroundColor", 0xFF123456u}}), "");
    EXPECT_EQ(Part(host.Tree(6), "OuterEllipse", "Background"), "#FF123456");
    EXPECT_EQ(Part(host.Tree(7), "OuterEllipse", "Background"), before);
    host.Update(6, {{"colorHovered", 0xFF654321u}});
    host.Input(6, "pointerEnter");
    EXPECT_EQ(Part(host.Tree(6), "ContentPresenter", "Foreground"), "#FF654321");
    EXPECT_EQ(host.Update(6, {{"colorPressed", nullptr}}), "colorPressed: The colour is not a solid-colour brush.");
}
