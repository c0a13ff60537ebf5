/*
 * Drives draggable views through a test host with scripted pointer input, then checks the events
 * sent to the JavaScript and the transform of the child. A view and its child use neighbouring
 * tags: input goes to the child's tag, while events arrive under the view's. The cases cover plain
 * pointer events, axis locks, completion with and without inertia, rotation, independent settings
 * per view and the corner radius converter. Only the inertia test replaces the clock, because its
 * glide has to advance in exact steps.
 */
#include "ui/tessal/ReactDraggableViewManager.h"

#include <gtest/gtest.h>

#include "testing/TestSupport.h"
#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;
namespace Xaml = ::Velmo::Platform::Xaml;
using std::chrono::milliseconds;

namespace {

// A draggable view (tag) under the root, given the updates in turn, then its child (tag + 1).
void ShowDraggable(TessalHost& host, int tag, Json props = Json::object(), const std::vector<Json>& updates = {}) {
    // The settings go in before the child is added, since the lock and the inertia are read at
    // that moment. The updates are sent one by one, so a row can set one lock after another.
    ASSERT_EQ(host.Show(tag, "RCTDraggableView", std::move(props)), "");
    for (const auto& u : updates) ASSERT_EQ(host.Update(tag, u), "");
    ASSERT_EQ(host.Create(tag + 1, "RCTAccessibleView"), "");
    ASSERT_EQ(host.Add(tag, tag + 1), "");
}

// Sends the pointer input to the view; each point is {action, x, y[, dt[, pointer]]}.
void Points(TessalHost& host, int tag, const std::vector<std::vector<Json>>& points) {
    for (const auto& p : points) {
        Json extra{{"x", p[1]}, {"y", p[2]}};
        // The time step and the pointer number are sent only when the point gives them; a pointer
        // number needs a time step before it.
        if (p.size() > 3) extra["dt"] = p[3];
        if (p.size() > 4) extra["pointer"] = p[4];
        ASSERT_EQ(host.Input(tag, p[0].get<std::string>(), extra), "") << Json(p).dump();
    }
}

Json Matrix(TessalHost& host, int child) { return host.Tree(child)["props"]["RenderTransform"]["matrix"]; }

Json Offsets(TessalHost& host, int child) {
    auto m = Matrix(host, child);
    // The last two of the six matrix values are the translation; the first four hold rotation and
    // scale.
    return Json::array({m[4], m[5]});
}

Json XY(double x, double y) { return Json{{"X", x}, {"Y", y}}; }

}  // namespace

TEST(DraggableView, PointerEventsCarryThePositionAndAPressWithoutMovingIsNoManipulation) {
    TessalHost host;
    ShowDraggable(host, 4);
    auto child = host.Tree(5);
    EXPECT_EQ(child["props"]["ManipulationMode"], "All");
    EXPECT_EQ(child["props"]["RenderTransform"]["matrix"], Json::parse("[1,0,0,1,0,0]"));
    EXPECT_EQ(host.Tree(4)["automation"]["controlType"], "Custom");
    EXPECT_EQ(host.Tree(4)["automation"]["className"], "ReactControl");

    // The press and the release share one point, so no drag starts between them. The events carry
    // tag 4, the container's, although the input went to 5.
    Points(host, 5, {{"pointerEnter", 3, 4}, {"press", 7, 8}, {"release", 7, 8}, {"pointerLeave", 9, 1}});
    EXPECT_EQ(host.Events("topPointerEntered"), (std::vector<std::pair<Json, Json>>{{4, XY(3, 4)}}));
    EXPECT_EQ(host.Events("topPressed"), (std::vector<std::pair<Json, Json>>{{4, XY(7, 8)}}));
    EXPECT_EQ(host.Events("topReleased"), (std::vector<std::pair<Json, Json>>{{4, XY(7, 8)}}));
    EXPECT_EQ(host.Events("topPointerExited"), (std::vector<std::pair<Json, Json>>{{4, XY(9, 1)}}));
    // A negative time step and one given as text are both refused with an error.
    EXPECT_NE(host.Input(5, "move", {{"dt", -1}}), "");
    EXPECT_NE(host.Input(5, "move", {{"dt", "10"}}), "");
    Points(host, 5, {{"move", 20, 20}});  // hovering
    EXPECT_TRUE(host.Events("topManipulationUpdated").empty());
    EXPECT_TRUE(host.Events("topManipulationCompleted").empty());

    auto described = host.Harness().Request({{"viewManagers", true}}).result.value();
    for (const auto& m : described)
        if (m["name"] == "RCTDraggableView") {
            EXPECT_EQ(m["events"]["topPointerEntered"]["registrationName"], "onEnter");
            EXPECT_EQ(m["events"]["topManipulationCompleted"]["registrationName"], "onManipulationComplete");
            EXPECT_EQ(m["props"],
                      Json::parse(R"({"axisLock":"number","useInertia":"boolean","resetOnComplete":"boolean"})"));
        }
}

TEST(DraggableView, AxisLocksKeepTheDragToOneAxisAndNothingUnlocks) {
    TessalHost host;
    struct Row {
        std::vector<int> locks;
        Json offsets;
    };
    // Each row lists the lock values sent in turn and the offset expected after a drag to (30,
    // 40). With 2 then 1 both flags are set and X wins, 0 does not undo the 1, and 3 locks
    // nothing.
    const std::vector<Row> rows = {
        {{}, Json::array({30, 40})},    {{1}, Json::array({30, 0})},    {{2}, Json::array({0, 40})},
        {{2, 1}, Json::array({30, 0})}, {{1, 0}, Json::array({30, 0})}, {{3}, Json::array({30, 40})},
    };
    int tag = 10;
    for (const auto& r : rows) {
        std::vector<Json> locks;
        for (int lock : r.locks) locks.push_back({{"axisLock", lock}});
        ShowDraggable(host, tag, Json::object(), locks);
        Points(host, tag + 1, {{"press", 0, 0}, {"move", 10, 20}, {"move", 30, 40}, {"release", 30, 40, 500}});
        EXPECT_EQ(Offsets(host, tag + 1), r.offsets) << Json(r.locks).dump();
        // Each row uses two tags, one for the view and one for its child, so the next pair starts
        // two further on.
        tag += 2;
    }
    // The position reported is the pointer's, on both axes.
    EXPECT_EQ(host.Events("topManipulationUpdated").back().second, XY(30, 40));
}

TEST(DraggableView, WithoutInertiaCompletionFollowsTheReleaseAtItsPoint) {
    TessalHost host;
    ShowDraggable(host, 4);
    // The last move stops at 20 and the release is at 30, so the expected 30 shows that the
    // release point itself still moves the child.
    Points(host, 5, {{"press", 0, 0}, {"move", 10, 0, 10}, {"move", 20, 0, 10}, {"release", 30, 0, 10}});
    auto completed = host.Harness().WaitForEvents("topManipulationCompleted");
    EXPECT_EQ(completed.at(0).args, XY(30, 0));
    EXPECT_EQ(host.Events("topReleased").at(0).second, XY(30, 0));
    EXPECT_EQ(Offsets(host, 5), Json::array({30, 0}));
    // Released comes before the completion.
    std::vector<std::string> order;
    for (const auto& e : host.Harness().Events())
        if (e.name == "topReleased" || e.name == "topManipulationCompleted") order.push_back(e.name);
    EXPECT_EQ(order, (std::vector<std::string>{"topReleased", "topManipulationCompleted"}));

    // The next drag goes on from there; a cancel completes without a release.
    Points(host, 5, {{"press", 30, 0}, {"move", 30, 25}, {"cancel", 30, 25}});
    // The second completion is the one meant, as the first drag's is still in the list. The offset
    // was (30, 0) and the pointer moved 25 down, which gives (30, 25), and the count of releases
    // stays at one.
    EXPECT_EQ(host.Harness().WaitForEvents("topManipulationCompleted", 2).at(1).args, XY(30, 25));
    EXPECT_EQ(host.Events("topReleased").size(), 1u);
    EXPECT_EQ(Offsets(host, 5), Json::array({30, 25}));
}

TEST(DraggableView, WithInertiaAFlingGlidesOnAsTheClockAdvances) {
    // Declared before the host, the clock scope is destroyed after it, so the host never outlives
    // the manual clock.
    Velmo::Testing::ManualClockScope clock;
    TessalHost host;
    ShowDraggable(host, 4, {{"useInertia", true}, {"resetOnComplete", true}});
    // 1 px/ms to the right: it glides 166.7 px more in 21 updates of 16 ms.
    Points(host, 5, {{"press", 0, 0}, {"move", 10, 0, 10}, {"move", 20, 0, 10}, {"release", 30, 0, 10}});
    auto& h = host.Harness();
    const auto dragged = host.Events("topManipulationUpdated").size();
    // Two moves and the release at a new point give one update each.
    EXPECT_EQ(dragged, 3u);
    clock->Advance(milliseconds(16));
    auto first = h.WaitForEvents("topManipulationUpdated", dragged + 1).back().args;
    // After one step of 16 ms the glide has covered 16 px less the slowdown of 0.003 * 16 * 16 / 2
    // = 0.384 px, so X is 45.616.
    EXPECT_NEAR(first["X"].get<double>(), 30 + 16 - 0.003 * 16 * 16 / 2, 1e-9);
    EXPECT_TRUE(host.Events("topManipulationCompleted").empty());
    EXPECT_GT(Offsets(host, 5)[0].get<double>(), 45);
    clock->Advance(milliseconds(2000));
    auto completed = h.WaitForEvents("topManipulationCompleted");
    // A speed of 1 px/ms that falls by 0.003 px/ms each millisecond lasts 333.3 ms and covers 1 /
    // 0.006 = 166.7 px, so the end is near 196.7. At 16 ms a step that takes 21 updates, the first
    // of them already seen above.
    EXPECT_NEAR(completed.at(0).args["X"].get<double>(), 30 + 1 / 0.006, 1e-9);
    EXPECT_EQ(host.Events("topManipulationUpdated").size(), dragged + 21);
    // "resetOnComplete": the child shows at its layout position again.
    EXPECT_EQ(Matrix(host, 5), Json::parse("[1,0,0,1,0,0]"));
}

TEST(DraggableView, TwoPointersTurnTheChild) {
    TessalHost host;
    ShowDraggable(host, 4);
    // The second pointer goes from (100, 0) to (0, 100) around the first, which stays at the
    // origin. Their distance remains 100, so the child turns without scaling, and the reported
    // position is the midpoint, (0, 50).
    Points(host, 5, {{"press", 0, 0, 0, 1}, {"press", 100, 0, 0, 2}, {"move", 0, 100, 10, 2}});
    auto m = Matrix(host, 5);
    EXPECT_EQ(Json::array({m[0], m[1], m[2], m[3]}), Json::parse("[0,1,-1,0]"));  // a quarter turn clockwise
    EXPECT_EQ(host.Events("topManipulationUpdated").at(0).second, XY(0, 50));
}

TEST(DraggableView, EachViewKeepsItsOwnSettingsAndResetsItsOwnChild) {
    TessalHost host;
    ShowDraggable(host, 10, {{"axisLock", 1}, {"resetOnComplete", true}});
    ShowDraggable(host, 20);  // made last, and its child added last
    // The unlocked view finishes its drag first, so its completion is the first in the list and
    // that of view 10 the second.
    Points(host, 21, {{"press", 0, 0}, {"move", 5, 5}, {"release", 5, 5, 500}});
    Points(host, 11, {{"press", 0, 0}, {"move", 30, 40}});
    EXPECT_EQ(Offsets(host, 11), Json::array({30, 0}));
    Points(host, 11, {{"release", 30, 40, 500}});
    auto completed = host.Harness().WaitForEvents("topManipulationCompleted", 2);
    EXPECT_EQ(completed.at(1).tag, 10);
    EXPECT_EQ(Matrix(host, 11), Json::parse("[1,0,0,1,0,0]"));
    EXPECT_EQ(Offsets(host, 21), Json::array({5, 5}));

    // A replaced child drags; the one it replaced no longer does.
    ASSERT_EQ(host.Create(12, "RCTAccessibleView"), "");
    ASSERT_EQ(host.Send({{"ui", "replaceChild"}, {"parent", 10}, {"old", 11}, {"tag", 12}}), "");
    host.Harness().ClearEvents();
    Points(host, 12, {{"press", 0, 0}, {"move", 8, 9}});
    // The new child takes over the X lock from view 10, so a move to (8, 9) shifts it by 8 only.
    EXPECT_EQ(Offsets(host, 12), Json::array({8, 0}));
    Points(host, 11, {{"press", 0, 0}, {"move", 8, 9}});
    // Both children got the same input after the events were cleared; the single update is the new
    // child's.
    EXPECT_EQ(host.Events("topManipulationUpdated").size(), 1u);
}

TEST(DraggableView, TheConverterGivesAUniformRadiusForADoubleOnly) {
    using QX::ReactNativeTessal::Views::ReactDraggableView::HeightToCornerRadiusConverter;
    auto& converter = *HeightToCornerRadiusConverter::Instance();
    auto radius = [&](Xaml::ObjectPtr value, std::string_view target) {
        // The cast is to a reference, so a result of another type throws and fails the test
        // instead of giving a wrong text.
        return dynamic_cast<const Xaml::Boxed<Xaml::CornerRadius>&>(*converter.Convert(value, target, nullptr, ""))
            .Value()
            .ToString();
    };
    EXPECT_EQ(radius(Xaml::Box(12.0, "Double"), "CornerRadius"), "12,12,12,12");
    // A text that reads as a number is not converted, and neither is a NaN: both give a radius of
    // zero.
    EXPECT_EQ(radius(Xaml::BoxString("12"), "CornerRadius"), "0,0,0,0");
    EXPECT_EQ(radius(Xaml::Box(std::nan(""), "Double"), "CornerRadius"), "0,0,0,0");
}
