/*
 * Links elements into a tree and carries state and events along those links. Entering a live tree
 * marks an element live, then the children it reports, and raises Loaded from the deepest elements
 * upward. Input and focus events climb the parent links instead, input until it is handled and
 * focus changes to the top. The root stores which element has focus, so focusing needs a root
 * above the element. Parent and focus links are weak and keep nothing alive.
 */
#include "platform/xaml/UIElement.h"

#include <algorithm>
#include <stdexcept>

namespace Velmo::Platform::Xaml {

AutomationControlType FrameworkElementAutomationPeer::GetAutomationControlTypeCore() const {
    return owner_.DefaultAutomationControlType();
}

std::string FrameworkElementAutomationPeer::GetClassNameCore() const { return std::string(owner_.TypeName()); }

// An enum variable can hold a number that no member has, so the range is checked before anything
// is stored: 10 throws and the old level stays.
void AutomationProperties::SetHeadingLevel(DependencyObject& e, AutomationHeadingLevel v) {
    auto n = static_cast<int>(v);
    if (n < 0 || n > 9)
        throw std::invalid_argument("The value " + std::to_string(n) + " is not a heading level (0 to 9).");
    e.SetValue(HeadingLevelProperty, v);
}

// The tree walks descend through this list, so a container must override it and report its
// children.
void UIElement::VisualChildren(std::vector<UIElement*>&) const {}

void UIElement::MakeRoot() {
    // Set before entering, so that Root() already answers inside the handlers that entering runs.
    root_ = true;
    if (!live_) EnterTree();
}

UIElement* UIElement::Root() {
    UIElement* e = this;
    while (auto* p = e->Parent()) e = p;
    return e->root_ ? e : nullptr;
}

void UIElement::AddVisualChild(UIElement& child) {
    if (child.Parent() == this) return;
    if (child.Parent() || child.root_) throw std::logic_error("The element is already the child of another element.");
    // The link is set before the child enters, so its hooks and Loaded handlers can reach the
    // root.
    child.parent_ = SharedAs<UIElement>();
    if (live_) child.EnterTree();
}

void UIElement::RemoveVisualChild(UIElement& child) {
    if (child.Parent() != this) return;
    child.parent_.reset();
    if (child.live_) child.LeaveTree();
}

void UIElement::EnterTree() {
    live_ = true;
    OnEnteredTree();
    // Collected after the hook, so children that the hook creates are included; those it already
    // brought in are live and are skipped.
    std::vector<UIElement*> children;
    VisualChildren(children);
    for (auto* c : children)
        if (c && !c->live_) c->EnterTree();
    // A handler further down may have taken this element out again, hence the second look at
    // live_. The flag is set before raising, so re-entry from a handler cannot raise Loaded twice.
    if (!loaded_ && live_) {
        loaded_ = true;
        RoutedEventArgs args;
        args.OriginalSource = this;
        Loaded.Raise(*this, args);
    }
}

void UIElement::LeaveTree() {
    if (HasFocus()) Unfocus();
    live_ = false;
    std::vector<UIElement*> children;
    VisualChildren(children);
    for (auto* c : children)
        if (c && c->live_) c->LeaveTree();
}

bool UIElement::CapturePointer(const Xaml::Pointer& pointer) {
    // Capturing the same pointer twice keeps one entry, so one release is enough.
    if (std::find(captures_.begin(), captures_.end(), pointer.PointerId) == captures_.end())
        captures_.push_back(pointer.PointerId);
    return true;
}

void UIElement::ReleasePointerCapture(const Xaml::Pointer& pointer) { std::erase(captures_, pointer.PointerId); }

bool UIElement::HasFocus() const {
    auto* self = const_cast<UIElement*>(this);
    auto* root = self->Root();
    return root && root->focused_.lock().get() == this;
}

void UIElement::RaiseFocusEvent(bool got) {
    RoutedEventArgs e;
    e.OriginalSource = this;
    // Unlike Route, this ignores Handled: each ancestor hears of the change.
    for (UIElement* el = this; el; el = el->Parent()) {
        if (got) {
            el->OnGotFocus(e);
            el->GotFocus.Raise(*el, e);
        } else {
            el->OnLostFocus(e);
            el->LostFocus.Raise(*el, e);
        }
    }
}

bool UIElement::Focus() {
    auto* root = Root();
    if (!root) return false;
    auto previous = root->focused_.lock();
    if (previous.get() == this) return true;
    // Stored before the events, so HasFocus() is already false for the old element in its
    // LostFocus handlers.
    root->focused_ = SharedAs<UIElement>();
    if (previous) previous->RaiseFocusEvent(false);
    RaiseFocusEvent(true);
    return true;
}

void UIElement::Unfocus() {
    auto* root = Root();
    if (!root || root->focused_.lock().get() != this) return;
    root->focused_.reset();
    RaiseFocusEvent(false);
}

std::shared_ptr<AutomationPeer> UIElement::GetAutomationPeer() {
    if (!peer_) peer_ = OnCreateAutomationPeer();
    return peer_;
}

std::shared_ptr<AutomationPeer> UIElement::OnCreateAutomationPeer() {
    return std::make_shared<FrameworkElementAutomationPeer>(*this);
}

template <class Args, class ClassHandler>
void UIElement::Route(Args& e, TypedEvent<UIElement&, Args&> UIElement::*event, ClassHandler handler) {
    e.OriginalSource = this;
    // Hold each element of the route while its handlers run: a handler may drop the view.
    for (auto el = SharedAs<UIElement>(); el && !e.Handled; el = el->parent_.lock()) {
        ((*el).*handler)(e);
        // A class handler that handles the event also silences the handlers attached to its own
        // element. The next parent is read only after the handlers ran, so an element they detach
        // ends the route.
        if (e.Handled) break;
        ((*el).*event).Raise(*el, e);
    }
}

void UIElement::RaisePointerEntered(PointerRoutedEventArgs& e) {
    Route(e, &UIElement::PointerEntered, &UIElement::OnPointerEntered);
}
void UIElement::RaisePointerExited(PointerRoutedEventArgs& e) {
    Route(e, &UIElement::PointerExited, &UIElement::OnPointerExited);
}
void UIElement::RaisePointerPressed(PointerRoutedEventArgs& e) {
    Route(e, &UIElement::PointerPressed, &UIElement::OnPointerPressed);
}
void UIElement::RaisePointerMoved(PointerRoutedEventArgs& e) {
    Route(e, &UIElement::PointerMoved, &UIElement::OnPointerMoved);
}
void UIElement::RaisePointerReleased(PointerRoutedEventArgs& e) {
    Route(e, &UIElement::PointerReleased, &UIElement::OnPointerReleased);
}
void UIElement::RaisePointerCanceled(PointerRoutedEventArgs& e) {
    Route(e, &UIElement::PointerCanceled, &UIElement::OnPointerCanceled);
}
void UIElement::RaiseTapped(TappedRoutedEventArgs& e) { Route(e, &UIElement::Tapped, &UIElement::OnTapped); }
void UIElement::RaiseKeyDown(KeyRoutedEventArgs& e) { Route(e, &UIElement::KeyDown, &UIElement::OnKeyDown); }

}  // namespace Velmo::Platform::Xaml
