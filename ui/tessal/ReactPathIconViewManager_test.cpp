/*
 * Drives the two icon views through a TessalHost and reads the results from its tree and its
 * events. The tests cover when scale factors take effect and that they stay with their view, and
 * that a failed name or source raises RenderError while the old picture stays.
 */
#include <gtest/gtest.h>

#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;

namespace {
Json Geometry(TessalHost& host, int tag) { return host.Tree(tag)["props"]["Data"]; }
Json Style(double width, double height) {
    // The first element's width of 99 would give a factor of about 3.09 if it were read, so the
    // tests also show that the second element counts.
    return Json::array({{{"width", 99}}, {{"width", width}, {"height", height}}});
}
}  // namespace

TEST(PathIconView, CustomStyleScalesTheNextIconOfThatViewOnly) {
    TessalHost host;
    ASSERT_EQ(host.Show(2, "RCTPathIconView", {{"customStyle", Style(16, 24)}, {"name", "check"}}), "");
    // 16 / 32 is 0.5 and 24 / 32 is 0.75.
    EXPECT_EQ(Geometry(host, 2)["transform"], Json({{"type", "ScaleTransform"}, {"scaleX", 0.5}, {"scaleY", 0.75}}));
    EXPECT_EQ(host.Tree(2)["props"]["AutomationProperties.LocalizedControlType"], "icon");

    // Another view (created after, named after) keeps its own factors of 1.
    ASSERT_EQ(host.Show(3, "RCTPathIconView", {{"name", "check"}}), "");
    EXPECT_EQ(Geometry(host, 3)["transform"]["scaleX"], 1);
    EXPECT_NE(Geometry(host, 2)["ref"], Geometry(host, 3)["ref"]);  // each its own geometry

    host.Update(2, {{"customStyle", Style(0, 8)}});             // width 0 keeps the horizontal factor
    EXPECT_EQ(Geometry(host, 2)["transform"]["scaleY"], 0.75);  // not redrawn until the next name
    host.Update(2, {{"name", "close"}});
    // The height of 8 stored earlier takes effect now: 8 / 32 is 0.25.
    EXPECT_EQ(Geometry(host, 2)["transform"], Json({{"type", "ScaleTransform"}, {"scaleX", 0.5}, {"scaleY", 0.25}}));

    host.Update(2, {{"invertFlowDirection", true}, {"color", "#00ff7f"}});
    EXPECT_EQ(host.Tree(2)["props"]["FlowDirection"], "RightToLeft");
    EXPECT_EQ(host.Tree(2)["props"]["Foreground"], "#FF00FF7F");
    // With no second element in the array, the update itself returns an error.
    EXPECT_NE(host.Update(2, {{"customStyle", Json::array({{{"width", 8}}})}}), "");
    // The three-digit short form of a colour is refused; the six digits above were taken and given
    // full alpha.
    EXPECT_NE(host.Update(2, {{"color", "#0f0"}}), "");
}

TEST(PathIconView, AnUnknownNameRaisesRenderErrorAndKeepsTheIcon) {
    TessalHost host;
    host.Show(2, "RCTPathIconView", {{"name", "check"}});
    auto before = Geometry(host, 2);
    // The failure goes out as an event, so the update reports no error.
    EXPECT_EQ(host.Update(2, {{"name", "nope"}}), "");
    EXPECT_EQ(Geometry(host, 2), before);
    auto errors = host.Events("topRenderError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(Json(2), Json("The icon 'nope' is not in the icon dictionary.")));
}

TEST(SvgImageView, AnAbsoluteSourceIsTakenARelativeOneRaisesRenderError) {
    TessalHost host;
    host.Show(3, "RCTSvgImageView", {{"source", "ms-appx:///ReactNativeTessal/Assets/none.svg"}});
    auto source = host.Tree(3)["props"]["Source"];
    EXPECT_EQ(source["uriSource"], "ms-appx:///ReactNativeTessal/Assets/none.svg");
    EXPECT_EQ(host.Update(3, {{"source", "Assets/x.svg"}}), "");
    // The relative text fails while the URI is being made, before the view's source is set.
    EXPECT_EQ(host.Tree(3)["props"]["Source"], source);
    auto errors = host.Events("topRenderError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].second, "Invalid URI: the text is not an absolute URI.");
}
