/*
 * Acts out user input on an element, either by calling the control's own action or by raising the
 * matching UIElement event. Calls other than Blur and Dismiss first refuse a disabled control, and
 * refusals are thrown as std::invalid_argument. The pointer calls share Deliver, which stamps the
 * arguments with a timestamp kept per pointer id, so that successive calls form one drag with a
 * defined speed.
 */
#include "platform/xaml/Input.h"

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/core/Clock.h"
#include "platform/xaml/Controls.h"

namespace Velmo::Platform::Xaml::Input {

namespace {

// Only a Control can be disabled; an element of another type passes.
void RequireEnabled(const Object& target) {
    if (auto* c = dynamic_cast<const Control*>(&target); c && !c->IsEnabled())
        throw std::invalid_argument("The " + std::string(target.TypeName()) + " is disabled.");
}

[[noreturn]] void Unsupported(const Object& target, std::string_view what) {
    throw std::invalid_argument("A " + std::string(target.TypeName()) + " cannot be " + std::string(what) + ".");
}

// Microseconds on the process clock; the latest timestamp of each pointer.
std::uint64_t Timestamp(const PointerInput& p) {
    static std::mutex mutex;
    // Shared by the whole process and never freed, so it outlives static destruction.
    static auto* latest = new std::map<std::uint32_t, std::uint64_t>();
    const auto now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::Current().Now().time_since_epoch()).count());
    std::lock_guard lock(mutex);
    auto it = latest->find(p.PointerId);
    std::uint64_t t = now;
    // Dt counts only once the pointer has an earlier point: 16 after 1000000 gives 1016000,
    // whatever the clock says. The first point of a pointer takes the clock's time even with Dt.
    if (it != latest->end() && p.Dt) t = it->second + static_cast<std::uint64_t>(std::llround(*p.Dt * 1000.0));
    (*latest)[p.PointerId] = t;
    return t;
}

PointerRoutedEventArgs Args(const PointerInput& p, bool inContact) {
    PointerRoutedEventArgs e;
    e.Pointer.PointerId = p.PointerId;
    e.Point.PointerId = p.PointerId;
    e.Point.Position = Point{p.X, p.Y};
    e.Point.IsInContact = inContact;
    e.Point.Timestamp = Timestamp(p);
    return e;
}

}  // namespace

void Click(Object& target) {
    RequireEnabled(target);
    if (auto* b = dynamic_cast<ButtonBase*>(&target)) return b->PerformClick();
    if (auto* m = dynamic_cast<MenuFlyoutItem*>(&target)) return m->PerformClick();
    Unsupported(target, "clicked");
}

namespace {
using Raise = void (UIElement::*)(PointerRoutedEventArgs&);
void Deliver(UIElement& target, const PointerInput& p, bool inContact, Raise raise) {
    // Tested before Args, so refused input leaves the pointer's latest timestamp as it was.
    RequireEnabled(target);
    auto e = Args(p, inContact);
    (target.*raise)(e);
}
}  // namespace

void PointerEnter(UIElement& target, const PointerInput& p) {
    Deliver(target, p, false, &UIElement::RaisePointerEntered);
}
void PointerLeave(UIElement& target, const PointerInput& p) {
    Deliver(target, p, false, &UIElement::RaisePointerExited);
}
void Press(UIElement& target, const PointerInput& p) { Deliver(target, p, true, &UIElement::RaisePointerPressed); }
void Move(UIElement& target, const PointerInput& p) {
    // A move counts as in contact when the element holds this pointer's capture, since a hover and
    // a drag arrive through the same call.
    bool captured = false;
    for (auto id : target.PointerCaptures()) captured = captured || id == p.PointerId;
    Deliver(target, p, captured, &UIElement::RaisePointerMoved);
}
void Release(UIElement& target, const PointerInput& p) { Deliver(target, p, false, &UIElement::RaisePointerReleased); }
void Cancel(UIElement& target, const PointerInput& p) { Deliver(target, p, false, &UIElement::RaisePointerCanceled); }

void Tap(UIElement& target, const PointerInput& p) {
    RequireEnabled(target);
    TappedRoutedEventArgs e;
    e.Position = Point{p.X, p.Y};
    target.RaiseTapped(e);
}

void Key(UIElement& target, VirtualKey key) {
    RequireEnabled(target);
    KeyRoutedEventArgs e;
    e.Key = key;
    target.RaiseKeyDown(e);
}

void Focus(UIElement& target) {
    RequireEnabled(target);
    if (!target.Focus()) throw std::invalid_argument("The element is not in the tree and cannot take focus.");
}

// Makes no enabled check, so an element disabled while focused can still lose the focus.
void Blur(UIElement& target) { target.Unfocus(); }

void Toggle(UIElement& target) {
    RequireEnabled(target);
    if (auto* s = dynamic_cast<ToggleSwitch*>(&target)) return s->Toggle();
    // A toggle button changes through its click, whereas a switch has a toggle of its own.
    if (auto* t = dynamic_cast<ToggleButton*>(&target)) return t->PerformClick();
    Unsupported(target, "toggled");
}

void Select(UIElement& target, std::int32_t index) {
    RequireEnabled(target);
    if (auto* s = dynamic_cast<Selector*>(&target)) return s->SelectedIndex(index);
    Unsupported(target, "selected in");
}

void Value(UIElement& target, double value) {
    RequireEnabled(target);
    if (auto* r = dynamic_cast<RangeBase*>(&target)) return r->Value(value);
    Unsupported(target, "given a value");
}

void Dismiss(Object& target) {
    FlyoutBasePtr flyout;
    if (auto* f = dynamic_cast<FlyoutBase*>(&target)) flyout = f->SharedAs<FlyoutBase>();
    if (auto* b = dynamic_cast<Button*>(&target); !flyout && b) flyout = b->Flyout();
    // The attached flyout is tried when the target gave none or gave a closed one; a button whose
    // own flyout is open keeps that one.
    if (auto* fe = dynamic_cast<FrameworkElement*>(&target); (!flyout || !flyout->IsOpen()) && fe)
        if (auto attached = FlyoutBase::GetAttachedFlyout(*fe)) flyout = attached;
    if (!flyout || !flyout->IsOpen()) throw std::invalid_argument("No flyout of the element is open.");
    flyout->LightDismiss();
}

}  // namespace Velmo::Platform::Xaml::Input
