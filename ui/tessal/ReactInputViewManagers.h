/*
 * Declares three managers that turn property values from the JavaScript into calls on XAML
 * controls. Setters take the view as an argument, so a manager object can serve many views and
 * must not hold one view's state in plain fields. The slider and the dropdown therefore keep their
 * event tokens in a dictionary keyed by view and remove the entry when the view is dropped. Tab
 * handling comes from a base template on the control type, and the static Register functions tie
 * property names to setters.
 */
#pragma once
// The input views: "RCTSwitchView" (a toggle switch with on and off texts and five state colours in its
// own copy of the packaged switch dictionary), "RCTSliderView" (range, step, orientation, thumb and track
// colours) and "RCTDropdownView" (a combo box whose items, colours and selection come from the JavaScript).
// The slider's and the dropdown's change events start with the first "value", "items" or "selected" and
// are not raised by those properties themselves.
#include <optional>
#include <string>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Controls.h"
#include "ui/tessal/CustomKeyedDictionary.h"

namespace QX::ReactNativeTessal::Views {

// The tab-navigation properties of the three input views.
template <class C>
class TabNavigationSetters {
public:
    void SetIsTabStop(C& view, bool stop) { view.IsTabStop(stop); }
    void SetTabIndex(C& view, std::int32_t index) { view.TabIndex(index); }
    // The match is case-sensitive: "local" and null give Local, "cycle" gives Cycle, while "Cycle"
    // and "Local" end as Once.
    void SetTabNavigation(C& view, std::optional<std::string> word);
    // The property says "disable" and the control's flag says "use", so the value is inverted:
    // true stores false.
    void SetDisableSystemFocusVisuals(C& view, bool disable) { view.UseSystemFocusVisuals(!disable); }

    // M is the concrete manager. The pointers name members of this base, so M has to derive from
    // it for the builder to call them on an M.
    template <class M>
    static void Register(::Velmo::Platform::React::ViewManagerBuilder<M, C>& b, bool focusVisuals) {
        b.Property("isTabStop", &TabNavigationSetters::SetIsTabStop);
        b.Property("tabIndex", &TabNavigationSetters::SetTabIndex);
        b.Property("tabNavigation", &TabNavigationSetters::SetTabNavigation);
        // With focusVisuals false the name is not registered here at all, rather than registered
        // without effect.
        if (focusVisuals) b.Property("disableSystemFocusVisuals", &TabNavigationSetters::SetDisableSystemFocusVisuals);
    }
};

}  // namespace QX::ReactNativeTessal::Views

namespace QX::ReactNativeTessal::Views::ReactSwitchView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

class ReactSwitchViewManager : public TabNavigationSetters<Xaml::ToggleSwitch> {
public:
    // Unlike the slider's and the dropdown's events, this one is also raised when the value comes
    // from the property: true and then false give two events.
    React::ViewEvent<Xaml::ToggleSwitch, bool> ValueChange;

    std::shared_ptr<Xaml::ToggleSwitch> CreateView();
    // False clears the switch's own value instead of storing false, so "IsOn" is then absent from
    // its properties.
    void SetValue(Xaml::ToggleSwitch& view, bool on);
    void SetOnContent(Xaml::ToggleSwitch& view, std::optional<std::string> text);
    void SetOffContent(Xaml::ToggleSwitch& view, std::optional<std::string> text);
    // Null removes the background. Text of a wrong length, such as "#12345", leaves the present
    // brush in place without an error.
    void SetBackgroundColor(Xaml::ToggleSwitch& view, std::optional<std::string> color);
    // The five state setters differ in the dictionary key alone. The default colour goes under
    // "ForegroundColor", so the key does not follow the property's name there.
    void SetPrimaryColor(Xaml::ToggleSwitch& view, std::string color) { StateColor(view, "PrimaryColor", color); }
    void SetDefaultColor(Xaml::ToggleSwitch& view, std::string color) { StateColor(view, "ForegroundColor", color); }
    void SetColorHovered(Xaml::ToggleSwitch& view, std::string color) { StateColor(view, "HoveredColor", color); }
    void SetColorPressed(Xaml::ToggleSwitch& view, std::string color) { StateColor(view, "PressedColor", color); }
    void SetColorDisabled(Xaml::ToggleSwitch& view, std::string color) { StateColor(view, "DisabledColor", color); }
    void SetDisabled(Xaml::ToggleSwitch& view, bool disabled) { view.IsEnabled(!disabled); }
    void SetFontFamily(Xaml::ToggleSwitch& view, std::string family);

    static void Register(React::ViewManagerBuilder<ReactSwitchViewManager, Xaml::ToggleSwitch>& b);

private:
    // Static, because what it changes is reached through the view. Six characters that are not hex
    // digits, as in "#gg0000", make the update fail.
    static void StateColor(Xaml::ToggleSwitch& view, const std::string& key, const std::string& color);
};

}  // namespace QX::ReactNativeTessal::Views::ReactSwitchView

namespace QX::ReactNativeTessal::Views::ReactSliderView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

class ReactSliderViewManager : public TabNavigationSetters<Xaml::Slider> {
public:
    // Takes the place of a zero step: stepChanges 0 gives a small and a large change of 0.0001.
    static constexpr double Epsilon = 0.0001;
    React::ViewEvent<Xaml::Slider, double> ChangeEvent;

    static Xaml::ResourceDictionaryPtr GetResourceDictionary();
    std::shared_ptr<Xaml::Slider> CreateView();
    // The first call for a view starts its change event and later calls add no second handler, so
    // after the values 50 and 60 one move to 70 gives one event.
    void SetValue(Xaml::Slider& view, double value);
    void SetMinimumValue(Xaml::Slider& view, double v) { view.Minimum(v); }
    void SetMaximumValue(Xaml::Slider& view, double v) { view.Maximum(v); }
    void SetStep(Xaml::Slider& view, double step) { view.StepFrequency(step == 0 ? Epsilon : 1); }
    void SetStepChanges(Xaml::Slider& view, double change);
    void SetVerticalOrientation(Xaml::Slider& view, bool vertical);
    void SetHideToolTip(Xaml::Slider& view, bool hide) { view.IsThumbToolTipEnabled(!hide); }
    void SetDisabled(Xaml::Slider& view, bool disabled) { view.IsEnabled(!disabled); }
    void SetCircleColor(Xaml::Slider& view, std::string color);
    void SetCirclePressedColor(Xaml::Slider& view, std::string color);
    void SetInactiveColor(Xaml::Slider& view, std::string color);
    void SetDisabledColor(Xaml::Slider& view, std::string color);
    void SetTrackUnfilledColor(Xaml::Slider& view, std::string color);
    void SetTrackFillColor(Xaml::Slider& view, std::string color);
    void OnDropViewInstance(Xaml::Slider& view) { subscriptions_.Remove(view); }

    static void Register(React::ViewManagerBuilder<ReactSliderViewManager, Xaml::Slider>& b);

private:
    // Holds a token for a view whose change event has started; a view without an entry has not had
    // its first "value".
    ReactIconButtonView::CustomKeyedDictionary<Xaml::Slider, ::Velmo::Platform::WinRT::EventToken> subscriptions_;
};

}  // namespace QX::ReactNativeTessal::Views::ReactSliderView

namespace QX::ReactNativeTessal::Views::ReactDropdownView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

class ReactDropdownViewManager : public TabNavigationSetters<Xaml::ComboBox> {
public:
    React::ViewEvent<Xaml::ComboBox, std::int32_t> Select;

    std::shared_ptr<Xaml::ComboBox> CreateView() { return std::make_shared<Xaml::ComboBox>(); }
    // Replaces the list. Entries without "label" are skipped, and a selected index that still fits
    // is kept. If an entry fails, the items before it stay.
    void SetItems(Xaml::ComboBox& view, React::JSValueArray items);
    // An index equal to the item count leaves nothing selected (-1), and -2 fails the update. A
    // valid index also gives the closed box that item's colour.
    void SetSelected(Xaml::ComboBox& view, std::int32_t index);
    void SetPlaceholder(Xaml::ComboBox& view, std::string text) { view.PlaceholderText(std::move(text)); }
    void SetEnabled(Xaml::ComboBox& view, bool enabled) { view.IsEnabled(enabled); }
    // Item colours reach the items present at the time of the call; items set later keep their
    // own.
    void SetStyleColors(Xaml::ComboBox& view, React::JSValueObject colors);
    void SetBorderWidth(Xaml::ComboBox& view, double width);
    void SetFontFamily(Xaml::ComboBox& view, std::string family);
    void OnDropViewInstance(Xaml::ComboBox& view) { subscriptions_.Remove(view); }

    static void Register(React::ViewManagerBuilder<ReactDropdownViewManager, Xaml::ComboBox>& b);

private:
    // Changes made by the properties must not be reported as choices of the user, so the handler
    // has to be off while they happen and back on afterwards, on the failure path too. Otherwise
    // later choices would raise no event.
    void Unsubscribe(Xaml::ComboBox& view);
    void Subscribe(Xaml::ComboBox& view);
    ReactIconButtonView::CustomKeyedDictionary<Xaml::ComboBox, ::Velmo::Platform::WinRT::EventToken> subscriptions_;
};

}  // namespace QX::ReactNativeTessal::Views::ReactDropdownView
