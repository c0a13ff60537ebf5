/*
 * Keeps one window width for the whole process behind a mutex. It is filled from the environment
 * on first use or by a resize, whichever comes first, and the height is constant.
 */
#include "platform/xaml/WindowBounds.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/xaml/Values.h"

namespace Velmo::Platform::Xaml {

namespace {
constexpr double kMaxWidth = 100000;

// NaN and infinities are refused as well as widths outside the limits.
bool Acceptable(double width) { return std::isfinite(width) && width >= 1 && width <= kMaxWidth; }

double WidthFromEnvironment() {
    const char* text = std::getenv("VELMO_WINDOW_WIDTH");
    if (!text || !*text) return WindowBounds::DefaultWidth;
    try {
        double width = ParseMarkupDouble(text);
        return Acceptable(width) ? width : WindowBounds::DefaultWidth;
    } catch (const std::exception&) {
        // A width that cannot be read is not an error: "wide" and "0.5" both end up as 1280.
        return WindowBounds::DefaultWidth;
    }
}

struct State {
    std::mutex mutex;
    std::optional<double> width;
};
State& TheState() {
    // Never freed, so it stays usable while other static objects are destroyed at exit.
    static auto* s = new State();
    return *s;
}
}  // namespace

Rect WindowBounds::Current() {
    auto& s = TheState();
    std::lock_guard lock(s.mutex);
    if (!s.width) s.width = WidthFromEnvironment();
    return Rect{0, 0, *s.width, DefaultHeight};
}

Rect WindowBounds::Resize(double width) {
    if (!Acceptable(width)) throw std::invalid_argument("The window width must be a number from 1 to 100000.");
    Rect bounds{0, 0, width, DefaultHeight};
    {
        auto& s = TheState();
        std::lock_guard lock(s.mutex);
        s.width = width;
    }
    // Raised after the lock is released: a handler may call Current(), which would otherwise lock
    // the same mutex again.
    SizeChanged().Raise(bounds);
    return bounds;
}

WinRT::TypedEvent<const Rect&>& WindowBounds::SizeChanged() {
    static auto* event = new WinRT::TypedEvent<const Rect&>();
    return *event;
}

void WindowBounds::ResetForTesting() {
    auto& s = TheState();
    std::lock_guard lock(s.mutex);
    // Handlers stay attached and no SizeChanged is raised.
    s.width.reset();
}

}  // namespace Velmo::Platform::Xaml
