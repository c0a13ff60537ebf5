#pragma once
// Elements of the tree: parent and visual children, entering the tree under a root (Loaded, once),
// routed input events (they bubble from the element that got the input to its ancestors until one marks
// them handled), pointer capture, focus and the automation peer.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/winrt/TypedEvent.h"
#include "platform/xaml/Automation.h"
#include "platform/xaml/DependencyProperty.h"
#include "platform/xaml/Media.h"

namespace Velmo::Platform::Xaml {

class UIElement;
class ResourceDictionary;
using UIElementPtr = std::shared_ptr<UIElement>;
using WinRT::TypedEvent;

// The manipulations an element takes part in (flags); All is every one.
enum class ManipulationModes : std::uint32_t {
    None = 0,
    TranslateX = 0x1,
    TranslateY = 0x2,
    Rotate = 0x10,
    Scale = 0x20,
    TranslateInertia = 0x40,
    RotateInertia = 0x80,
    System = 0x10000,
    All = 0xFFFF,
};
VELMO_XAML_ENUM_NAMES(ManipulationModes, "Windows.UI.Xaml.Input.ManipulationModes",
                      {"System", ManipulationModes::System}, {"None", ManipulationModes::None},
                      {"All", ManipulationModes::All});

struct RoutedEventArgs {
    UIElement* OriginalSource = nullptr;
    bool Handled = false;
};

struct Pointer {
    std::uint32_t PointerId = 1;
};

struct PointerPoint {
    Point Position;
    std::uint32_t PointerId = 1;
    std::uint64_t Timestamp = 0;  // microseconds on the process clock
    bool IsInContact = false;
};

struct PointerRoutedEventArgs : RoutedEventArgs {
    Xaml::Pointer Pointer;
    PointerPoint Point;
    // The point relative to an element: without layout, every element shares the coordinates the input
    // was given in.
    PointerPoint GetCurrentPoint(const UIElement*) const { return Point; }
    std::vector<PointerPoint> GetIntermediatePoints(const UIElement*) const { return {Point}; }
};

struct TappedRoutedEventArgs : RoutedEventArgs {
    Point Position;
};

struct KeyRoutedEventArgs : RoutedEventArgs {
    VirtualKey Key = VirtualKey::None;
};

class UIElement : public DependencyObject {
public:
    static constexpr std::string_view StaticTypeName = "UIElement";
    inline static const TypedProperty<Xaml::Visibility> VisibilityProperty{"Visibility", "UIElement",
                                                                           Xaml::Visibility::Visible};
    inline static const TypedProperty<double> OpacityProperty{"Opacity", "UIElement", 1.0};
    // How the element shows, moved from its layout position (none: where layout puts it).
    inline static const TypedProperty<TransformPtr> RenderTransformProperty{"RenderTransform", "UIElement", nullptr};
    inline static const TypedProperty<ManipulationModes> ManipulationModeProperty{"ManipulationMode", "UIElement",
                                                                                  ManipulationModes::System};

    Xaml::Visibility Visibility() const { return GetValue(VisibilityProperty); }
    void Visibility(Xaml::Visibility v) { SetValue(VisibilityProperty, v); }
    double Opacity() const { return GetValue(OpacityProperty); }
    void Opacity(double v) { SetValue(OpacityProperty, v); }
    TransformPtr RenderTransform() const { return GetValue(RenderTransformProperty); }
    void RenderTransform(TransformPtr t) { SetValue(RenderTransformProperty, std::move(t)); }
    ManipulationModes ManipulationMode() const { return GetValue(ManipulationModeProperty); }
    void ManipulationMode(ManipulationModes m) { SetValue(ManipulationModeProperty, m); }

    UIElement* Parent() const { return parent_.lock().get(); }
    // The visual children, in order (content, panel children, a template's root, an icon).
    virtual void VisualChildren(std::vector<UIElement*>& out) const;

    // A root is live from the start; an element is live while it is in the tree under a root.
    void MakeRoot();
    bool IsRoot() const { return root_; }
    bool IsLive() const { return live_; }
    bool IsLoaded() const { return loaded_; }
    UIElement* Root();

    TypedEvent<UIElement&, RoutedEventArgs&> Loaded;
    TypedEvent<UIElement&, PointerRoutedEventArgs&> PointerEntered;
    TypedEvent<UIElement&, PointerRoutedEventArgs&> PointerExited;
    TypedEvent<UIElement&, PointerRoutedEventArgs&> PointerPressed;
    TypedEvent<UIElement&, PointerRoutedEventArgs&> PointerMoved;
    TypedEvent<UIElement&, PointerRoutedEventArgs&> PointerReleased;
    TypedEvent<UIElement&, PointerRoutedEventArgs&> PointerCanceled;
    TypedEvent<UIElement&, TappedRoutedEventArgs&> Tapped;
    TypedEvent<UIElement&, KeyRoutedEventArgs&> KeyDown;
    TypedEvent<UIElement&, RoutedEventArgs&> GotFocus;
    TypedEvent<UIElement&, RoutedEventArgs&> LostFocus;

    bool CapturePointer(const Xaml::Pointer& pointer);
    void ReleasePointerCapture(const Xaml::Pointer& pointer);
    const std::vector<std::uint32_t>& PointerCaptures() const { return captures_; }

    // Focus within the element's root: the previously focused element gets LostFocus, this one GotFocus.
    bool Focus();
    // Takes focus away from this element (LostFocus), leaving none focused.
    void Unfocus();
    bool HasFocus() const;

    // The platform's request for the element's peer: made once through OnCreateAutomationPeer, then kept.
    std::shared_ptr<AutomationPeer> GetAutomationPeer();
    // The element's own resource dictionary, if it has one (frameworks elements may).
    virtual const ResourceDictionary* OwnResources() const { return nullptr; }
    // The control type of the element's own peer (the platform's control classes give theirs).
    virtual AutomationControlType DefaultAutomationControlType() const { return AutomationControlType::Custom; }

    // Input as the platform delivers it: the class handler of each element on the route (OnPointerEntered,
    // ...) and then its handlers, from this element up, until one marks the event handled.
    void RaisePointerEntered(PointerRoutedEventArgs& e);
    void RaisePointerExited(PointerRoutedEventArgs& e);
    void RaisePointerPressed(PointerRoutedEventArgs& e);
    void RaisePointerMoved(PointerRoutedEventArgs& e);
    void RaisePointerReleased(PointerRoutedEventArgs& e);
    void RaisePointerCanceled(PointerRoutedEventArgs& e);
    void RaiseTapped(TappedRoutedEventArgs& e);
    void RaiseKeyDown(KeyRoutedEventArgs& e);

protected:
    virtual std::shared_ptr<AutomationPeer> OnCreateAutomationPeer();
    // Called when the element has entered the tree under a root, before its children enter and before
    // Loaded is raised.
    virtual void OnEnteredTree() {}

    virtual void OnPointerEntered(PointerRoutedEventArgs&) {}
    virtual void OnPointerExited(PointerRoutedEventArgs&) {}
    virtual void OnPointerPressed(PointerRoutedEventArgs&) {}
    virtual void OnPointerMoved(PointerRoutedEventArgs&) {}
    virtual void OnPointerReleased(PointerRoutedEventArgs&) {}
    virtual void OnPointerCanceled(PointerRoutedEventArgs&) {}
    virtual void OnTapped(TappedRoutedEventArgs&) {}
    virtual void OnKeyDown(KeyRoutedEventArgs&) {}
    virtual void OnGotFocus(RoutedEventArgs&) {}
    virtual void OnLostFocus(RoutedEventArgs&) {}

    // Makes the element a visual child of this one (throws when it already has a parent) / removes it.
    void AddVisualChild(UIElement& child);
    void RemoveVisualChild(UIElement& child);

private:
    template <class Args, class ClassHandler>
    void Route(Args& e, TypedEvent<UIElement&, Args&> UIElement::*event, ClassHandler handler);
    void EnterTree();
    void LeaveTree();
    void RaiseFocusEvent(bool got);

    std::weak_ptr<UIElement> parent_;
    bool root_ = false;
    bool live_ = false;
    bool loaded_ = false;
    std::vector<std::uint32_t> captures_;
    std::shared_ptr<AutomationPeer> peer_;
    std::weak_ptr<UIElement> focused_;  // on a root: its focused element
};

}  // namespace Velmo::Platform::Xaml
