/*
 * Splits the state of the view in two: dependency properties, whose changes run through
 * OnPropertyChanged, and plain members for the menu items, the selection and the window
 * subscription. The caller sets a pane display mode, and the view derives the display mode from
 * it. Selection is owned by the view; an item carries just a flag that the view updates.
 */
#pragma once
// The navigation view: a side pane of menu items with a footer, a pane toggle button (the template part
// "TogglePaneButton", which toggles the pane when clicked) and the content beside the pane. Every change of
// IsPaneOpen raises PaneOpening (now open) or PaneClosing (now closed). With the pane display mode Auto the
// display mode follows the window width: Minimal below 641, Compact below 1008, else Expanded; every
// change of the display mode raises DisplayModeChanged. Also its items and their bitmap icon.
#include <memory>
#include <string>
#include <vector>

#include "platform/winrt/TypedEvent.h"
#include "platform/xaml/Control.h"
#include "platform/xaml/Elements.h"

namespace Velmo::Platform::Xaml {

// The mode in effect, as worked out by the view, which offers a getter for it but no public setter
// of its own.
enum class NavigationViewDisplayMode { Minimal = 0, Compact = 1, Expanded = 2 };
// What the caller asks for. Auto goes by the window width, Left and Top both give Expanded,
// LeftCompact gives Compact and LeftMinimal gives Minimal.
enum class NavigationViewPaneDisplayMode { Auto = 0, Left = 1, Top = 2, LeftCompact = 3, LeftMinimal = 4 };
// Auto is the default of the property but has the number 2, so a zero-initialised value means
// Collapsed.
enum class NavigationViewBackButtonVisible { Collapsed = 0, Visible = 1, Auto = 2 };

VELMO_XAML_ENUM_NAMES(NavigationViewDisplayMode, "Microsoft.UI.Xaml.Controls.NavigationViewDisplayMode",
                      {"Minimal", NavigationViewDisplayMode::Minimal}, {"Compact", NavigationViewDisplayMode::Compact},
                      {"Expanded", NavigationViewDisplayMode::Expanded});
VELMO_XAML_ENUM_NAMES(NavigationViewPaneDisplayMode, "Microsoft.UI.Xaml.Controls.NavigationViewPaneDisplayMode",
                      {"Auto", NavigationViewPaneDisplayMode::Auto}, {"Left", NavigationViewPaneDisplayMode::Left},
                      {"Top", NavigationViewPaneDisplayMode::Top},
                      {"LeftCompact", NavigationViewPaneDisplayMode::LeftCompact},
                      {"LeftMinimal", NavigationViewPaneDisplayMode::LeftMinimal});
VELMO_XAML_ENUM_NAMES(NavigationViewBackButtonVisible, "Microsoft.UI.Xaml.Controls.NavigationViewBackButtonVisible",
                      {"Collapsed", NavigationViewBackButtonVisible::Collapsed},
                      {"Visible", NavigationViewBackButtonVisible::Visible},
                      {"Auto", NavigationViewBackButtonVisible::Auto});

// The display mode of the pane display mode Auto at a window width.
NavigationViewDisplayMode AutoDisplayModeForWidth(double width);

// Keeps the address of a picture and loads nothing itself.
class BitmapIcon final : public IconElement {
public:
    static constexpr std::string_view StaticTypeName = "BitmapIcon";
    // Held as text, empty while no address is set. The setter takes a Uri and stores its absolute
    // form.
    inline static const TypedProperty<std::string> UriSourceProperty{"UriSource", "BitmapIcon", std::string()};
    std::string_view TypeName() const override { return StaticTypeName; }
    std::string UriSource() const { return GetValue(UriSourceProperty); }
    void UriSource(const WinRT::Uri& uri) { SetValue(UriSourceProperty, uri.AbsoluteUri()); }
};

// A menu entry: the content of a ContentControl with an icon as an additional visual child, listed
// before the content.
class NavigationViewItem final : public ContentControl {
public:
    static constexpr std::string_view StaticTypeName = "NavigationViewItem";
    inline static const TypedProperty<IconElementPtr> IconProperty{"Icon", "NavigationViewItem", nullptr,
                                                                   DependencyProperty::Kind::Structural};
    inline static const TypedProperty<bool> IsSelectedProperty{"IsSelected", "NavigationViewItem", false};
    NavigationViewItem() { DefaultStyleKey("NavigationViewItem"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    // The role given to assistive technology by default: an entry of a list, not a button.
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::ListItem; }
    IconElementPtr Icon() const { return GetValue(IconProperty); }
    // Throws std::logic_error when the icon already has a different parent. Null removes the
    // current icon.
    void Icon(IconElementPtr icon);
    bool IsSelected() const { return GetValue(IsSelectedProperty); }
    void VisualChildren(std::vector<UIElement*>& out) const override;

protected:
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;

private:
    // Opens the private IsSelected setter to the view, so the flag moves together with
    // SelectedItem. Setting it from elsewhere could leave two items claiming to be selected.
    friend class NavigationView;
    void IsSelected(bool v) { SetValue(IsSelectedProperty, v); }
};
using NavigationViewItemPtr = std::shared_ptr<NavigationViewItem>;

// Carries the new mode only; a handler that needs the previous one must remember it.
struct NavigationViewDisplayModeChangedEventArgs {
    NavigationViewDisplayMode DisplayMode = NavigationViewDisplayMode::Expanded;
};

// Must be owned by a shared_ptr: the toggle button and resize handlers lock a weak pointer to the
// view and do nothing when that fails.
class NavigationView : public ContentControl {
public:
    static constexpr std::string_view StaticTypeName = "NavigationView";
    // A control template has to give its button exactly this name. Toggling needs a ButtonBase;
    // without one, clicks are not connected.
    static constexpr std::string_view TogglePaneButtonPart = "TogglePaneButton";
    // The pane starts open, so a view that should start closed needs an explicit false, and that
    // change raises PaneClosing.
    inline static const TypedProperty<bool> IsPaneOpenProperty{"IsPaneOpen", "NavigationView", true};
    inline static const TypedProperty<NavigationViewPaneDisplayMode> PaneDisplayModeProperty{
        "PaneDisplayMode", "NavigationView", NavigationViewPaneDisplayMode::Auto};
    // The default is short-lived: the constructor replaces it with the mode for the current window
    // width.
    inline static const TypedProperty<NavigationViewDisplayMode> DisplayModeProperty{
        "DisplayMode", "NavigationView", NavigationViewDisplayMode::Expanded};
    // The pane lengths, the back button and settings options and the toggle button style have no
    // branch of their own in OnPropertyChanged. This class stores them and passes their changes on
    // to its base.
    inline static const TypedProperty<double> OpenPaneLengthProperty{"OpenPaneLength", "NavigationView", 320.0};
    inline static const TypedProperty<double> CompactPaneLengthProperty{"CompactPaneLength", "NavigationView", 48.0};
    inline static const TypedProperty<NavigationViewBackButtonVisible> IsBackButtonVisibleProperty{
        "IsBackButtonVisible", "NavigationView", NavigationViewBackButtonVisible::Auto};
    inline static const TypedProperty<bool> IsSettingsVisibleProperty{"IsSettingsVisible", "NavigationView", true};
    inline static const TypedProperty<bool> IsPaneToggleButtonVisibleProperty{"IsPaneToggleButtonVisible",
                                                                              "NavigationView", true};
    inline static const TypedProperty<StylePtr> PaneToggleButtonStyleProperty{"PaneToggleButtonStyle", "NavigationView",
                                                                              nullptr};
    // Structural like the icon of an item: the value is a child element, attached and detached as
    // the property changes.
    inline static const TypedProperty<UIElementPtr> PaneFooterProperty{"PaneFooter", "NavigationView", nullptr,
                                                                       DependencyProperty::Kind::Structural};

    NavigationView();
    // Ends the resize subscription, which would otherwise leave a dead handler in the window's
    // event.
    ~NavigationView() override;
    std::string_view TypeName() const override { return StaticTypeName; }

    bool IsPaneOpen() const { return GetValue(IsPaneOpenProperty); }
    void IsPaneOpen(bool v) { SetValue(IsPaneOpenProperty, v); }
    NavigationViewPaneDisplayMode PaneDisplayMode() const { return GetValue(PaneDisplayModeProperty); }
    void PaneDisplayMode(NavigationViewPaneDisplayMode v) { SetValue(PaneDisplayModeProperty, v); }
    NavigationViewDisplayMode DisplayMode() const { return GetValue(DisplayModeProperty); }
    double OpenPaneLength() const { return GetValue(OpenPaneLengthProperty); }
    void OpenPaneLength(double v) { SetValue(OpenPaneLengthProperty, v); }
    double CompactPaneLength() const { return GetValue(CompactPaneLengthProperty); }
    void CompactPaneLength(double v) { SetValue(CompactPaneLengthProperty, v); }
    void IsBackButtonVisible(NavigationViewBackButtonVisible v) { SetValue(IsBackButtonVisibleProperty, v); }
    bool IsSettingsVisible() const { return GetValue(IsSettingsVisibleProperty); }
    void IsSettingsVisible(bool v) { SetValue(IsSettingsVisibleProperty, v); }
    bool IsPaneToggleButtonVisible() const { return GetValue(IsPaneToggleButtonVisibleProperty); }
    void IsPaneToggleButtonVisible(bool v) { SetValue(IsPaneToggleButtonVisibleProperty, v); }
    StylePtr PaneToggleButtonStyle() const { return GetValue(PaneToggleButtonStyleProperty); }
    void PaneToggleButtonStyle(StylePtr v) { SetValue(PaneToggleButtonStyleProperty, std::move(v)); }
    UIElementPtr PaneFooter() const { return GetValue(PaneFooterProperty); }
    // Throws std::logic_error for a footer that has another parent; null takes the footer away.
    void PaneFooter(UIElementPtr footer);

    // A view of the live list. Changes go through AppendMenuItem and ClearMenuItems, which keep
    // the visual children in step with it.
    const std::vector<ObjectPtr>& MenuItems() const { return menuItems_; }
    // An element item becomes this view's child; one with another parent is refused.
    void AppendMenuItem(ObjectPtr item);
    // Detaches the element items and empties the list. The selection is not touched, so a caller
    // that wants none must also set SelectedItem to null.
    void ClearMenuItems();

    // The selected item (null for none). Setting it from code raises nothing; the items know whether they
    // are the selected one.
    const ObjectPtr& SelectedItem() const { return selected_; }
    // Does nothing when given the object already selected. The item is not looked up in MenuItems,
    // and one that is not a NavigationViewItem is stored without a flag being set.
    void SelectedItem(ObjectPtr item);

    // Both pane events pass only the view, so a handler has no means to cancel. IsPaneOpen already
    // returns the new value when they are raised.
    TypedEvent<NavigationView&> PaneOpening;
    TypedEvent<NavigationView&> PaneClosing;
    TypedEvent<NavigationView&, const NavigationViewDisplayModeChangedEventArgs&> DisplayModeChanged;

    // Gives element items in menu order, then the footer, then the content. Items that are not
    // elements are left out, so there can be fewer entries than in MenuItems.
    void VisualChildren(std::vector<UIElement*>& out) const override;

protected:
    void OnApplyTemplate() override;
    void OnEnteredTree() override;
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;

private:
    // Runs on entering the tree, on window resizes and when the pane display mode changes. Outside
    // Auto the width has no influence, so a resize gives the same mode again.
    void UpdateDisplayMode();
    // Has no effect until a template supplies the button; OnApplyTemplate calls it again, so an
    // earlier visibility change is not lost.
    void ShowToggleButton();

    // Holds objects rather than elements, so plain data can be a menu item too.
    std::vector<ObjectPtr> menuItems_;
    // Shares ownership, so the selected item stays alive even after the menu has dropped it.
    ObjectPtr selected_;
    // Zero stands for no subscription; both OnEnteredTree and the destructor test for it.
    WinRT::EventToken windowToken_ = 0;
};
using NavigationViewPtr = std::shared_ptr<NavigationView>;

}  // namespace Velmo::Platform::Xaml
