/*
 * Keeps the view's child elements, selection, toggle button and display mode in step with one
 * another. Setters of child elements check the parent and store the value; OnPropertyChanged then
 * attaches or detaches the child, raises events and recomputes the mode. Menu items are not a
 * property, so they are attached and detached directly. Window resizes arrive through a
 * subscription made on entering the tree and dropped in the destructor.
 */
#include "platform/xaml/NavigationView.h"

#include <algorithm>
#include <stdexcept>

#include "platform/xaml/Controls.h"
#include "platform/xaml/WindowBounds.h"

namespace Velmo::Platform::Xaml {

namespace {
constexpr double kCompactThreshold = 641;
constexpr double kExpandedThreshold = 1008;

// Null passes, and so does an element already under the owner, so setting the same child again is
// allowed. Callers run this before they store anything, so a refusal leaves them unchanged.
void RequireNoOtherParent(const UIElement* element, const UIElement* owner) {
    if (element && element->Parent() && element->Parent() != owner)
        throw std::logic_error("The element is already the child of another element.");
}
}  // namespace

// Each threshold belongs to the wider mode: 640 gives Minimal, 641 and 1007 give Compact, 1008
// gives Expanded.
NavigationViewDisplayMode AutoDisplayModeForWidth(double width) {
    if (width < kCompactThreshold) return NavigationViewDisplayMode::Minimal;
    if (width < kExpandedThreshold) return NavigationViewDisplayMode::Compact;
    return NavigationViewDisplayMode::Expanded;
}

void NavigationViewItem::Icon(IconElementPtr icon) {
    RequireNoOtherParent(icon.get(), this);
    SetValue(IconProperty, std::move(icon));
}

void NavigationViewItem::VisualChildren(std::vector<UIElement*>& out) const {
    if (auto icon = Icon()) out.push_back(icon.get());
    ContentControl::VisualChildren(out);
}

void NavigationViewItem::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    // Properties are told apart by address, as each is a single static object; the name is not
    // compared.
    if (&e.Property == &IconProperty) {
        if (const auto& old = std::any_cast<const IconElementPtr&>(e.OldValue)) RemoveVisualChild(*old);
        if (const auto& now = std::any_cast<const IconElementPtr&>(e.NewValue)) AddVisualChild(*now);
    }
    ContentControl::OnPropertyChanged(e);
}

NavigationView::NavigationView() {
    DefaultStyleKey("NavigationView");
    // Pane display mode is still Auto here, so this matches what UpdateDisplayMode would compute.
    // The resize subscription has to wait, because weak_from_this gives nothing usable inside a
    // constructor.
    SetValue(DisplayModeProperty, AutoDisplayModeForWidth(WindowBounds::Current().Width));
}

NavigationView::~NavigationView() {
    if (windowToken_) WindowBounds::SizeChanged().Remove(windowToken_);
}

void NavigationView::PaneFooter(UIElementPtr footer) {
    RequireNoOtherParent(footer.get(), this);
    SetValue(PaneFooterProperty, std::move(footer));
}

void NavigationView::AppendMenuItem(ObjectPtr item) {
    auto* element = dynamic_cast<UIElement*>(item.get());
    // An item that is not an element gives null here: it passes the check and joins the list
    // without becoming a visual child.
    RequireNoOtherParent(element, this);
    if (element) AddVisualChild(*element);
    menuItems_.push_back(std::move(item));
}

void NavigationView::ClearMenuItems() {
    // The list is emptied first, so VisualChildren no longer reports the items while they are
    // being detached. The local copy keeps them alive until the loop ends.
    auto items = std::move(menuItems_);
    menuItems_.clear();
    for (const auto& item : items)
        if (auto* element = dynamic_cast<UIElement*>(item.get())) RemoveVisualChild(*element);
}

void NavigationView::SelectedItem(ObjectPtr item) {
    if (item == selected_) return;
    // The old item loses its flag while selected_ still holds it, since the assignment below may
    // release the last reference.
    if (auto* old = dynamic_cast<NavigationViewItem*>(selected_.get())) old->IsSelected(false);
    selected_ = std::move(item);
    if (auto* now = dynamic_cast<NavigationViewItem*>(selected_.get())) now->IsSelected(true);
}

void NavigationView::VisualChildren(std::vector<UIElement*>& out) const {
    for (const auto& item : menuItems_)
        if (auto* element = dynamic_cast<UIElement*>(item.get())) out.push_back(element);
    if (auto footer = PaneFooter()) out.push_back(footer.get());
    ContentControl::VisualChildren(out);
}

void NavigationView::OnApplyTemplate() {
    ContentControl::OnApplyTemplate();
    auto* button = dynamic_cast<ButtonBase*>(GetTemplateChild(TogglePaneButtonPart).get());
    if (!button) return;
    // The handler holds the view weakly; a strong pointer would form a cycle through the view's
    // own template button and keep both alive.
    std::weak_ptr<Object> weak = weak_from_this();
    button->Click.Add([weak](UIElement&, RoutedEventArgs&) {
        if (auto self = std::dynamic_pointer_cast<NavigationView>(weak.lock())) self->IsPaneOpen(!self->IsPaneOpen());
    });
    // The button is new with this template, so the current visibility setting has to be applied to
    // it.
    ShowToggleButton();
}

void NavigationView::ShowToggleButton() {
    if (auto button = GetTemplateChild(TogglePaneButtonPart))
        button->Visibility(IsPaneToggleButtonVisible() ? Visibility::Visible : Visibility::Collapsed);
}

void NavigationView::OnEnteredTree() {
    ContentControl::OnEnteredTree();
    // The tree can be entered more than once; the token keeps it to one subscription.
    if (!windowToken_) {
        std::weak_ptr<Object> weak = weak_from_this();
        windowToken_ = WindowBounds::SizeChanged().Add([weak](const Rect&) {
            if (auto self = std::dynamic_pointer_cast<NavigationView>(weak.lock())) self->UpdateDisplayMode();
        });
    }
    UpdateDisplayMode();
}

void NavigationView::UpdateDisplayMode() {
    // Left and Top keep this starting value.
    NavigationViewDisplayMode mode = NavigationViewDisplayMode::Expanded;
    switch (PaneDisplayMode()) {
        case NavigationViewPaneDisplayMode::Auto:
            mode = AutoDisplayModeForWidth(WindowBounds::Current().Width);
            break;
        case NavigationViewPaneDisplayMode::LeftCompact:
            mode = NavigationViewDisplayMode::Compact;
            break;
        case NavigationViewPaneDisplayMode::LeftMinimal:
            mode = NavigationViewDisplayMode::Minimal;
            break;
        case NavigationViewPaneDisplayMode::Left:
        case NavigationViewPaneDisplayMode::Top:
            break;
    }
    // The event is not raised here: it follows from OnPropertyChanged when the stored mode
    // changes.
    SetValue(DisplayModeProperty, mode);
}

void NavigationView::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    if (&e.Property == &PaneFooterProperty) {
        if (const auto& old = std::any_cast<const UIElementPtr&>(e.OldValue)) RemoveVisualChild(*old);
        if (const auto& now = std::any_cast<const UIElementPtr&>(e.NewValue)) AddVisualChild(*now);
    }
    // Runs after the footer exchange and before the events, so handlers find the base class's work
    // done.
    ContentControl::OnPropertyChanged(e);
    if (&e.Property == &IsPaneOpenProperty) {
        if (IsPaneOpen()) {
            PaneOpening.Raise(*this);
        } else {
            PaneClosing.Raise(*this);
        }
    } else if (&e.Property == &PaneDisplayModeProperty) {
        UpdateDisplayMode();
    } else if (&e.Property == &DisplayModeProperty) {
        DisplayModeChanged.Raise(*this, NavigationViewDisplayModeChangedEventArgs{DisplayMode()});
    } else if (&e.Property == &IsPaneToggleButtonVisibleProperty) {
        ShowToggleButton();
    }
}

}  // namespace Velmo::Platform::Xaml
