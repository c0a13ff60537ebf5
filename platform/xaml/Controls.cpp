/*
 * Turns pointer and key input into clicks, and property changes into events and side effects. The
 * input handlers decide from ClickMode and the pressed state whether to call the virtual OnClick,
 * and derived buttons put a toggle, a flyout or a launch around the base call that raises Click.
 * Setters with a rule check or clamp the value before SetValue; the follow-up work sits in
 * OnPropertyChanged, which recognises a property by its address. ItemsControl changes its list
 * first and then calls OnItemsChanged, where Selector drops a selection that no longer matches.
 */
#include "platform/xaml/Controls.h"

#include "platform/winrt/Launcher.h"
#include "platform/winrt/Uri.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace Velmo::Platform::Xaml {

// --- Buttons ------------------------------------------------------------------------------------------

void ButtonBase::OnClick() {
    RoutedEventArgs e;
    e.OriginalSource = this;
    Click.Raise(*this, e);
}

void ButtonBase::OnPointerEntered(PointerRoutedEventArgs& e) {
    ContentControl::OnPointerEntered(e);
    if (ClickMode() == Xaml::ClickMode::Hover && IsEnabled()) OnClick();
}

void ButtonBase::OnPointerPressed(PointerRoutedEventArgs& e) {
    e.Handled = true;
    if (!IsEnabled()) return;
    CapturePointer(e.Pointer);
    SetPressed(true);
    if (ClickMode() == Xaml::ClickMode::Press) OnClick();
}

void ButtonBase::OnPointerReleased(PointerRoutedEventArgs& e) {
    e.Handled = true;
    // Read before SetPressed(false) clears it. A release clicks only if this button was still
    // pressed and the pointer is over it, so dragging off before letting go cancels the click.
    bool wasPressed = IsPressed();
    ReleasePointerCapture(e.Pointer);
    SetPressed(false);
    if (wasPressed && IsEnabled() && ClickMode() == Xaml::ClickMode::Release && IsPointerOver()) OnClick();
}

void ButtonBase::OnPointerCanceled(PointerRoutedEventArgs& e) {
    ReleasePointerCapture(e.Pointer);
    SetPressed(false);
}

void ButtonBase::OnKeyDown(KeyRoutedEventArgs& e) {
    // Enter and Space click on key down whatever the ClickMode; a disabled button leaves the key
    // unhandled.
    if (!IsEnabled() || (e.Key != VirtualKey::Enter && e.Key != VirtualKey::Space)) return;
    e.Handled = true;
    OnClick();
}

void Button::OnClick() {
    // A Click handler may drop the last outside reference to this button, and Flyout() is still
    // read after the handlers return.
    auto keepAlive = SharedAs<Button>();
    ButtonBase::OnClick();
    if (auto f = Flyout()) f->ShowAt(*this);
}

void HyperlinkButton::OnClick() {
    auto keepAlive = SharedAs<HyperlinkButton>();
    ButtonBase::OnClick();
    // Read after Click, so a handler can still change or clear the address.
    const std::string address = NavigateUri();
    if (address.empty()) return;
    try {
        WinRT::Launcher::LaunchUriAsync(WinRT::Uri(address));
    } catch (const WinRT::UriFormatError&) {
        // A text that is no absolute address opens nothing, as a failed launch would.
    }
}

void AppBarButton::Icon(IconElementPtr v) {
    // Setting the same icon again passes, since its parent is already this button. A foreign icon
    // throws before the property changes, so the old one stays.
    if (v && v->Parent() && v->Parent() != this)
        throw std::logic_error("The element is already the child of another element.");
    SetValue(IconProperty, std::move(v));
}

void AppBarButton::VisualChildren(std::vector<UIElement*>& out) const {
    if (auto icon = Icon()) out.push_back(icon.get());
    Button::VisualChildren(out);
}

void AppBarButton::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    if (&e.Property == &IconProperty) {
        // The std::any must hold exactly an IconElementPtr, even for null, or the reference cast
        // throws std::bad_any_cast.
        if (const auto& old = std::any_cast<const IconElementPtr&>(e.OldValue)) RemoveVisualChild(*old);
        if (const auto& now = std::any_cast<const IconElementPtr&>(e.NewValue)) AddVisualChild(*now);
    }
    Button::OnPropertyChanged(e);
}

void ToggleButton::OnToggle() {
    auto now = IsChecked();
    if (now == std::optional<bool>(true)) {
        IsChecked(IsThreeState() ? std::nullopt : std::optional<bool>(false));
    } else if (!now) {
        // Indeterminate goes to unchecked even with IsThreeState off, so a state set from code can
        // be clicked away.
        IsChecked(false);
    } else {
        IsChecked(true);
    }
}

void ToggleButton::OnClick() {
    auto keepAlive = SharedAs<ToggleButton>();
    // Toggling comes first, so Click handlers read the new state.
    OnToggle();
    ButtonBase::OnClick();
}

void ToggleButton::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    ButtonBase::OnPropertyChanged(e);
    if (&e.Property != &IsCheckedProperty) return;
    RoutedEventArgs args;
    args.OriginalSource = this;
    auto now = std::any_cast<const std::optional<bool>&>(e.NewValue);
    // Tests for a missing value, not for false; false ends in the last branch.
    if (!now) {
        Indeterminate.Raise(*this, args);
    } else if (*now) {
        Checked.Raise(*this, args);
    } else {
        Unchecked.Raise(*this, args);
    }
}

namespace {
void CollectRadios(UIElement& from, std::vector<RadioButton*>& out) {
    // The starting element counts too, so a radio button that is itself the root is found.
    if (auto* r = dynamic_cast<RadioButton*>(&from)) out.push_back(r);
    std::vector<UIElement*> children;
    from.VisualChildren(children);
    for (auto* c : children)
        if (c) CollectRadios(*c, out);
}
}  // namespace

void RadioButton::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    // Only a change to true clears the group, so the IsChecked(false) calls below do not start
    // another round. If A is checked and B becomes checked, A is unchecked before the base call
    // raises B's Checked.
    if (&e.Property == &IsCheckedProperty && std::any_cast<const std::optional<bool>&>(e.NewValue) == true) {
        std::vector<RadioButton*> peers;
        const std::string group = GroupName();
        if (!group.empty()) {
            UIElement* top = this;
            while (auto* p = top->Parent()) top = p;
            CollectRadios(*top, peers);
            std::erase_if(peers, [&](RadioButton* r) { return r->GroupName() != group; });
        } else if (auto* parent = Parent()) {
            std::vector<UIElement*> siblings;
            parent->VisualChildren(siblings);
            for (auto* s : siblings)
                if (auto* r = dynamic_cast<RadioButton*>(s); r && r->GroupName().empty()) peers.push_back(r);
        }
        auto keepAlive = SharedAs<RadioButton>();
        for (auto* r : peers)
            if (r != this && r->IsChecked() == true) r->IsChecked(false);
    }
    ToggleButton::OnPropertyChanged(e);
}

void ToggleSwitch::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    Control::OnPropertyChanged(e);
    if (&e.Property == &IsOnProperty) {
        RoutedEventArgs args;
        args.OriginalSource = this;
        Toggled.Raise(*this, args);
    }
}

// --- Ranges -------------------------------------------------------------------------------------------

void RangeBase::Value(double v) {
    // NaN fails every comparison, so std::clamp would let it through.
    if (std::isnan(v)) throw std::invalid_argument("The value must be a number.");
    // std::clamp needs its low bound not above the high one. With Minimum 5 and Maximum 1 both
    // bounds become 5, and so does the value.
    SetValue(ValueProperty, std::clamp(v, Minimum(), std::max(Minimum(), Maximum())));
}

void RangeBase::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    Control::OnPropertyChanged(e);
    if (&e.Property == &MinimumProperty || &e.Property == &MaximumProperty) {
        // With Value 80, lowering Maximum from 100 to 50 stores 50; raising it to 100 again leaves
        // 50.
        double v = Value();
        double clamped = std::clamp(v, Minimum(), std::max(Minimum(), Maximum()));
        if (clamped != v) SetValue(ValueProperty, clamped);
    } else if (&e.Property == &ValueProperty) {
        RangeBaseValueChangedEventArgs args;
        args.OriginalSource = this;
        args.OldValue = std::any_cast<double>(e.OldValue);
        args.NewValue = std::any_cast<double>(e.NewValue);
        ValueChanged.Raise(*this, args);
    }
}

Slider::Slider() {
    DefaultStyleKey("Slider");
    SetLayerValue(MaximumProperty, Layer::DefaultStyle, 100.0);
    SetLayerValue(LargeChangeProperty, Layer::DefaultStyle, 10.0);
}

// --- Items --------------------------------------------------------------------------------------------

void ItemsControl::AppendItem(ObjectPtr item) {
    if (!item) throw std::invalid_argument("An item cannot be null.");
    if (auto* e = dynamic_cast<UIElement*>(item.get())) AddVisualChild(*e);
    items_.push_back(std::move(item));
    OnItemsChanged();
}

void ItemsControl::ClearItems() {
    // The local list keeps the items alive until the end, while Items() is already empty during
    // the detaching and OnItemsChanged.
    auto old = std::move(items_);
    items_.clear();
    for (auto& item : old)
        if (auto* e = dynamic_cast<UIElement*>(item.get())) RemoveVisualChild(*e);
    OnItemsChanged();
}

void ItemsControl::VisualChildren(std::vector<UIElement*>& out) const {
    for (const auto& item : items_)
        if (auto* e = dynamic_cast<UIElement*>(item.get())) out.push_back(e);
    Control::VisualChildren(out);
}

void Selector::SelectedIndex(std::int32_t index) {
    // The cast keeps the comparison signed; against an unsigned size, -1 would turn into a huge
    // number. With three items, -1 to 2 pass.
    if (index < -1 || index >= static_cast<std::int32_t>(Items().size()))
        throw std::invalid_argument("The value does not fall within the expected range.");
    SetValue(SelectedIndexProperty, index);
}

ObjectPtr Selector::SelectedItem() const {
    auto i = SelectedIndex();
    // The upper check matters just after ClearItems, when the index still points into the old
    // list.
    return i >= 0 && static_cast<std::size_t>(i) < Items().size() ? Items()[static_cast<std::size_t>(i)] : nullptr;
}

void Selector::OnItemsChanged() {
    auto i = SelectedIndex();
    // The second test catches an index still in range that now holds another item. Appending
    // behind the selection changes neither, so the selection stays.
    if (i >= static_cast<std::int32_t>(Items().size()) || (i >= 0 && Items()[static_cast<std::size_t>(i)] != selected_))
        SetValue(SelectedIndexProperty, -1);
}

void Selector::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    ItemsControl::OnPropertyChanged(e);
    if (&e.Property != &SelectedIndexProperty) return;
    SelectionChangedEventArgs args;
    args.OriginalSource = this;
    // The old item comes from selected_, since Items() may no longer contain it. It must be
    // recorded before the next line overwrites it.
    if (selected_) args.RemovedItems.push_back(selected_);
    selected_ = SelectedItem();
    if (selected_) args.AddedItems.push_back(selected_);
    SelectionChanged.Raise(*this, args);
}

// --- Drop shadow --------------------------------------------------------------------------------------

void DropShadowPanel::BlurRadius(double v) {
    // Written as a negated test so that NaN is refused as well; v < 0 would let it pass.
    if (!(v >= 0)) throw std::invalid_argument("The blur radius must not be negative. (Parameter 'value')");
    SetValue(BlurRadiusProperty, v);
}

void DropShadowPanel::ShadowOpacity(double v) {
    if (!(v >= 0 && v <= 1))
        throw std::invalid_argument("The shadow opacity must be between 0 and 1. (Parameter 'value')");
    SetValue(ShadowOpacityProperty, v);
}

}  // namespace Velmo::Platform::Xaml
