/*
 * Implements the React Native managers for a switch, a slider and a dropdown, each turning
 * properties into calls on its XAML control and control events into view events. Slider and
 * dropdown store an event token per view and take their handler off while a value is being set, so
 * that an update from React is not reported back as a user's change. Their handlers are attached
 * by the first such update, not at creation, whereas the switch attaches its handler once in
 * CreateView. Tab navigation is a template shared by all three.
 */
#include "ui/tessal/ReactInputViewManagers.h"

#include "ui/tessal/GetSolidColorBrush.h"
#include "ui/tessal/ReactCheckboxViewManager.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views {

namespace Xaml = ::Velmo::Platform::Xaml;
using ReactCheckboxView::ReactCheckboxViewManager;

template <class C>
void TabNavigationSetters<C>::SetTabNavigation(C& view, std::optional<std::string> word) {
    view.TabNavigation(Shared::TabNavigationFromWord(word));
}
// The template body is in this source file, so each control type needs its own line here; a type
// used without one fails at link time.
template class TabNavigationSetters<Xaml::ToggleSwitch>;
template class TabNavigationSetters<Xaml::Slider>;
template class TabNavigationSetters<Xaml::ComboBox>;

namespace {
// Unsubscribes for the scope of an update and subscribes again on every path out of it, so an update
// that fails half-way does not silence the view's event for good.
struct Muted {
    // The action for the end of the scope is stored before the unsubscribing runs. If off throws,
    // the object was never completed, its destructor does not run and on is not called.
    Muted(const std::function<void()>& off, std::function<void()> on) : on_(std::move(on)) { off(); }
    // Destructors are noexcept by default, so an exception leaving on_ would end the program.
    ~Muted() { on_(); }
    // A copy would run on_ a second time and leave two handlers on the view.
    Muted(const Muted&) = delete;
    Muted& operator=(const Muted&) = delete;
    std::function<void()> on_;
};
}  // namespace

// --- Switch -------------------------------------------------------------------------------------------

namespace ReactSwitchView {

// Each toggle gets a dictionary loaded for it, because StateColor later writes colours into the
// toggle's resources.
std::shared_ptr<Xaml::ToggleSwitch> ReactSwitchViewManager::CreateView() {
    auto toggle = std::make_shared<Xaml::ToggleSwitch>();
    auto resources = Xaml::XamlReader::LoadDictionary(Shared::Assets::Switch);
    toggle->Toggled.Add([this](Xaml::UIElement& s, Xaml::RoutedEventArgs&) {
        auto& t = static_cast<Xaml::ToggleSwitch&>(s);
        ValueChange(t, t.IsOn());
    });
    toggle->Resources(resources);
    return toggle;
}

void ReactSwitchViewManager::SetValue(Xaml::ToggleSwitch& view, bool on) {
    if (on) {
        view.IsOn(true);
    } else {
        // Clearing hands the property back to its style or default, which is off, instead of
        // pinning a local false.
        view.ClearValue(Xaml::ToggleSwitch::IsOnProperty);
    }
}

// A missing text restores the control's default caption; an empty string counts as a text and is
// set as such.
void ReactSwitchViewManager::SetOnContent(Xaml::ToggleSwitch& view, std::optional<std::string> text) {
    if (text) {
        view.OnContent(Xaml::BoxString(*text));
    } else {
        view.ClearValue(Xaml::ToggleSwitch::OnContentProperty);
    }
}

void ReactSwitchViewManager::SetOffContent(Xaml::ToggleSwitch& view, std::optional<std::string> text) {
    if (text) {
        view.OffContent(Xaml::BoxString(*text));
    } else {
        view.ClearValue(Xaml::ToggleSwitch::OffContentProperty);
    }
}

// There are three outcomes: no colour clears the background, a colour that gives no brush leaves
// it as it was, and a usable one replaces it.
void ReactSwitchViewManager::SetBackgroundColor(Xaml::ToggleSwitch& view, std::optional<std::string> color) {
    if (!color) return view.ClearValue(Xaml::Control::BackgroundProperty);
    if (auto brush = ReactCheckboxViewManager::ColorToBrush(*color)) view.Background(brush);
}

// Passes on just the colour, not the brush, to the entry under this key in the view's own
// resources. A colour that gives no brush changes nothing.
void ReactSwitchViewManager::StateColor(Xaml::ToggleSwitch& view, const std::string& key, const std::string& color) {
    if (auto brush = ReactCheckboxViewManager::ColorToBrush(color))
        Shared::SetResourceColor(view.Resources(), key, brush->Color());
}

void ReactSwitchViewManager::SetFontFamily(Xaml::ToggleSwitch& view, std::string family) {
    Shared::SetFontFamily(view, family);
}

void ReactSwitchViewManager::Register(React::ViewManagerBuilder<ReactSwitchViewManager, Xaml::ToggleSwitch>& b) {
    using M = ReactSwitchViewManager;
    b.Name("RCTSwitchView");
    b.Property("value", &M::SetValue);
    b.Property("onContent", &M::SetOnContent);
    b.Property("offContent", &M::SetOffContent);
    b.Property("backgroundColor", &M::SetBackgroundColor);
    b.Property("primaryColor", &M::SetPrimaryColor);
    b.Property("defaultColor", &M::SetDefaultColor);
    b.Property("colorHovered", &M::SetColorHovered);
    b.Property("colorPressed", &M::SetColorPressed);
    b.Property("colorDisabled", &M::SetColorDisabled);
    b.Property("disabled", &M::SetDisabled);
    b.Property("fontFamily", &M::SetFontFamily);
    TabNavigationSetters::Register(b, true);
    b.DirectEvent("ValueChange", &M::ValueChange);
}

}  // namespace ReactSwitchView

// --- Slider -------------------------------------------------------------------------------------------

namespace ReactSliderView {

Xaml::ResourceDictionaryPtr ReactSliderViewManager::GetResourceDictionary() {
    return Xaml::XamlReader::LoadDictionary(Shared::Assets::Slider);
}

// No change handler is added here; SetValue adds it.
std::shared_ptr<Xaml::Slider> ReactSliderViewManager::CreateView() {
    auto slider = std::make_shared<Xaml::Slider>();
    slider->Style(Shared::Resource<Xaml::Style>(*GetResourceDictionary(), "TessalSlider"));
    return slider;
}

// Sets the value with the handler taken off. The steps are: remove by stored token, assign, add
// again, store the new token. On the first call there is no token, so nothing is removed and the
// handler is attached for the first time.
void ReactSliderViewManager::SetValue(Xaml::Slider& view, double value) {
    Muted muted(
        [&] {
            if (auto token = subscriptions_.TryGetValue(view)) view.ValueChanged.Remove(*token);
        },
        [&] {
            auto token = view.ValueChanged.Add([this](Xaml::UIElement& s, Xaml::RangeBaseValueChangedEventArgs& e) {
                ChangeEvent(static_cast<Xaml::Slider&>(s), e.NewValue);
            });
            // Overwrites the token just used for removal. Keeping the old one would make the next
            // removal miss, and the handlers would add up.
            subscriptions_.AddOrUpdate(view, token);
        });
    view.Value(value);
}

void ReactSliderViewManager::SetStepChanges(Xaml::Slider& view, double change) {
    // A step of exactly 0 becomes Epsilon; every other number passes unchanged. The same step
    // serves small moves, such as arrow keys, and large ones.
    double v = change == 0 ? Epsilon : change;
    view.SmallChange(v);
    view.LargeChange(v);
}

void ReactSliderViewManager::SetVerticalOrientation(Xaml::Slider& view, bool vertical) {
    view.Orientation(vertical ? Xaml::Orientation::Vertical : Xaml::Orientation::Horizontal);
}

// Rest and hover share one brush, so the thumb keeps its colour under the pointer; the pressed
// colour has its own setter.
void ReactSliderViewManager::SetCircleColor(Xaml::Slider& view, std::string color) {
    auto brush = ReactCheckboxViewManager::ColorToBrush(color);
    Shared::SetOwnResource(view, "SliderThumbBackground", brush);
    Shared::SetOwnResource(view, "SliderThumbBackgroundPointerOver", brush);
}

void ReactSliderViewManager::SetCirclePressedColor(Xaml::Slider& view, std::string color) {
    Shared::SetOwnResource(view, "SliderThumbBackgroundPressed", ReactCheckboxViewManager::ColorToBrush(color));
}

// While the slider is disabled, this colours the thumb and the filled part of the track.
// SetDisabledColor takes care of the rest of the track.
void ReactSliderViewManager::SetInactiveColor(Xaml::Slider& view, std::string color) {
    auto brush = ReactCheckboxViewManager::ColorToBrush(color);
    Shared::SetOwnResource(view, "SliderThumbBackgroundDisabled", brush);
    Shared::SetOwnResource(view, "SliderTrackValueFillDisabled", brush);
}

void ReactSliderViewManager::SetDisabledColor(Xaml::Slider& view, std::string color) {
    Shared::SetOwnResource(view, "SliderTrackFillDisabled", ReactCheckboxViewManager::ColorToBrush(color));
}

void ReactSliderViewManager::SetTrackUnfilledColor(Xaml::Slider& view, std::string color) {
    auto brush = ReactCheckboxViewManager::ColorToBrush(color);
    // The brush is used directly below, so a null must stop here. The exception leaves this
    // setter, and the track keeps its former colour.
    if (!brush) throw std::invalid_argument("'" + color + "' gives no colour.");
    brush->Opacity(0.2);
    Shared::SetOwnResource(view, "SliderTrackFill", brush);
}

// Recolours the filled track by applying the whole style again rather than by overriding a
// resource on the view.
void ReactSliderViewManager::SetTrackFillColor(Xaml::Slider& view, std::string color) {
    auto copy = GetResourceDictionary();
    auto brush = ReactCheckboxViewManager::ColorToBrush(color);
    if (!brush) throw std::invalid_argument("'" + color + "' gives no colour.");
    // The colour has to be in the dictionary before the style is taken from it. The check above
    // comes first, so an unusable colour leaves the current style alone.
    Shared::SetResourceColor(*copy, "TrackFillColor", brush->Color());
    view.Style(Shared::Resource<Xaml::Style>(*copy, "TessalSlider"));
}

void ReactSliderViewManager::Register(React::ViewManagerBuilder<ReactSliderViewManager, Xaml::Slider>& b) {
    using M = ReactSliderViewManager;
    b.Name("RCTSliderView");
    b.Property("value", &M::SetValue);
    b.Property("minimumValue", &M::SetMinimumValue);
    b.Property("maximumValue", &M::SetMaximumValue);
    b.Property("step", &M::SetStep);
    b.Property("stepChanges", &M::SetStepChanges);
    b.Property("verticalOrientation", &M::SetVerticalOrientation);
    b.Property("hideToolTip", &M::SetHideToolTip);
    b.Property("disabled", &M::SetDisabled);
    b.Property("circleColor", &M::SetCircleColor);
    b.Property("circlePressedColor", &M::SetCirclePressedColor);
    b.Property("inactiveColor", &M::SetInactiveColor);
    b.Property("disabledColor", &M::SetDisabledColor);
    b.Property("trackUnfilledColor", &M::SetTrackUnfilledColor);
    b.Property("trackFillColor", &M::SetTrackFillColor);
    TabNavigationSetters::Register(b, false);
    b.DirectEvent("ChangeEvent", &M::ChangeEvent);
    b.OnDrop(&M::OnDropViewInstance);
}

}  // namespace ReactSliderView

// --- Dropdown -----------------------------------------------------------------------------------------

namespace ReactDropdownView {

// Forgets the token as well as removing the handler, so a second call, or one before any
// Subscribe, does nothing.
void ReactDropdownViewManager::Unsubscribe(Xaml::ComboBox& view) {
    if (auto token = subscriptions_.TryGetValue(view)) {
        view.SelectionChanged.Remove(*token);
        subscriptions_.Remove(view);
    }
}

// Call it only after Unsubscribe: a second handler would overwrite the first one's token, and the
// first could then no longer be removed.
void ReactDropdownViewManager::Subscribe(Xaml::ComboBox& view) {
    auto token = view.SelectionChanged.Add([this](Xaml::UIElement& s, Xaml::SelectionChangedEventArgs&) {
        auto& combo = static_cast<Xaml::ComboBox&>(s);
        // The index is -1 when nothing is selected.
        Select(combo, combo.SelectedIndex());
    });
    subscriptions_.AddOrUpdate(view, token);
}

// Rebuilds the list from scratch without raising Select. An exception part-way leaves the old
// items gone and the new ones so far in place, but the handler comes back either way.
void ReactDropdownViewManager::SetItems(Xaml::ComboBox& view, React::JSValueArray items) {
    Muted muted([&] { Unsubscribe(view); }, [&] { Subscribe(view); });
    // Read before clearing, because an emptied list loses its selection.
    auto remembered = view.SelectedIndex();
    view.ClearItems();
    for (const auto& element : items.Value()) {
        // Each element goes through its JSON text and must read back as an object.
        auto parsed = ::Velmo::Platform::TryParseJson(::Velmo::Platform::DumpJs(element));
        if (!parsed || !parsed->is_object()) throw std::invalid_argument("A dropdown item is not a JSON object.");
        auto label = parsed->find("label");
        // An element without a label takes no place in the list: if the second of three has none,
        // the third ends up at index 1.
        if (label == parsed->end()) continue;
        auto item = std::make_shared<Xaml::ComboBoxItem>();
        // A label that is not a string is shown as its JSON text, so the number 5 reads as 5.
        item->Content(label->is_string() ? label->get<std::string>() : ::Velmo::Platform::DumpJs(*label));
        if (auto color = parsed->find("color"); color != parsed->end()) {
            auto number = ::Velmo::Platform::ReadInteger<std::uint32_t>(*color);
            // Thrown before the item is appended, so neither this item nor those after it enter
            // the list.
            if (!number) throw std::invalid_argument("A dropdown item's colour is not an unsigned 32-bit number.");
            item->Foreground(Utils::GetSolidColorBrush::FromUint(*number));
        }
        view.AppendItem(item);
    }
    // Selection is kept by position, not by label. A remembered 4 with three new items selects
    // nothing, and -1 passes the test and stays -1. The cast matters: compared as unsigned, -1
    // would count as a huge index.
    if (remembered < static_cast<std::int32_t>(view.Items().size())) view.SelectedIndex(remembered);
}

void ReactDropdownViewManager::SetSelected(Xaml::ComboBox& view, std::int32_t index) {
    Muted muted([&] { Unsubscribe(view); }, [&] { Subscribe(view); });
    // An index past the end deselects: with three items, 3 becomes -1. With an empty list even 0
    // does, so items have to be in place before the selection.
    if (index >= static_cast<std::int32_t>(view.Items().size())) index = -1;
    view.SelectedIndex(index);
    // The closed box takes on the colour of the chosen item. With nothing selected the cast gives
    // null and the colour stays.
    if (auto item = std::dynamic_pointer_cast<Xaml::ComboBoxItem>(view.SelectedItem()))
        view.Foreground(item->Foreground());
}

// Each member maps a name to an object whose "color" is a hex string. Three names are handled
// directly and the rest serve as resource keys. Members are applied one by one, so a failure
// leaves the earlier ones done.
void ReactDropdownViewManager::SetStyleColors(Xaml::ComboBox& view, React::JSValueObject colors) {
    const auto& members = colors.Value();
    for (auto it = members.begin(); it != members.end(); ++it) {
        auto brush = Utils::GetSolidColorBrush::FromHex(React::AsString(React::MemberOf(it.value(), "color")));
        const auto& key = it.key();
        if (key == "ComboBoxForeground") {
            view.Foreground(brush);
        } else if (key == "ComboBoxPlaceHolderForeground") {
            view.PlaceholderForeground(brush);
        } else if (key == "ComboBoxItemForeground") {
            // Reaches only the items present now, all sharing one brush. SetItems creates new
            // items, which do not get this colour until the style colours are set again.
            for (const auto& item : view.Items())
                if (auto* i = dynamic_cast<Xaml::ComboBoxItem*>(item.get())) i->Foreground(brush);
        } else {
            Shared::SetOwnResource(view, key, brush);
        }
    }
}

void ReactDropdownViewManager::SetBorderWidth(Xaml::ComboBox& view, double width) {
    Shared::SetBorderWidth(view, width);
}
void ReactDropdownViewManager::SetFontFamily(Xaml::ComboBox& view, std::string family) {
    Shared::SetFontFamily(view, family);
}

void ReactDropdownViewManager::Register(React::ViewManagerBuilder<ReactDropdownViewManager, Xaml::ComboBox>& b) {
    using M = ReactDropdownViewManager;
    b.Name("RCTDropdownView");
    b.Property("items", &M::SetItems);
    b.Property("selected", &M::SetSelected);
    b.Property("placeholder", &M::SetPlaceholder);
    b.Property("enabled", &M::SetEnabled);
    b.Property("styleColors", &M::SetStyleColors);
    b.Property("borderWidth", &M::SetBorderWidth);
    b.Property("fontFamily", &M::SetFontFamily);
    TabNavigationSetters::Register(b, true);
    b.DirectEvent("Select", &M::Select);
    b.OnDrop(&M::OnDropViewInstance);
}

}  // namespace ReactDropdownView

}  // namespace QX::ReactNativeTessal::Views
