/*
 * Shows acrylic and drop-shadow panel views through a TessalHost and checks the properties its
 * tree reports after each change. The acrylic tests follow the background from absent to solid to
 * acrylic brush as properties arrive, then repeat with the brush type marked absent. The shadow
 * test sends valid values first, so that refused ones have something to leave in place.
 */
#include <gtest/gtest.h>

#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;
using ::Velmo::Platform::WinRT::ApiInformation;

TEST(AcrylicView, TheBackgroundWaitsForTheFallbackAndIsAcrylicOnceTintAndOpacityCome) {
    TessalHost host;
    host.Show(2, "RCTAcrylicView", {{"tintColor", 0xFF102030u}, {"tintOpacity", 0.5}});
    // Tint and opacity are both set, yet without a fallback colour no background is made.
    EXPECT_FALSE(host.Tree(2)["props"].contains("Background"));
    host.Show(3, "RCTAcrylicView", {{"fallbackColor", 0xFF405060u}});
    EXPECT_EQ(host.Tree(3)["props"]["Background"], "#FF405060");
    // Opacity alone is not enough for acrylic: the solid fallback stays until the tint comes too.
    host.Update(3, {{"tintOpacity", 0.3}});
    EXPECT_EQ(host.Tree(3)["props"]["Background"], "#FF405060");
    host.Update(3, {{"tintColor", 0xFF102030u}});
    auto brush = host.Tree(3)["props"]["Background"];
    EXPECT_EQ(brush["type"], "AcrylicBrush");
    EXPECT_EQ(brush["backgroundSource"], "HostBackdrop");
    EXPECT_EQ(brush["tintOpacity"], 0.3);
    EXPECT_EQ(brush["fallbackColor"], "#FF405060");
    // The value is matched with its case: "App" leaves HostBackdrop, while "app" below gives
    // Backdrop.
    host.Update(3, {{"backgroundSource", "App"}});
    EXPECT_EQ(host.Tree(3)["props"]["Background"]["backgroundSource"], "HostBackdrop");
    host.Update(3, {{"backgroundSource", "app"}});
    auto backdrop = host.Tree(3)["props"]["Background"];
    EXPECT_EQ(backdrop["backgroundSource"], "Backdrop");
    EXPECT_NE(backdrop["ref"], brush["ref"]);  // a new brush on every rebuild
}

TEST(AcrylicView, WithoutTheAcrylicTypeTheBackgroundIsAlwaysSolid) {
    ApiInformation::SetTypePresent("Windows.UI.Xaml.Media.AcrylicBrush", false);
    TessalHost host;  // the managers are made now and ask once
    // The same three properties gave an acrylic brush in the test above.
    host.Show(2, "RCTAcrylicView", {{"fallbackColor", 0xFF405060u}, {"tintColor", 0xFF102030u}, {"tintOpacity", 0.5}});
    EXPECT_EQ(host.Tree(2)["props"]["Background"], "#FF405060");
    host.Create(5, "RCTSwitchView");
    host.Create(6, "RCTSwitchView");
    host.Add(2, 5);
    host.Add(2, 6);
    // The view has a single content slot, so the second child added takes the place of the first.
    EXPECT_EQ(host.Tree(2)["content"]["tag"], 6);
}

TEST(DropShadowPanelView, RefusedValuesGoToTheConsoleAndTheShadowKeepsItsValue) {
    TessalHost host;
    ConsoleLines console;
    ASSERT_EQ(host.Show(2, "RCTDropShadowPanelView",
                        {{"blurRadius", 4}, {"shadowOpacity", 0.5}, {"offsetY", 2}, {"color", 0x80FF0000u}}),
              "");
    auto props = host.Tree(2)["props"];
    EXPECT_EQ(props["TabNavigation"], "Local");
    EXPECT_EQ(props["UseSystemFocusVisuals"], false);
    EXPECT_EQ(props["Color"], "#80FF0000");
    // The update still returns an empty error: the two refusals show up as the two console lines
    // counted below.
    EXPECT_EQ(host.Update(2, {{"blurRadius", -1}, {"shadowOpacity", 1.5}}), "");
    props = host.Tree(2)["props"];
    EXPECT_EQ(props["BlurRadius"], 4);
    EXPECT_EQ(props["ShadowOpacity"], 0.5);
    EXPECT_EQ(console.Lines().size(), 2u);
}
