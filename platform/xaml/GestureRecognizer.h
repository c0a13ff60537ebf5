#pragma once
// The platform's gesture recognizer, for manipulations: fed with an element's pointer points (down, moves,
// up), it raises ManipulationStarted at the first move away from the press point, ManipulationUpdated for
// each move with the position (the centroid of the pointers down), the translation kept to the enabled
// axes and, with two pointers, the turn of the line between the first two, and ManipulationCompleted when
// the last pointer is lifted. With the inertia settings a release faster than InertiaThreshold (over the
// last VelocityWindow of points) glides on: ManipulationInertiaStarting, then one update every InertiaStep
// on the clock, slowing by the decelerations, then ManipulationCompleted. The updates of the glide, and the
// completion of a release without one, run on the dispatcher of the thread that fed the release (right after
// its input, so a release's own handlers run first); on a thread without a dispatcher the completion comes at
// once and the glide runs where the clock runs its timers.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/winrt/TypedEvent.h"
#include "platform/xaml/UIElement.h"

namespace Velmo::Platform::Xaml {

enum class GestureSettings : std::uint32_t {
    None = 0,
    ManipulationTranslateX = 0x40,
    ManipulationTranslateY = 0x80,
    ManipulationRotate = 0x400,
    ManipulationScale = 0x800,
    ManipulationTranslateInertia = 0x1000,
    ManipulationRotateInertia = 0x2000,
};
constexpr GestureSettings operator|(GestureSettings a, GestureSettings b) {
    return static_cast<GestureSettings>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr GestureSettings operator^(GestureSettings a, GestureSettings b) {
    return static_cast<GestureSettings>(static_cast<std::uint32_t>(a) ^ static_cast<std::uint32_t>(b));
}
constexpr GestureSettings operator&(GestureSettings a, GestureSettings b) {
    return static_cast<GestureSettings>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool HasFlag(GestureSettings settings, GestureSettings flag) { return (settings & flag) == flag; }

struct ManipulationDelta {
    Point Translation;
    double Scale = 1;
    double Rotation = 0;  // degrees, clockwise on screen
    double Expansion = 0;
};

struct ManipulationVelocities {
    Point Linear;        // px/ms
    double Angular = 0;  // degrees/ms
    double Expansion = 0;
};

struct ManipulationStartedEventArgs {
    Point Position;
    ManipulationDelta Cumulative;
};

struct ManipulationUpdatedEventArgs {
    Point Position;
    ManipulationDelta Delta;
    ManipulationDelta Cumulative;
    ManipulationVelocities Velocities;
    bool IsInertial = false;
};

struct ManipulationInertiaStartingEventArgs {
    Point Position;
    ManipulationDelta Cumulative;
    ManipulationVelocities Velocities;
};

struct ManipulationCompletedEventArgs {
    Point Position;
    ManipulationDelta Cumulative;
    ManipulationVelocities Velocities;
};

class GestureRecognizer final : public std::enable_shared_from_this<GestureRecognizer> {
public:
    static constexpr double InertiaThreshold = 0.05;          // px/ms (and degrees/ms for a turn)
    static constexpr double TranslationDeceleration = 0.003;  // px/ms²
    static constexpr double RotationDeceleration = 0.0003;    // degrees/ms²
    static constexpr std::chrono::milliseconds InertiaStep{16};
    static constexpr std::chrono::milliseconds VelocityWindow{50};

    Xaml::GestureSettings GestureSettings() const { return settings_; }
    void GestureSettings(Xaml::GestureSettings settings) { settings_ = settings; }
    // Pointers are down, or a glide or a completion is under way.
    bool IsActive() const { return !contacts_.empty() || ending_; }
    bool IsInertial() const { return ending_ && glide_.has_value(); }

    void ProcessDownEvent(const PointerPoint& point);
    void ProcessMoveEvents(const std::vector<PointerPoint>& points);
    void ProcessUpEvent(const PointerPoint& point);
    // Ends what is under way at once: a manipulation or a glide completes where it is.
    void CompleteGesture();

    WinRT::TypedEvent<GestureRecognizer&, const ManipulationStartedEventArgs&> ManipulationStarted;
    WinRT::TypedEvent<GestureRecognizer&, const ManipulationUpdatedEventArgs&> ManipulationUpdated;
    WinRT::TypedEvent<GestureRecognizer&, const ManipulationInertiaStartingEventArgs&> ManipulationInertiaStarting;
    WinRT::TypedEvent<GestureRecognizer&, const ManipulationCompletedEventArgs&> ManipulationCompleted;

private:
    struct Contact {
        std::uint32_t id;
        Point position;
    };
    struct Sample {
        std::uint64_t time;  // microseconds
        Point translation;   // cumulative
        double rotation;     // cumulative
    };
    struct Glide {
        Point start;           // position at the release
        Point direction;       // unit vector of the linear velocity
        double speed = 0;      // px/ms
        double angular = 0;    // degrees/ms, signed
        double travelled = 0;  // px so far
        double turned = 0;     // degrees so far
        int steps = 0;         // updates so far
        int totalSteps = 0;
    };

    void Rebase();
    void Move(const PointerPoint& point);
    void AddSample(std::uint64_t time);
    ManipulationVelocities Velocities() const;
    void Finish();
    void Step(std::uint64_t generation);
    void CompleteNow();
    void Clear();

    Xaml::GestureSettings settings_ = Xaml::GestureSettings::None;
    std::vector<Contact> contacts_;  // in the order they went down
    bool started_ = false;
    bool ending_ = false;  // the last pointer is up: a glide or the completion is on its way
    Point position_;       // the centroid of the contacts
    double angle_ = 0;     // of the line between the first two contacts
    ManipulationDelta cumulative_;
    std::vector<Sample> history_;
    std::optional<Glide> glide_;
    std::uint64_t generation_ = 0;  // a new one for each ending: steps of an older one do nothing
};

}  // namespace Velmo::Platform::Xaml
