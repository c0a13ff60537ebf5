/*
 * Keeps the contacts' centroid and the angle of the first pair up to date, reports how each move
 * changes them, and after the last release plays the motion on as a glide computed from elapsed
 * time. Cumulative totals go into a short history, which yields the velocities that decide whether
 * Finish starts a glide. Clear and Finish raise generation_; queued callbacks and code that
 * continues after a raised event compare it, so a new touch or a handler that completes the
 * gesture stops what was left.
 */
#include "platform/xaml/GestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Clock.h"
#include "platform/core/Dispatcher.h"

namespace Velmo::Platform::Xaml {

namespace {

constexpr std::uint64_t Micros(std::chrono::milliseconds ms) { return static_cast<std::uint64_t>(ms.count()) * 1000; }

double Degrees(Point from, Point to) { return std::atan2(to.Y - from.Y, to.X - from.X) * 180.0 / std::numbers::pi; }

// The turn from one angle to another, the short way round: (-180, 180].
double Turn(double from, double to) {
    // fmod keeps the sign and gives a value within (-360, 360), so one correction is enough: from
    // 170 to -170 is -340, which becomes 20.
    double d = std::fmod(to - from, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

}  // namespace

// Callers other than Move use this to absorb a change in the set of contacts: with pointers at 0
// and 100, lifting the second takes the centroid from 50 to 0, and since no delta is computed,
// nobody sees a jump.
void GestureRecognizer::Rebase() {
    Point sum;
    for (const auto& c : contacts_) {
        sum.X += c.position.X;
        sum.Y += c.position.Y;
    }
    const auto n = static_cast<double>(std::max<std::size_t>(contacts_.size(), 1));
    position_ = {sum.X / n, sum.Y / n};
    angle_ = contacts_.size() >= 2 ? Degrees(contacts_[0].position, contacts_[1].position) : 0;
}

void GestureRecognizer::AddSample(std::uint64_t time) {
    // A timestamp older than the last sample is raised to it, keeping the history in time order.
    if (!history_.empty()) time = std::max(time, history_.back().time);
    history_.push_back(Sample{time, cumulative_.Translation, cumulative_.Rotation});
    const auto window = Micros(VelocityWindow);
    // Adding the window to the sample's time avoids an unsigned wrap for times below 50000.
    std::erase_if(history_, [&](const Sample& s) { return s.time + window < time; });
}

ManipulationVelocities GestureRecognizer::Velocities() const {
    ManipulationVelocities v;
    if (history_.size() < 2) return v;
    const auto& first = history_.front();
    const auto& last = history_.back();
    // Samples at one instant give no speed; this also avoids a division by zero.
    if (last.time <= first.time) return v;
    const double ms = static_cast<double>(last.time - first.time) / 1000.0;
    v.Linear = {(last.translation.X - first.translation.X) / ms, (last.translation.Y - first.translation.Y) / ms};
    v.Angular = (last.rotation - first.rotation) / ms;
    return v;
}

void GestureRecognizer::Clear() {
    contacts_.clear();
    history_.clear();
    started_ = false;
    ending_ = false;
    glide_.reset();
    cumulative_ = {};
    ++generation_;
}

void GestureRecognizer::ProcessDownEvent(const PointerPoint& point) {
    if (ending_) CompleteNow();  // a touch stops the glide
    if (contacts_.empty()) Clear();
    auto it =
        std::find_if(contacts_.begin(), contacts_.end(), [&](const Contact& c) { return c.id == point.PointerId; });
    if (it == contacts_.end()) {
        contacts_.push_back(Contact{point.PointerId, point.Position});
    } else {
        // A repeated down for a known id moves the contact without a second entry or an event.
        it->position = point.Position;
    }
    Rebase();
    AddSample(point.Timestamp);
}

void GestureRecognizer::ProcessMoveEvents(const std::vector<PointerPoint>& points) {
    for (const auto& p : points) Move(p);
}

void GestureRecognizer::Move(const PointerPoint& point) {
    auto it =
        std::find_if(contacts_.begin(), contacts_.end(), [&](const Contact& c) { return c.id == point.PointerId; });
    if (it == contacts_.end() || it->position == point.Position) return;
    it->position = point.Position;
    const Point before = position_;
    const double angleBefore = angle_;
    Rebase();
    ManipulationDelta delta;
    if (HasFlag(settings_, Xaml::GestureSettings::ManipulationTranslateX)) delta.Translation.X = position_.X - before.X;
    if (HasFlag(settings_, Xaml::GestureSettings::ManipulationTranslateY)) delta.Translation.Y = position_.Y - before.Y;
    if (contacts_.size() >= 2 && HasFlag(settings_, Xaml::GestureSettings::ManipulationRotate))
        delta.Rotation = Turn(angleBefore, angle_);
    const auto generation = generation_;
    if (!started_) {
        // Set before the event, so that CompleteGesture called from the handler raises the
        // completion.
        started_ = true;
        ManipulationStarted.Raise(*this, ManipulationStartedEventArgs{before, {}});
        if (generation != generation_) return;  // a handler completed the gesture
    }
    cumulative_.Translation.X += delta.Translation.X;
    cumulative_.Translation.Y += delta.Translation.Y;
    cumulative_.Rotation += delta.Rotation;
    AddSample(point.Timestamp);
    ManipulationUpdated.Raise(*this, ManipulationUpdatedEventArgs{position_, delta, cumulative_, Velocities(), false});
}

void GestureRecognizer::ProcessUpEvent(const PointerPoint& point) {
    // Looked up afresh each time: Move raises events, and a handler may complete the gesture and
    // empty contacts_, which would leave an earlier iterator dangling.
    auto known = [&] {
        return std::find_if(contacts_.begin(), contacts_.end(),
                            [&](const Contact& c) { return c.id == point.PointerId; });
    };
    if (known() == contacts_.end()) return;
    Move(point);  // the release point, where it differs from the last move
    auto it = known();
    if (it == contacts_.end()) return;
    contacts_.erase(it);
    // Records the release time with unchanged totals, so a pointer held still for over 50 ms
    // pushes its older samples out and ends with no speed.
    AddSample(point.Timestamp);
    if (!contacts_.empty()) {
        Rebase();
        return;
    }
    if (!started_) {
        Clear();
        return;
    }
    Finish();
}

void GestureRecognizer::Finish() {
    auto v = Velocities();
    Glide glide;
    glide.start = position_;
    const double speed = std::hypot(v.Linear.X, v.Linear.Y);
    if (HasFlag(settings_, Xaml::GestureSettings::ManipulationTranslateInertia) && speed > InertiaThreshold) {
        glide.speed = speed;
        glide.direction = {v.Linear.X / speed, v.Linear.Y / speed};
    }
    if (HasFlag(settings_, Xaml::GestureSettings::ManipulationRotateInertia) && std::abs(v.Angular) > InertiaThreshold)
        glide.angular = v.Angular;
    // The slower of the two to stop sets the length: 1 px/ms at 0.003 px/ms² takes 333.3 ms, which
    // is 20.8 steps of 16 ms, rounded up to 21.
    const double stopsAfter =
        std::max(glide.speed / TranslationDeceleration, std::abs(glide.angular) / RotationDeceleration);
    glide.totalSteps = static_cast<int>(std::ceil(stopsAfter / static_cast<double>(InertiaStep.count())));

    ending_ = true;
    const auto generation = ++generation_;
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    auto* dispatcher = Dispatcher::Current();
    if (glide.totalSteps == 0 || weak.expired()) {
        if (!dispatcher || weak.expired()) return CompleteNow();
        dispatcher->Post([weak, generation] {
            if (auto self = weak.lock(); self && self->generation_ == generation && self->ending_) self->CompleteNow();
        });
        return;
    }
    // Stored before the event, so IsInertial is true for its handlers.
    glide_ = glide;
    ManipulationInertiaStarting.Raise(*this, ManipulationInertiaStartingEventArgs{position_, cumulative_, v});
    if (generation != generation_) return;
    // Every update of the glide is scheduled now, each at its own time after the release.
    for (int k = 1; k <= glide.totalSteps; ++k) {
        auto step = [weak, generation] {
            if (auto self = weak.lock()) self->Step(generation);
        };
        const auto due = InertiaStep * k;
        if (dispatcher) {
            dispatcher->PostDelayed(due, step);
        } else {
            Clock::Current().ScheduleAfter(due, step);
        }
    }
}

void GestureRecognizer::Step(std::uint64_t generation) {
    if (generation != generation_ || !glide_) return;
    auto& g = *glide_;
    ++g.steps;
    // Time is counted in steps, not read from a clock, so a late callback still lands on the
    // planned path.
    const double t = static_cast<double>(g.steps * InertiaStep.count());
    // Distance under constant deceleration, held at the stopping time: 1 px/ms after 16 ms gives
    // 16 - 0.384 = 15.616 px.
    auto along = [t](double v0, double a) {
        const double stop = v0 / a;
        const double e = std::min(t, stop);
        return v0 * e - a * e * e / 2;
    };
    const double travelled = along(g.speed, TranslationDeceleration);
    const double turned = std::copysign(along(std::abs(g.angular), RotationDeceleration), g.angular);
    ManipulationDelta delta;
    delta.Translation = {g.direction.X * (travelled - g.travelled), g.direction.Y * (travelled - g.travelled)};
    delta.Rotation = turned - g.turned;
    g.travelled = travelled;
    g.turned = turned;
    position_ = {g.start.X + g.direction.X * travelled, g.start.Y + g.direction.Y * travelled};
    cumulative_.Translation.X += delta.Translation.X;
    cumulative_.Translation.Y += delta.Translation.Y;
    cumulative_.Rotation += delta.Rotation;
    ManipulationVelocities v;
    const double speed = std::max(0.0, g.speed - TranslationDeceleration * t);
    v.Linear = {g.direction.X * speed, g.direction.Y * speed};
    v.Angular = std::copysign(std::max(0.0, std::abs(g.angular) - RotationDeceleration * t), g.angular);
    // Read before the event: a handler that completes the gesture resets glide_, and g then refers
    // to nothing.
    const bool last = g.steps >= g.totalSteps;
    ManipulationUpdated.Raise(*this, ManipulationUpdatedEventArgs{position_, delta, cumulative_, v, true});
    if (last && generation == generation_) CompleteNow();
}

// Copies the final values, clears, and only then raises the event, so a handler finds the
// recognizer idle. Velocities are filled in only when the gesture is cut off with pointers still
// down; after a release they are zero.
void GestureRecognizer::CompleteNow() {
    ManipulationCompletedEventArgs args{position_, cumulative_, {}};
    if (!ending_) args.Velocities = Velocities();
    Clear();
    ManipulationCompleted.Raise(*this, args);
}

void GestureRecognizer::CompleteGesture() {
    if (started_ || ending_) {
        CompleteNow();
    } else {
        Clear();
    }
}

}  // namespace Velmo::Platform::Xaml
