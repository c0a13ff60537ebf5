/*
 * Declares controls whose state lives mostly in static TypedProperty objects, read with GetValue
 * and written with SetValue. A change comes back through the virtual OnPropertyChanged, where the
 * control compares property addresses, updates what depends on the value and raises its event.
 * Bases with a protected constructor hold the shared behaviour, while the concrete classes set
 * their DefaultStyleKey on construction and report a type name. An override of OnClick or
 * OnPropertyChanged has to call its base, or the events and reactions of the classes above it are
 * lost. Items are the exception to the property scheme: they sit in a plain vector, and
 * OnItemsChanged announces their changes.
 */
#pragma once
// The platform's controls the views build on: buttons (click on release, press or hover; a button opens
// its flyout on click), toggle buttons (check box, radio button with its group), toggle switch, slider,
// combo box and the drop-shadow panel.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/xaml/Control.h"
#include "platform/xaml/Elements.h"
#include "platform/xaml/Flyouts.h"

namespace Velmo::Platform::Xaml {

// Common click logic: the pointer and key handlers filter the input and end in the one virtual
// OnClick, so a derived button changes what a click does without touching the input rules.
class ButtonBase : public ContentControl {
public:
    static constexpr std::string_view StaticTypeName = "ButtonBase";
    // Release clicks when the pointer is let go over the button, Press as it goes down, Hover as
    // it enters. An inline static is one object for the whole program, which the address
    // comparisons in OnPropertyChanged rely on.
    inline static const TypedProperty<Xaml::ClickMode> ClickModeProperty{"ClickMode", "ButtonBase",
                                                                         Xaml::ClickMode::Release};
    Xaml::ClickMode ClickMode() const { return GetValue(ClickModeProperty); }
    void ClickMode(Xaml::ClickMode v) { SetValue(ClickModeProperty, v); }

    // Raised by ButtonBase::OnClick, so an override that skips the base call silences it. The
    // sender arrives as a UIElement&, and OriginalSource is the button as well.
    TypedEvent<UIElement&, RoutedEventArgs&> Click;
    // The platform's invoke (a click by keyboard or automation): what a full click does.
    void PerformClick() { OnClick(); }

protected:
    ButtonBase() = default;
    // Raises Click; the derived buttons add what a click does to them.
    virtual void OnClick();
    void OnPointerEntered(PointerRoutedEventArgs& e) override;
    void OnPointerPressed(PointerRoutedEventArgs& e) override;
    void OnPointerReleased(PointerRoutedEventArgs& e) override;
    // Ends the press without a click: the capture and the pressed state are dropped, so a later
    // release finds nothing pressed.
    void OnPointerCanceled(PointerRoutedEventArgs& e) override;
    void OnKeyDown(KeyRoutedEventArgs& e) override;
};

// A push button that can carry a flyout. The flyout is shown after the Click handlers have run, so
// a handler can still swap it.
class Button : public ButtonBase {
public:
    static constexpr std::string_view StaticTypeName = "Button";
    // Null by default, in which case a click only raises Click.
    inline static const TypedProperty<FlyoutBasePtr> FlyoutProperty{"Flyout", "Button", nullptr,
                                                                    DependencyProperty::Kind::Structural};
    Button() { DefaultStyleKey("Button"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::Button; }
    FlyoutBasePtr Flyout() const { return GetValue(FlyoutProperty); }
    void Flyout(FlyoutBasePtr f) { SetValue(FlyoutProperty, std::move(f)); }

protected:
    void OnClick() override;
};

// A button with an icon and a label. The icon is a visual child of its own, so setting it also
// moves it into and out of the visual tree.
class AppBarButton : public Button {
public:
    static constexpr std::string_view StaticTypeName = "AppBarButton";
    // Changing it detaches the old icon and attaches the new one in OnPropertyChanged, so a write
    // that goes straight to SetValue keeps the tree in step too.
    inline static const TypedProperty<IconElementPtr> IconProperty{"Icon", "AppBarButton", nullptr,
                                                                   DependencyProperty::Kind::Structural};
    inline static const TypedProperty<std::string> LabelProperty{"Label", "AppBarButton", std::string()};
    inline static const TypedProperty<bool> IsCompactProperty{"IsCompact", "AppBarButton", false};
    AppBarButton() { DefaultStyleKey("AppBarButton"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    IconElementPtr Icon() const { return GetValue(IconProperty); }
    // Throws std::logic_error if the icon already has another parent; take it out there first.
    // Null removes the current icon.
    void Icon(IconElementPtr v);
    std::string Label() const { return GetValue(LabelProperty); }
    void Label(std::string v) { SetValue(LabelProperty, std::move(v)); }
    void IsCompact(bool v) { SetValue(IsCompactProperty, v); }
    // Lists the icon ahead of the children Button reports. The pointers do not own the elements.
    void VisualChildren(std::vector<UIElement*>& out) const override;

protected:
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
};

// A button that acts as a link. The address is kept as text and parsed only on a click, so a
// malformed one is accepted when set and simply opens nothing.
class HyperlinkButton : public ButtonBase {
public:
    static constexpr std::string_view StaticTypeName = "HyperlinkButton";
    // The address the link opens (an absolute URI's text; empty: none).
    inline static const TypedProperty<std::string> NavigateUriProperty{"NavigateUri", "HyperlinkButton", std::string()};
    std::string NavigateUri() const { return GetValue(NavigateUriProperty); }
    void NavigateUri(std::string v) { SetValue(NavigateUriProperty, std::move(v)); }
    HyperlinkButton() { DefaultStyleKey("HyperlinkButton"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::Hyperlink; }

protected:
    // After Click, a link with an address asks the system launcher to open it.
    void OnClick() override;
};

// A button with a checked state of three values: true, false and no value for indeterminate. A
// click runs OnToggle, then Click; the state events come from OnPropertyChanged, so setting
// IsChecked from code raises them as well.
class ToggleButton : public ButtonBase {
public:
    static constexpr std::string_view StaticTypeName = "ToggleButton";
    // An empty optional means indeterminate. Compare with == true rather than testing the optional
    // itself, which is also truthy when it holds false.
    inline static const TypedProperty<std::optional<bool>> IsCheckedProperty{"IsChecked", "ToggleButton",
                                                                             std::optional<bool>(false)};
    // Affects only the cycle in OnToggle: with it off, a click on a checked button goes to
    // unchecked. Code can set the indeterminate state either way.
    inline static const TypedProperty<bool> IsThreeStateProperty{"IsThreeState", "ToggleButton", false};
    std::optional<bool> IsChecked() const { return GetValue(IsCheckedProperty); }
    void IsChecked(std::optional<bool> v) { SetValue(IsCheckedProperty, v); }
    bool IsThreeState() const { return GetValue(IsThreeStateProperty); }
    void IsThreeState(bool v) { SetValue(IsThreeStateProperty, v); }

    // One of these three is raised for a change of IsChecked, picked by the new value.
    TypedEvent<UIElement&, RoutedEventArgs&> Checked;
    TypedEvent<UIElement&, RoutedEventArgs&> Unchecked;
    TypedEvent<UIElement&, RoutedEventArgs&> Indeterminate;

protected:
    ToggleButton() = default;
    // A click cycles unchecked, checked, then (three-state) indeterminate.
    virtual void OnToggle();
    // Toggles before raising Click, so Click handlers see the state the click has led to.
    void OnClick() override;
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
};

// Adds no behaviour to ToggleButton, only its own style key, type name and automation type.
class CheckBox final : public ToggleButton {
public:
    static constexpr std::string_view StaticTypeName = "CheckBox";
    CheckBox() { DefaultStyleKey("CheckBox"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::CheckBox; }
};

// Checking a radio button unchecks the others of its group: the radio buttons of the same group name
// under the same root, or, without a group name, its sibling radio buttons without one.
class RadioButton final : public ToggleButton {
public:
    static constexpr std::string_view StaticTypeName = "RadioButton";
    // Names are compared exactly, case included. Changing the name does not clear anything by
    // itself; the group is enforced when a button becomes checked.
    inline static const TypedProperty<std::string> GroupNameProperty{"GroupName", "RadioButton", std::string()};
    RadioButton() { DefaultStyleKey("RadioButton"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::RadioButton; }
    std::string GroupName() const { return GetValue(GroupNameProperty); }
    void GroupName(std::string v) { SetValue(GroupNameProperty, std::move(v)); }

protected:
    // A click can only check a radio button, never uncheck it, and IsThreeState is ignored.
    // Clearing comes from a peer being checked or from code.
    void OnToggle() override { IsChecked(true); }
    // Unchecks the peers before the base raises Checked, so handlers of Checked find the rest of
    // the group already cleared.
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
};

// An on/off switch built directly on Control, so it has no Click event or ClickMode; its one
// signal is Toggled.
class ToggleSwitch final : public Control {
public:
    static constexpr std::string_view StaticTypeName = "ToggleSwitch";
    inline static const TypedProperty<bool> IsOnProperty{"IsOn", "ToggleSwitch", false};
    // The content for the on state and, below, the off state; null by default.
    inline static const TypedProperty<ObjectPtr> OnContentProperty{"OnContent", "ToggleSwitch", nullptr};
    inline static const TypedProperty<ObjectPtr> OffContentProperty{"OffContent", "ToggleSwitch", nullptr};
    ToggleSwitch() { DefaultStyleKey("ToggleSwitch"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::Button; }
    bool IsOn() const { return GetValue(IsOnProperty); }
    void IsOn(bool v) { SetValue(IsOnProperty, v); }
    void OnContent(ObjectPtr v) { SetValue(OnContentProperty, std::move(v)); }
    void OffContent(ObjectPtr v) { SetValue(OffContentProperty, std::move(v)); }
    // The user's toggle.
    void Toggle() { IsOn(!IsOn()); }

    // Carries no value, so handlers read IsOn(). It follows changes made by code as well as those
    // made by Toggle().
    TypedEvent<UIElement&, RoutedEventArgs&> Toggled;

protected:
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
};

// Carries both ends of one change, so a handler can work out the step: from 80 to 50, NewValue -
// OldValue is -30.
struct RangeBaseValueChangedEventArgs : RoutedEventArgs {
    double OldValue = 0;
    double NewValue = 0;
};

// A value kept within the range: setting it, or the range, clamps it.
class RangeBase : public Control {
public:
    static constexpr std::string_view StaticTypeName = "RangeBase";
    // The untouched range is 0 to 1 with the value at 0. If Minimum is set above Maximum, Minimum
    // wins and the value is held there.
    inline static const TypedProperty<double> MinimumProperty{"Minimum", "RangeBase", 0.0};
    inline static const TypedProperty<double> MaximumProperty{"Maximum", "RangeBase", 1.0};
    inline static const TypedProperty<double> ValueProperty{"Value", "RangeBase", 0.0};
    inline static const TypedProperty<double> SmallChangeProperty{"SmallChange", "RangeBase", 1.0};
    inline static const TypedProperty<double> LargeChangeProperty{"LargeChange", "RangeBase", 1.0};
    double Minimum() const { return GetValue(MinimumProperty); }
    // Stores the bound only; OnPropertyChanged then pulls Value back into the range. When setting
    // several, put the bounds before the value: Value 50 set while Maximum is still 1 ends as 1.
    void Minimum(double v) { SetValue(MinimumProperty, v); }
    double Maximum() const { return GetValue(MaximumProperty); }
    void Maximum(double v) { SetValue(MaximumProperty, v); }
    double Value() const { return GetValue(ValueProperty); }
    // Throws std::invalid_argument for NaN; other values, infinities included, are clamped rather
    // than refused.
    void Value(double v);
    double SmallChange() const { return GetValue(SmallChangeProperty); }
    void SmallChange(double v) { SetValue(SmallChangeProperty, v); }
    double LargeChange() const { return GetValue(LargeChangeProperty); }
    void LargeChange(double v) { SetValue(LargeChangeProperty, v); }

    // Also raised when a new bound moves the value, not just when the value is set.
    TypedEvent<UIElement&, RangeBaseValueChangedEventArgs&> ValueChanged;

protected:
    RangeBase() = default;
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
};

// A range control with its own defaults: Maximum 100 and LargeChange 10 in place of the 1 from
// RangeBase.
class Slider final : public RangeBase {
public:
    static constexpr std::string_view StaticTypeName = "Slider";
    // Not applied when the value is set: RangeBase::Value clamps but does not round to a step, so
    // 2.5 stays 2.5 with a step of 1.
    inline static const TypedProperty<double> StepFrequencyProperty{"StepFrequency", "Slider", 1.0};
    inline static const TypedProperty<Xaml::Orientation> OrientationProperty{"Orientation", "Slider",
                                                                             Xaml::Orientation::Horizontal};
    inline static const TypedProperty<bool> IsThumbToolTipEnabledProperty{"IsThumbToolTipEnabled", "Slider", true};
    // Writes its defaults at the default-style layer instead of calling the setters, which keeps
    // them apart from values a view sets.
    Slider();
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::Slider; }
    double StepFrequency() const { return GetValue(StepFrequencyProperty); }
    void StepFrequency(double v) { SetValue(StepFrequencyProperty, v); }
    void Orientation(Xaml::Orientation v) { SetValue(OrientationProperty, v); }
    void IsThumbToolTipEnabled(bool v) { SetValue(IsThumbToolTipEnabledProperty, v); }
};

// Holds an ordered list of objects of any kind. Those that are UI elements also become visual
// children, while the rest are kept as data only.
class ItemsControl : public Control {
public:
    static constexpr std::string_view StaticTypeName = "ItemsControl";
    // A view of the live list: AppendItem and ClearItems change it and may invalidate iterators,
    // so do not call them while looping over it.
    const std::vector<ObjectPtr>& Items() const { return items_; }
    // Refuses null with std::invalid_argument before anything changes.
    void AppendItem(ObjectPtr item);
    void ClearItems();
    void VisualChildren(std::vector<UIElement*>& out) const override;

protected:
    ItemsControl() = default;
    // Called once after each append or clear, with the list already in its new state.
    virtual void OnItemsChanged() {}

private:
    std::vector<ObjectPtr> items_;
};

// Describes one change of selection. As Selector selects a single item, each list holds at most
// one: moving from A to B gives B added and A removed, while clearing gives only A removed.
struct SelectionChangedEventArgs : RoutedEventArgs {
    std::vector<ObjectPtr> AddedItems;
    std::vector<ObjectPtr> RemovedItems;
};

// Adds a single selection to the item list. The index is the property, and selected_ remembers the
// object behind it, so the two can be compared when the items change.
class Selector : public ItemsControl {
public:
    static constexpr std::string_view StaticTypeName = "Selector";
    // Starts at -1, nothing selected. Appending items does not select one.
    inline static const TypedProperty<std::int32_t> SelectedIndexProperty{"SelectedIndex", "Selector", -1};
    std::int32_t SelectedIndex() const { return GetValue(SelectedIndexProperty); }
    // -1 selects nothing; an index outside -1 and the items is refused (std::invalid_argument).
    void SelectedIndex(std::int32_t index);
    // Null if nothing is selected or the index no longer fits the list.
    ObjectPtr SelectedItem() const;

    TypedEvent<UIElement&, SelectionChangedEventArgs&> SelectionChanged;

protected:
    Selector() = default;
    // Resets the index to -1 if it has run past the end or now points at a different object; the
    // reset raises SelectionChanged through OnPropertyChanged.
    void OnItemsChanged() override;
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;

private:
    // The item last reported as selected, or null. It holds its own reference, so the item can
    // still be named in RemovedItems after ClearItems has emptied the list.
    ObjectPtr selected_;
};

// An entry with content of its own. As a UI element it becomes a visual child of the list it is
// appended to.
class ComboBoxItem final : public ContentControl {
public:
    static constexpr std::string_view StaticTypeName = "ComboBoxItem";
    ComboBoxItem() { DefaultStyleKey("ComboBoxItem"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::ListItem; }
};

// Selection and items come entirely from Selector and ItemsControl; this class adds the
// placeholder properties and its identity.
class ComboBox final : public Selector {
public:
    static constexpr std::string_view StaticTypeName = "ComboBox";
    inline static const TypedProperty<std::string> PlaceholderTextProperty{"PlaceholderText", "ComboBox",
                                                                           std::string()};
    inline static const TypedProperty<BrushPtr> PlaceholderForegroundProperty{"PlaceholderForeground", "ComboBox",
                                                                              nullptr};
    ComboBox() { DefaultStyleKey("ComboBox"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::ComboBox; }
    void PlaceholderText(std::string v) { SetValue(PlaceholderTextProperty, std::move(v)); }
    void PlaceholderForeground(BrushPtr v) { SetValue(PlaceholderForegroundProperty, std::move(v)); }
};

// A content control that draws a blurred, offset, tinted shadow of its content. A negative blur radius
// and an opacity outside 0 to 1 are refused (std::invalid_argument) and the value stays.
class DropShadowPanel final : public ContentControl {
public:
    static constexpr std::string_view StaticTypeName = "DropShadowPanel";
    // The setters for blur and opacity hold the range checks, so write through them: SetValue on
    // the property directly goes around the checks.
    inline static const TypedProperty<double> BlurRadiusProperty{"BlurRadius", "DropShadowPanel", 9.0};
    inline static const TypedProperty<double> OffsetXProperty{"OffsetX", "DropShadowPanel", 0.0};
    inline static const TypedProperty<double> OffsetYProperty{"OffsetY", "DropShadowPanel", 0.0};
    inline static const TypedProperty<double> ShadowOpacityProperty{"ShadowOpacity", "DropShadowPanel", 1.0};
    inline static const TypedProperty<Xaml::Color> ColorProperty{"Color", "DropShadowPanel", Colors::Black};
    inline static const TypedProperty<bool> IsMaskedProperty{"IsMasked", "DropShadowPanel", true};
    DropShadowPanel() { DefaultStyleKey("DropShadowPanel"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    double BlurRadius() const { return GetValue(BlurRadiusProperty); }
    // Zero is allowed; NaN is refused along with the negative values.
    void BlurRadius(double v);
    void OffsetX(double v) { SetValue(OffsetXProperty, v); }
    void OffsetY(double v) { SetValue(OffsetYProperty, v); }
    double ShadowOpacity() const { return GetValue(ShadowOpacityProperty); }
    // Both ends count as valid, 0 and 1 included; NaN is refused.
    void ShadowOpacity(double v);
    Xaml::Color Color() const { return GetValue(ColorProperty); }
    void Color(Xaml::Color v) { SetValue(ColorProperty, v); }
    void IsMasked(bool v) { SetValue(IsMaskedProperty, v); }
};

}  // namespace Velmo::Platform::Xaml
