#pragma once
// The application window's bounds, headless: 1280 wide unless VELMO_WINDOW_WIDTH gives another width (read
// once), 800 high. A resize raises SizeChanged on the resizing thread (the UI thread), after the bounds
// changed; controls that follow the window width (the navigation view's display mode) listen to it.
#include "platform/winrt/TypedEvent.h"

namespace Velmo::Platform::Xaml {

struct Rect {
    double X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const Rect&) const = default;
};

class WindowBounds {
public:
    static constexpr double DefaultWidth = 1280;
    static constexpr double DefaultHeight = 800;

    static Rect Current();
    // Sets the width (a finite number from 1 to 100000, else std::invalid_argument) and returns the bounds.
    static Rect Resize(double width);

    static WinRT::TypedEvent<const Rect&>& SizeChanged();

    // Back to the width of the environment, read anew (tests only).
    static void ResetForTesting();
};

}  // namespace Velmo::Platform::Xaml
