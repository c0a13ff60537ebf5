/*
 * Checks the recognizer through its public calls, feeding scripted pointer points and comparing
 * the recorded events, and adds one test of how grouped transforms combine. Speeds follow from the
 * timestamps in the points, while the glide is driven by a manual clock, so no test waits in real
 * time. The glide test expects a slow release to complete at once, which holds on a thread without
 * a dispatcher.
 */
#include "platform/xaml/GestureRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/xaml/Transforms.h"
#include "testing/TestSupport.h"

namespace Xaml = ::Velmo::Platform::Xaml;
using GS = Xaml::GestureSettings;

namespace {

// A recognizer with every event recorded; points are given with their time in milliseconds.
struct Recorded {
    // Held by a shared_ptr because Finish needs weak_from_this: without an owner it completes at
    // once and no glide runs.
    std::shared_ptr<Xaml::GestureRecognizer> r = std::make_shared<Xaml::GestureRecognizer>();
    int started = 0, inertia = 0;
    std::vector<Xaml::ManipulationUpdatedEventArgs> updates;
    std::vector<Xaml::ManipulationCompletedEventArgs> completed;

    explicit Recorded(GS settings) {
        r->GestureSettings(settings);
        // The handlers keep a pointer to this object, so a Recorded must stay where it was built.
        r->ManipulationStarted.Add([this](auto&, const auto&) { ++started; });
        r->ManipulationInertiaStarting.Add([this](auto&, const auto&) { ++inertia; });
        r->ManipulationUpdated.Add([this](auto&, const auto& e) { updates.push_back(e); });
        r->ManipulationCompleted.Add([this](auto&, const auto& e) { completed.push_back(e); });
    }
    static Xaml::PointerPoint At(double x, double y, double ms, std::uint32_t id = 1) {
        return Xaml::PointerPoint{{x, y}, id, static_cast<std::uint64_t>(ms * 1000), true};
    }
    void Down(double x, double y, double ms, std::uint32_t id = 1) { r->ProcessDownEvent(At(x, y, ms, id)); }
    void Move(double x, double y, double ms, std::uint32_t id = 1) { r->ProcessMoveEvents({At(x, y, ms, id)}); }
    void Up(double x, double y, double ms, std::uint32_t id = 1) { r->ProcessUpEvent(At(x, y, ms, id)); }
};

constexpr GS Translate = GS::ManipulationTranslateX | GS::ManipulationTranslateY;
constexpr GS All =
    Translate | GS::ManipulationRotate | GS::ManipulationTranslateInertia | GS::ManipulationRotateInertia;

}  // namespace

TEST(GestureRecognizer, StartsAtTheFirstMoveAwayAndKeepsOnlyTheEnabledAxes) {
    Recorded g(GS::ManipulationTranslateX);
    g.Down(10, 10, 0);
    g.Move(10, 10, 5);  // not away from the press point
    EXPECT_EQ(g.started, 0);
    g.Move(40, 50, 10);
    g.Move(41, 60, 20, 2);  // a pointer that is not down
    ASSERT_EQ(g.started, 1);
    ASSERT_EQ(g.updates.size(), 1u);
    EXPECT_EQ(g.updates[0].Position, (Xaml::Point{40, 50}));
    EXPECT_EQ(g.updates[0].Delta.Translation, (Xaml::Point{30, 0}));
    g.Up(45, 50, 200);  // the release point moves it once more; slow, and no inertia setting anyway
    ASSERT_EQ(g.completed.size(), 1u);
    EXPECT_EQ(g.completed[0].Position, (Xaml::Point{45, 50}));
    // 30 from the move and 5 from the release point; Y stays 0 because its axis is not enabled.
    EXPECT_EQ(g.completed[0].Cumulative.Translation, (Xaml::Point{35, 0}));
    EXPECT_FALSE(g.r->IsActive());

    Recorded still(All);
    // A press and release on one spot ends in Clear, which raises nothing.
    still.Down(5, 5, 0);
    still.Up(5, 5, 10);
    EXPECT_EQ(still.started, 0);
    EXPECT_TRUE(still.updates.empty() && still.completed.empty());
}

TEST(GestureRecognizer, TwoPointersTurnAboutTheirCentroid) {
    Recorded g(All);
    g.Down(0, 0, 0, 1);
    g.Down(100, 0, 0, 2);
    // The centroid goes from (50, 0) to (0, 50); Y grows downwards, so the angle rises from 0 to
    // 90.
    g.Move(0, 100, 10, 2);  // the line between them turns a quarter clockwise
    ASSERT_EQ(g.updates.size(), 1u);
    EXPECT_NEAR(g.updates[0].Delta.Rotation, 90, 1e-9);
    EXPECT_EQ(g.updates[0].Position, (Xaml::Point{0, 50}));
    g.Up(0, 100, 10, 2);  // one pointer left: no jump, no completion
    // The release rebased the centroid to (0, 0), so only these 10 px count.
    g.Move(0, 10, 20, 1);
    ASSERT_EQ(g.updates.size(), 2u);
    EXPECT_EQ(g.updates[1].Delta.Translation, (Xaml::Point{0, 10}));
    EXPECT_EQ(g.updates[1].Delta.Rotation, 0);
    EXPECT_TRUE(g.completed.empty());
    g.r->CompleteGesture();
    EXPECT_EQ(g.completed.size(), 1u);
    EXPECT_FALSE(g.r->IsActive());
}

TEST(GestureRecognizer, AFastReleaseGlidesOnTheClockUntilItStops) {
    Velmo::Testing::ManualClockScope clock;
    Recorded g(All);
    g.Down(0, 0, 0);
    g.Move(10, 0, 10);
    g.Move(20, 0, 20);
    g.Up(30, 0, 30);  // 1 px/ms over the last 30 ms
    EXPECT_EQ(g.inertia, 1);
    EXPECT_TRUE(g.r->IsInertial());
    const auto dragged = g.updates.size();
    EXPECT_TRUE(g.completed.empty());
    clock->Advance(std::chrono::milliseconds(16));
    ASSERT_EQ(g.updates.size(), dragged + 1);
    EXPECT_TRUE(g.updates.back().IsInertial);
    // The glide starts from the release point at 30: 16 px at full speed less 0.384 px of slowing
    // gives 45.616.
    EXPECT_NEAR(g.updates.back().Position.X, 30 + 16 - 0.003 * 16 * 16 / 2, 1e-9);
    clock->Advance(std::chrono::seconds(2));
    // 1 px/ms slowing by 0.003 px/ms² stops after 333 ms (21 updates) and 166.7 px.
    EXPECT_EQ(g.updates.size(), dragged + 21);
    ASSERT_EQ(g.completed.size(), 1u);
    // The full stopping distance is v²/(2a), here 1 / 0.006.
    EXPECT_NEAR(g.completed[0].Position.X, 30 + 1 / 0.006, 1e-9);
    EXPECT_EQ(g.completed[0].Position.Y, 0);
    EXPECT_FALSE(g.r->IsActive());

    // Slower than 0.05 px/ms over the last 50 ms: no glide. A glide cut short completes where it is.
    Recorded slow(All);
    slow.Down(0, 0, 0);
    slow.Move(2, 0, 50);
    // The sample at 0 has left the window by now: 2 px over the last 50 ms is 0.04 px/ms.
    slow.Up(4, 0, 100);
    EXPECT_EQ(slow.inertia, 0);
    EXPECT_EQ(slow.completed.size(), 1u);
    Recorded cut(All);
    cut.Down(0, 0, 0);
    // The release point supplies the only move: 30 px in 10 ms, or 3 px/ms, enough for a glide of
    // about a second.
    cut.Up(0, 30, 10);
    clock->Advance(std::chrono::milliseconds(16));
    cut.r->CompleteGesture();
    ASSERT_EQ(cut.completed.size(), 1u);
    const auto at = cut.updates.size();
    // The steps still scheduled carry an older generation and change nothing.
    clock->Advance(std::chrono::seconds(2));
    EXPECT_EQ(cut.updates.size(), at);
    EXPECT_EQ(cut.completed.size(), 1u);
}

TEST(Transforms, AGroupComposesItsChildrenInOrder) {
    auto previous = std::make_shared<Xaml::MatrixTransform>();
    previous->Matrix(Xaml::Matrix{1, 0, 0, 1, 10, 0});
    auto delta = std::make_shared<Xaml::CompositeTransform>();
    delta->CenterX(10);
    delta->Rotation(90);
    delta->TranslateY(5);
    Xaml::TransformGroup group;
    group.Children() = {previous, delta};
    // (10,0) -> (20,0), a quarter turn about (10,0) -> (10,10), then down 5.
    auto p = Xaml::TransformValue(group).Transform({10, 0});
    EXPECT_NEAR(p.X, 10, 1e-9);
    EXPECT_NEAR(p.Y, 15, 1e-9);
    // Alone, delta maps (x, y) to (10 - y, x - 5): the turn about (10, 0) followed by the shift of
    // 5.
    EXPECT_EQ(Xaml::DescribeTransform(*delta)["matrix"], Velmo::Platform::Json::parse("[0,1,-1,0,10,-5]"));
}
