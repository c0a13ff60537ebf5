#pragma once
// "RCTDraggableView": a container whose one child the user drags with a pointer (and turns with two). It
// tells the JavaScript when a pointer enters, leaves, presses and releases the child, where the
// manipulation is while it moves (inertia included) and where it ends. "axisLock" keeps the drag to one
// axis, "useInertia" lets the child glide on after a fast release, "resetOnComplete" puts it back at its
// layout position when a manipulation ends. Every setting belongs to its view and reaches the child's
// processor when the child is added.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Controls.h"
#include "ui/tessal/CustomKeyedDictionary.h"
#include "ui/tessal/HeightToCornerRadiusConverter.h"
#include "ui/tessal/ManipulationInputProcessor.h"
#include "ui/tessal/ReactAccessibleViewManager.h"

namespace QX::ReactNativeTessal::Views::ReactDraggableView {

namespace React = ::Velmo::Platform::React;

// The peer: class "ReactControl", control type Custom unless a word says otherwise (as the accessible view's).
using ReactAccessibleView::InteractiveReactCustomControl;

class ReactCustomControl final : public Xaml::ContentControl {
public:
    static constexpr std::string_view StaticTypeName = "ReactCustomControl";
    ReactCustomControl();
    std::string_view TypeName() const override { return StaticTypeName; }
    void SetControlType(std::optional<std::string> control) { interactiveControl->SetControlType(std::move(control)); }

    bool IsXLocked = false;
    bool IsYLocked = false;
    bool ResetOnComplete = false;
    bool UseInertia = false;

protected:
    std::shared_ptr<Xaml::AutomationPeer> OnCreateAutomationPeer() override;

private:
    std::shared_ptr<InteractiveReactCustomControl> interactiveControl;
};

class HeightToCornerRadiusConverter final : public Shared::HeightToCornerRadius<HeightToCornerRadiusConverter> {};

class ReactDraggableViewManager {
public:
    std::shared_ptr<ReactCustomControl> CreateView() { return std::make_shared<ReactCustomControl>(); }

    // 1 locks the view to the X axis, 2 to the Y axis; nothing unlocks.
    void lockAxis(ReactCustomControl& view, std::int32_t axis);
    void toggleInertia(ReactCustomControl& view, bool useInertia) { view.UseInertia = useInertia; }
    void resetOnComplete(ReactCustomControl& view, bool reset) { view.ResetOnComplete = reset; }

    void AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t index);
    void RemoveAllChildren(Xaml::FrameworkElement& parent);
    void RemoveChildAt(Xaml::FrameworkElement& parent, std::int64_t) { RemoveAllChildren(parent); }
    void ReplaceChild(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& oldChild,
                      const Xaml::UIElementPtr& newChild);
    void OnDrop(ReactCustomControl& view) { RemoveAllChildren(view); }

    React::ViewEvent<ReactCustomControl, React::JSValue> PointerEntered, PointerExited, Pressed, Released,
        ManipulationUpdated, ManipulationCompleted;

    static void Register(React::ViewManagerBuilder<ReactDraggableViewManager, ReactCustomControl>& b);

    // The processor driving the child, if it has one.
    std::shared_ptr<ManipulationInputProcessor> ProcessorOf(Xaml::UIElement& child) const;

private:
    void Attach(ReactCustomControl& parent, const Xaml::UIElementPtr& child);
    void Raise(const React::ViewEvent<ReactCustomControl, React::JSValue>& event, const ManipulationArgs& e) const;
    void OnManipulationCompleted(ManipulationInputProcessor& sender, const ManipulationArgs& e);

    // Each child's processor (a child added again gets a new one; a removed child keeps none).
    ReactIconButtonView::CustomKeyedDictionary<Xaml::UIElement, std::shared_ptr<ManipulationInputProcessor>>
        processors_;
};

}  // namespace QX::ReactNativeTessal::Views::ReactDraggableView
