/*
 * Attaches one draggable child to a container view and turns what the child's pointer processor
 * reports into the events the JavaScript hears. Adding or replacing a child leads to Attach, which
 * builds a processor, subscribes to it, applies the container's settings and then shows the child.
 * The processors are kept by child in one dictionary shared by all views of the manager, so taking
 * a child out has to remove its entry as well as the content. Events travel back through Raise,
 * which sends them on the container and not on the child.
 */
#include "ui/tessal/ReactDraggableViewManager.h"

namespace QX::ReactNativeTessal::Views::ReactDraggableView {

// Building the peer here means SetControlType, which uses the pointer without a check, finds one
// from the start.
ReactCustomControl::ReactCustomControl() { OnCreateAutomationPeer(); }

std::shared_ptr<Xaml::AutomationPeer> ReactCustomControl::OnCreateAutomationPeer() {
    interactiveControl = std::make_shared<InteractiveReactCustomControl>(*this);
    return interactiveControl;
}

// The locks add up and other values change nothing: 2 followed by 1 leaves both flags set, and a
// later 0 clears neither.
void ReactDraggableViewManager::lockAxis(ReactCustomControl& view, std::int32_t axis) {
    if (axis == 1) view.IsXLocked = true;
    if (axis == 2) view.IsYLocked = true;
}

void ReactDraggableViewManager::AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t) {
    if (auto* view = dynamic_cast<ReactCustomControl*>(&parent)) Attach(*view, child);
}

void ReactDraggableViewManager::ReplaceChild(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& oldChild,
                                             const Xaml::UIElementPtr& newChild) {
    auto* view = dynamic_cast<ReactCustomControl*>(&parent);
    if (!view) return;
    // The old child loses its processor here because Attach only clears the entry of the child it
    // is given.
    if (oldChild) processors_.Remove(*oldChild);
    Attach(*view, newChild);
}

void ReactDraggableViewManager::RemoveAllChildren(Xaml::FrameworkElement& parent) {
    auto* view = dynamic_cast<ReactCustomControl*>(&parent);
    if (!view) return;
    if (auto child = std::dynamic_pointer_cast<Xaml::UIElement>(view->Content())) processors_.Remove(*child);
    view->Content(nullptr);
}

void ReactDraggableViewManager::Attach(ReactCustomControl& parent, const Xaml::UIElementPtr& child) {
    if (!child) return;
    try {
        child->ManipulationMode(Xaml::ManipulationModes::All);
        auto recognizer = std::make_shared<Xaml::GestureRecognizer>();
        processors_.Remove(*child);  // the child's earlier processor leaves its events first
        auto processor =
            std::make_shared<ManipulationInputProcessor>(recognizer, child, parent.SharedAs<Xaml::UIElement>());
        processor->Entered.Add([this](auto&, const ManipulationArgs& e) { Raise(PointerEntered, e); });
        processor->Exited.Add([this](auto&, const ManipulationArgs& e) { Raise(PointerExited, e); });
        processor->Pressed.Add([this](auto&, const ManipulationArgs& e) { Raise(Pressed, e); });
        processor->Released.Add([this](auto&, const ManipulationArgs& e) { Raise(Released, e); });
        processor->Moved.Add([this](auto&, const ManipulationArgs& e) { Raise(ManipulationUpdated, e); });
        processor->Completed.Add([this](ManipulationInputProcessor& sender, const ManipulationArgs& e) {
            OnManipulationCompleted(sender, e);
        });
        processors_.AddOrUpdate(*child, processor);
        // The view's own settings (not those of the view made last).
        if (!parent.UseInertia) processor->UseInertia(false);
        // X is tested first, so a view with both flags set moves along X: a drag to (30, 40) ends
        // at (30, 0). Both the lock and the inertia are read only at this point, so changing them
        // later has no effect on a child already attached.
        if (parent.IsXLocked) {
            processor->LockToXAxis();
        } else if (parent.IsYLocked) {
            processor->LockToYAxis();
        }
        // Showing the child comes last, so a failure in an earlier step never makes it the
        // container's content.
        parent.Content(child);
    } catch (...) {
        // A child that cannot be attached stays as far as it got.
    }
}

std::shared_ptr<ManipulationInputProcessor> ReactDraggableViewManager::ProcessorOf(Xaml::UIElement& child) const {
    return processors_.TryGetValue(child).value_or(nullptr);
}

void ReactDraggableViewManager::Raise(const React::ViewEvent<ReactCustomControl, React::JSValue>& event,
                                      const ManipulationArgs& e) const {
    // An event whose arguments carry no view is dropped.
    if (e.ViewRef) event(*e.ViewRef, e.Coordinates);
}

void ReactDraggableViewManager::OnManipulationCompleted(ManipulationInputProcessor& sender, const ManipulationArgs& e) {
    // The JavaScript hears the end position before the child jumps back. Unlike the lock and the
    // inertia, the reset setting is read at this moment, so a change made during a drag still
    // counts.
    Raise(ManipulationCompleted, e);
    // The processor that completed goes back, whichever child was added last.
    if (e.ViewRef && e.ViewRef->ResetOnComplete) sender.Reset();
}

void ReactDraggableViewManager::Register(React::ViewManagerBuilder<ReactDraggableViewManager, ReactCustomControl>& b) {
    using M = ReactDraggableViewManager;
    b.Name("RCTDraggableView");
    b.Property("axisLock", &M::lockAxis);
    b.Property("useInertia", &M::toggleInertia);
    b.Property("resetOnComplete", &M::resetOnComplete);
    b.DirectEvent(&M::PointerEntered, "topPointerEntered", "onEnter");
    b.DirectEvent(&M::PointerExited, "topPointerExited", "onExit");
    b.DirectEvent(&M::Pressed, "topPressed", "onPress");
    b.DirectEvent(&M::Released, "topReleased", "onRelease");
    b.DirectEvent(&M::ManipulationUpdated, "topManipulationUpdated", "onManipulationUpdate");
    b.DirectEvent(&M::ManipulationCompleted, "topManipulationCompleted", "onManipulationComplete");
    b.Children(&M::AddView, &M::RemoveAllChildren, &M::RemoveChildAt, &M::ReplaceChild);
    b.OnDrop(&M::OnDrop);
}

}  // namespace QX::ReactNativeTessal::Views::ReactDraggableView
