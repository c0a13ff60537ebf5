/*
 * Checks how the window width is read and changed, and how a NavigationView follows it and reports
 * pane changes. The window bounds are process-wide state, so a test that depends on a width first
 * creates a WindowScope, which sets the environment variable and then resets the bounds. Views are
 * put under a root Grid, and handlers record what fires for comparison with an exact sequence.
 */
#include <gtest/gtest.h>

#include "platform/xaml/Input.h"
#include "platform/xaml/NavigationView.h"
#include "platform/xaml/WindowBounds.h"
#include "testing/TestSupport.h"

using namespace Velmo::Platform::Xaml;

namespace {

struct WindowScope {
    // The variable is set in the initializer list, before the body resets the bounds, so the next
    // read sees the new width.
    explicit WindowScope(std::optional<std::string> width) : env("VELMO_WINDOW_WIDTH", std::move(width)) {
        WindowBounds::ResetForTesting();
    }
    // Runs while env is still alive, since members are destroyed after the destructor body.
    ~WindowScope() { WindowBounds::ResetForTesting(); }
    ::Velmo::Testing::EnvVar env;
};

TEST(WindowBounds, WidthFromTheEnvironmentOnceAndResizesWithinLimits) {
    const std::vector<std::pair<std::optional<std::string>, double>> cases = {
        {std::nullopt, 1280}, {"700", 700}, {"wide", 1280}, {"0", 1280}, {"1e9", 1280}};
    for (const auto& [env, width] : cases) {
        WindowScope scope(env);
        EXPECT_EQ(WindowBounds::Current(), (Rect{0, 0, width, 800})) << env.value_or("unset");
    }
    WindowScope scope(std::nullopt);
    std::vector<double> seen;
    auto token = WindowBounds::SizeChanged().Add([&](const Rect& r) { seen.push_back(r.Width); });
    EXPECT_EQ(WindowBounds::Resize(500).Width, 500);
    EXPECT_THROW(WindowBounds::Resize(0), std::invalid_argument);
    EXPECT_THROW(WindowBounds::Resize(std::nan("")), std::invalid_argument);
    // The two rejected sizes throw without raising the event, so seen holds just 500 and the width
    // stays there.
    WindowBounds::SizeChanged().Remove(token);
    EXPECT_EQ(seen, (std::vector<double>{500}));
    EXPECT_EQ(WindowBounds::Current().Width, 500);
}

TEST(NavigationView, AutoDisplayModeFollowsTheWindowWidth) {
    const std::vector<std::pair<double, NavigationViewDisplayMode>> cases = {
        {640, NavigationViewDisplayMode::Minimal},
        {641, NavigationViewDisplayMode::Compact},
        {1007, NavigationViewDisplayMode::Compact},
        {1008, NavigationViewDisplayMode::Expanded}};
    for (const auto& [width, mode] : cases) EXPECT_EQ(AutoDisplayModeForWidth(width), mode) << width;

    WindowScope scope("900");
    auto root = std::make_shared<Grid>();
    root->MakeRoot();
    auto view = std::make_shared<NavigationView>();
    EXPECT_EQ(view->DisplayMode(), NavigationViewDisplayMode::Compact);
    std::vector<NavigationViewDisplayMode> changes;
    view->DisplayModeChanged.Add(
        [&](NavigationView&, const NavigationViewDisplayModeChangedEventArgs& e) { changes.push_back(e.DisplayMode); });
    root->AppendChild(view);
    // From Compact at 900, 500 gives Minimal; Left then forces Expanded, so going back to 900 adds
    // no third entry.
    WindowBounds::Resize(500);
    WindowBounds::Resize(520);  // still Minimal: no change
    view->PaneDisplayMode(NavigationViewPaneDisplayMode::Left);
    WindowBounds::Resize(900);
    EXPECT_EQ(changes, (std::vector<NavigationViewDisplayMode>{NavigationViewDisplayMode::Minimal,
                                                               NavigationViewDisplayMode::Expanded}));
    root->ClearChildren();
    // Both owners, the grid and this pointer, must let go before the view is destroyed.
    view.reset();
    WindowBounds::Resize(600);  // a destroyed view has let go of the window
}

TEST(NavigationView, EveryPaneChangeRaisesItsEventAndTheToggleButtonTogglesThePane) {
    auto root = std::make_shared<Grid>();
    root->MakeRoot();
    auto view = std::make_shared<NavigationView>();
    root->AppendChild(view);
    std::string events;
    view->PaneOpening.Add([&](NavigationView&) { events += "o"; });
    view->PaneClosing.Add([&](NavigationView&) { events += "c"; });
    view->IsPaneOpen(true);  // no change
    // The pane starts open, so this closes it (c), the first click opens it (o) and the second
    // closes it (c).
    view->IsPaneOpen(false);
    auto toggle = view->GetTemplateChild(NavigationView::TogglePaneButtonPart);
    ASSERT_NE(toggle, nullptr);
    Input::Click(*toggle);
    Input::Click(*toggle);
    EXPECT_EQ(events, "coc");
    view->IsPaneToggleButtonVisible(false);
    EXPECT_EQ(toggle->Visibility(), Visibility::Collapsed);
}

}  // namespace
