/*
 * Stateless helpers turn plain property values into control settings, resource changes and text.
 * The two recolouring routes differ in reach: SetOwnResource changes one element's own dictionary,
 * while SetResourceColor alters a brush object in place, which shows wherever that same object is
 * used.
 */
#include "ui/tessal/ViewHelpers.h"

#include "platform/core/DiagnosticConsole.h"
#include "platform/react/JSValueReader.h"

namespace QX::ReactNativeTessal::Shared {

void SetFontFamily(Xaml::Control& control, const std::string& family) { control.FontFamily(Xaml::FontFamily{family}); }

void SetFontSize(Xaml::Control& control, double size) { control.FontSize(size); }

void SetDisabled(Xaml::Control& control, bool disabled) { control.IsEnabled(!disabled); }

void SetBorderWidth(Xaml::Control& control, double width) {
    control.BorderThickness(Xaml::Thickness::Uniform(width));
    control.FocusVisualPrimaryThickness(Xaml::Thickness::Uniform(width));
    control.FocusVisualSecondaryThickness(Xaml::Thickness::Uniform(0));
    control.FocusVisualMargin(Xaml::Thickness::Uniform(0));
}

Xaml::KeyboardNavigationMode TabNavigationFromWord(const std::optional<std::string>& word) {
    // The null test must come first, since the comparison dereferences the word. Case counts:
    // "Cycle" matches neither word and gives Once.
    if (!word || *word == "local") return Xaml::KeyboardNavigationMode::Local;
    if (*word == "cycle") return Xaml::KeyboardNavigationMode::Cycle;
    return Xaml::KeyboardNavigationMode::Once;
}

void SetOwnResource(Xaml::FrameworkElement& element, const std::string& key, Xaml::ObjectPtr value) {
    if (value) {
        element.Resources().Insert(key, std::move(value));
    } else {
        element.Resources().Remove(key);
    }
}

void SetResourceColor(const Xaml::ResourceDictionary& resources, const std::string& key, Xaml::Color color) {
    // A missing key or a resource of another type throws in Resource, before any colour changes.
    Resource<Xaml::SolidColorBrush>(resources, key)->Color(color);
}

Xaml::SolidColorBrushPtr AsSolid(const Xaml::BrushPtr& brush) {
    // A null brush or another kind of brush gives null, so callers must test the result.
    return std::dynamic_pointer_cast<Xaml::SolidColorBrush>(brush);
}

std::string TagText(const Xaml::FrameworkElement& view) {
    auto tag = view.Tag();
    // Objects, arrays and null are turned away before AsString, leaving it only scalar tags.
    if (tag.is_object() || tag.is_array() || tag.is_null()) return std::string();
    return ::Velmo::Platform::React::AsString(tag);
}

void WriteToConsole(const std::exception& e) { ::Velmo::Platform::DiagnosticConsole::WriteLine(e.what()); }

}  // namespace QX::ReactNativeTessal::Shared
