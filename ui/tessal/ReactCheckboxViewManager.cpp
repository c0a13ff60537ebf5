/*
 * Implements the check box and radio button managers, which differ in how they report and how they
 * colour. The check box watches its IsChecked property, so a change made by a property update is
 * reported like one made by the user. The radio button listens to the Checked event and reports
 * only when it becomes checked. Check box colours are brushes stored under keys the caller
 * chooses, while the radio button changes fixed named colours in a dictionary loaded when the view
 * is created.
 */
#include "ui/tessal/ReactCheckboxViewManager.h"

#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactCheckboxView {

namespace {
// Turns up to two hexadecimal digits into a number, ignoring spaces at either end: "1F" gives 1 *
// 16 + 15 = 31 and " f" gives 15. The full text is passed along only for the error messages.
int HexPair(std::string_view pair, const std::string& text) {
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    while (!pair.empty() && pair.back() == ' ') pair.remove_suffix(1);
    int v = 0;
    // A pair made only of spaces is empty after the trimming and is refused rather than read as 0.
    if (pair.empty()) throw std::invalid_argument("'" + text + "' is not a colour: a pair has no digits.");
    for (char c : pair) {
        // Both letter cases count, and -1 marks a character that is no digit.
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) throw std::invalid_argument("'" + text + "' is not a colour of hexadecimal digits.");
        v = v * 16 + d;
    }
    return v;
}
}  // namespace

// Makes an opaque brush from six digits, with "#" dropped wherever it stands: "#112233" gives red
// 17, green 34 and blue 51. The two kinds of bad input differ: a wrong number of characters
// returns null, while six characters that are not hexadecimal throw.
Xaml::SolidColorBrushPtr ReactCheckboxViewManager::ColorToBrush(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != '#') digits += c;
    if (digits.size() != 6) return nullptr;
    // Pair i starts at character 2 * i, so the indices 0, 1 and 2 cover all six characters.
    auto byte = [&](std::size_t i) {
        return static_cast<std::uint8_t>(HexPair(std::string_view(digits).substr(2 * i, 2), text));
    };
    return std::make_shared<Xaml::SolidColorBrush>(Xaml::Color{255, byte(0), byte(1), byte(2)});
}

std::shared_ptr<Xaml::CheckBox> ReactCheckboxViewManager::CreateView() {
    auto box = std::make_shared<Xaml::CheckBox>();
    // The callback captures the manager, which must outlive the box. The sender's cast holds
    // because the callback is registered only on this check box.
    box->RegisterPropertyChangedCallback(Xaml::ToggleButton::IsCheckedProperty,
                                         [this](Xaml::DependencyObject& sender, const Xaml::DependencyProperty&) {
                                             auto& b = static_cast<Xaml::CheckBox&>(sender);
                                             // The state is passed on as it is, whereas the radio
                                             // button's handler narrows it to a plain bool.
                                             Checked(b, b.IsChecked());
                                         });
    return box;
}

// Each member's name is used as the resource key and its "color" as the value, so the caller
// decides which parts of the box are coloured. A text without six digits passes a null brush on
// for that key.
void ReactCheckboxViewManager::SetColors(Xaml::CheckBox& view, React::JSValueObject colors) {
    const auto& members = colors.Value();
    for (auto it = members.begin(); it != members.end(); ++it)
        Shared::SetOwnResource(view, it.key(), ColorToBrush(React::AsString(React::MemberOf(it.value(), "color"))));
}

void ReactCheckboxViewManager::SetDisabled(Xaml::CheckBox& view, bool disabled) { Shared::SetDisabled(view, disabled); }
void ReactCheckboxViewManager::SetFontFamily(Xaml::CheckBox& view, std::string family) {
    Shared::SetFontFamily(view, family);
}

// The strings are the names the JavaScript side uses and must stay in step with it.
void ReactCheckboxViewManager::Register(React::ViewManagerBuilder<ReactCheckboxViewManager, Xaml::CheckBox>& b) {
    using M = ReactCheckboxViewManager;
    b.Name("RCTCheckboxView");
    b.Property("value", &M::SetValue);
    b.Property("isThreeState", &M::SetIsThreeState);
    b.Property("label", &M::SetLabel);
    b.Property("colors", &M::SetColors);
    b.Property("disabled", &M::SetDisabled);
    b.Property("fontFamily", &M::SetFontFamily);
    b.DirectEvent("Checked", &M::Checked);
}

}  // namespace QX::ReactNativeTessal::Views::ReactCheckboxView

namespace QX::ReactNativeTessal::Views::ReactRadioButtonView {

// Makes a radio button with its own event handler, colour resources and border.
std::shared_ptr<Xaml::RadioButton> ReactRadioButtonManager::CreateView() {
    auto radio = std::make_shared<Xaml::RadioButton>();
    // When another button of the group takes over, this one becomes unchecked, which does not
    // raise Checked, so nothing is sent for it.
    radio->Checked.Add([this](Xaml::UIElement& s, Xaml::RoutedEventArgs&) {
        auto& r = static_cast<Xaml::RadioButton&>(s);
        ChangeEvent(r, r.IsChecked() == true);
    });
    // The colour setters edit entries of this dictionary, so it has to be in place before the
    // first of them runs.
    radio->Resources(Xaml::XamlReader::LoadDictionary(Shared::Assets::RadioButton));
    radio->BorderThickness(Xaml::Thickness::Uniform(2));
    return radio;
}

// The label is wrapped in a text block because that is what allows long text to break over lines.
// Each call puts a new block in place of the previous content.
void ReactRadioButtonManager::SetLabel(Xaml::RadioButton& view, std::string label) {
    auto text = std::make_shared<Xaml::TextBlock>();
    text->Text(std::move(label));
    text->TextWrapping(Xaml::TextWrapping::Wrap);
    view.Content(text);
}

// Changes one named colour in the view's resources. The entry is a colour and not a brush, so the
// brush has to be a solid one to take it from.
void ReactRadioButtonManager::SetResourceColor(Xaml::RadioButton& view, const Xaml::BrushPtr& brush,
                                               const std::string& key) {
    auto solid = Shared::AsSolid(brush);
    // Refuses a brush that gives no solid colour before the dictionary is touched, so the earlier
    // colour stays.
    if (!solid) throw std::invalid_argument("The colour is not a solid-colour brush.");
    Shared::SetResourceColor(view.Resources(), key, solid->Color());
}

// The background property drives the resource named "PrimaryColor", so the names on the two sides
// do not match here.
void ReactRadioButtonManager::SetBackgroundColor(Xaml::RadioButton& view, Xaml::BrushPtr brush) {
    SetResourceColor(view, brush, "PrimaryColor");
}
// This sets the colour of the resting state; the hovered, pressed and disabled ones have entries
// of their own.
void ReactRadioButtonManager::SetColor(Xaml::RadioButton& view, Xaml::BrushPtr brush) {
    SetResourceColor(view, brush, "ForegroundColor");
}
void ReactRadioButtonManager::SetColorHovered(Xaml::RadioButton& view, Xaml::BrushPtr brush) {
    SetResourceColor(view, brush, "HoveredColor");
}
void ReactRadioButtonManager::SetColorPressed(Xaml::RadioButton& view, Xaml::BrushPtr brush) {
    SetResourceColor(view, brush, "PressedColor");
}
void ReactRadioButtonManager::SetColorDisabled(Xaml::RadioButton& view, Xaml::BrushPtr brush) {
    SetResourceColor(view, brush, "DisabledColor");
}
void ReactRadioButtonManager::SetDisabled(Xaml::RadioButton& view, bool disabled) {
    Shared::SetDisabled(view, disabled);
}
void ReactRadioButtonManager::SetFontFamily(Xaml::RadioButton& view, std::string family) {
    Shared::SetFontFamily(view, family);
}
void ReactRadioButtonManager::SetFontSize(Xaml::RadioButton& view, double size) { Shared::SetFontSize(view, size); }

// Unlike the check box's single "colors" object, each radio button colour is a property of its own
// here.
void ReactRadioButtonManager::Register(React::ViewManagerBuilder<ReactRadioButtonManager, Xaml::RadioButton>& b) {
    using M = ReactRadioButtonManager;
    b.Name("RCTRadioButtonView");
    b.Property("checked", &M::SetChecked);
    b.Property("groupName", &M::SetGroupName);
    b.Property("name", &M::SetName);
    b.Property("label", &M::SetLabel);
    b.Property("backgroundColor", &M::SetBackgroundColor);
    b.Property("color", &M::SetColor);
    b.Property("colorHovered", &M::SetColorHovered);
    b.Property("colorPressed", &M::SetColorPressed);
    b.Property("colorDisabled", &M::SetColorDisabled);
    b.Property("disabled", &M::SetDisabled);
    b.Property("fontFamily", &M::SetFontFamily);
    b.Property("fontSize", &M::SetFontSize);
    // The event is registered under "ChangeEvent", not "Change", so handlers must use that name.
    b.DirectEvent("ChangeEvent", &M::ChangeEvent);
}

}  // namespace QX::ReactNativeTessal::Views::ReactRadioButtonView
