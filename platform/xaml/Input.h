#pragma once
// User input delivered to an element as the platform would deliver it: clicks, pointer enter, leave,
// press, move, release and cancel, taps, keys, focus, and the changes a user makes to toggles, sliders,
// selections and open flyouts. A disabled control takes no input (std::invalid_argument), and neither does
// an element that has no such interaction.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/xaml/Object.h"
#include "platform/xaml/UIElement.h"

namespace Velmo::Platform::Xaml::Input {

// A pointer's point. Its timestamp is the process clock's time, or, with Dt, that many milliseconds after
// the pointer's previous point (so a script can give a drag its speed).
struct PointerInput {
    double X = 0, Y = 0;
    std::uint32_t PointerId = 1;
    std::optional<double> Dt;
};

void Click(Object& target);
void PointerEnter(UIElement& target, const PointerInput& p);
void PointerLeave(UIElement& target, const PointerInput& p);
void Press(UIElement& target, const PointerInput& p);
void Move(UIElement& target, const PointerInput& p);
void Release(UIElement& target, const PointerInput& p);
void Cancel(UIElement& target, const PointerInput& p);
void Tap(UIElement& target, const PointerInput& p);
void Key(UIElement& target, VirtualKey key);
void Focus(UIElement& target);
void Blur(UIElement& target);
void Toggle(UIElement& target);
void Select(UIElement& target, std::int32_t index);
void Value(UIElement& target, double value);
// Light-dismisses the open flyout (the target itself, or the flyout of the target).
void Dismiss(Object& target);

}  // namespace Velmo::Platform::Xaml::Input
