#pragma once
// What several views share: the property behaviours of font, enablement, border width and tab
// navigation, the two ways a setter recolours a visual state (entry replacement in the control's own
// resources, colour replacement of a brush already in a dictionary), the package assets and the view tag
// as text.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/xaml/Controls.h"
#include "platform/xaml/Markup.h"

namespace QX::ReactNativeTessal::Shared {

namespace Xaml = ::Velmo::Platform::Xaml;

void SetFontFamily(Xaml::Control& control, const std::string& family);
void SetFontSize(Xaml::Control& control, double size);
void SetDisabled(Xaml::Control& control, bool disabled);
// Border thickness w on all sides; focus visual primary thickness w, secondary 0, margin 0.
void SetBorderWidth(Xaml::Control& control, double width);
// The tab-navigation words of the switch, slider and dropdown: null or exactly "local" is Local, exactly
// "cycle" Cycle, any other text Once.
Xaml::KeyboardNavigationMode TabNavigationFromWord(const std::optional<std::string>& word);

// Entry replacement: the control's own resource under the key becomes the value (none removes the entry).
void SetOwnResource(Xaml::FrameworkElement& element, const std::string& key, Xaml::ObjectPtr value);
// Colour replacement: the solid-colour brush under the key takes the colour.
void SetResourceColor(const Xaml::ResourceDictionary& resources, const std::string& key, Xaml::Color color);
// The resource under the key, of type T (an error when it is missing or of another type).
template <class T>
std::shared_ptr<T> Resource(const Xaml::ResourceDictionary& resources, const std::string& key) {
    auto found = resources.Lookup(key);
    if (!found) throw std::invalid_argument("The resource '" + key + "' was not found.");
    auto typed = std::dynamic_pointer_cast<T>(found);
    if (!typed)
        throw std::invalid_argument("The resource '" + key + "' is not a " + std::string(T::StaticTypeName) + ".");
    return typed;
}

// The host's brush as a solid-colour brush, or none.
Xaml::SolidColorBrushPtr AsSolid(const Xaml::BrushPtr& brush);
// The view's tag as text ("12"), or the empty text when the tag has no text form.
std::string TagText(const Xaml::FrameworkElement& view);
// Writes a setter's caught failure to the diagnostic console.
void WriteToConsole(const std::exception& e);

// The child operations of a content container: the child becomes the content (the index is not used);
// each does nothing when the parent is not a C.
template <class C>
class ContentChildren {
public:
    void AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t) {
        if (auto* c = dynamic_cast<C*>(&parent)) c->Content(child);
    }
    void RemoveAllChildren(Xaml::FrameworkElement& parent) {
        if (auto* c = dynamic_cast<C*>(&parent)) c->Content(nullptr);
    }
    void RemoveChildAt(Xaml::FrameworkElement& parent, std::int64_t) { RemoveAllChildren(parent); }
    void ReplaceChild(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr&, const Xaml::UIElementPtr& newChild) {
        if (auto* c = dynamic_cast<C*>(&parent)) c->Content(newChild);
    }
};

// Package addresses of the library's assets.
namespace Assets {
inline constexpr std::string_view Button =
    "ms-appx:///ReactNativeTessal/Views/ReactButtonView/ReactButtonViewManager.xaml";
inline constexpr std::string_view IconButton =
    "ms-appx:///ReactNativeTessal/Views/ReactIconButtonView/ReactIconButtonViewManager.xaml";
inline constexpr std::string_view Hyperlink =
    "ms-appx:///ReactNativeTessal/Views/ReactHyperlinkButtonView/ReactHyperlinkButtonViewManager.xaml";
inline constexpr std::string_view RadioButton =
    "ms-appx:///ReactNativeTessal/Views/ReactRadioButtonView/ReactRadioButtonManager.xaml";
inline constexpr std::string_view Switch =
    "ms-appx:///ReactNativeTessal/Views/ReactSwitchView/ReactSwitchViewManager.xaml";
inline constexpr std::string_view Slider =
    "ms-appx:///ReactNativeTessal/Views/ReactSliderView/ReactSliderViewManager.xaml";
inline constexpr std::string_view PathIcons = "ms-appx:///ReactNativeTessal/Assets/Icons/PathIcons.xaml";
inline constexpr std::string_view TooltipFlyout =
    "ms-appx:///ReactNativeTessal/Shared/TooltipFlyout/TooltipFlyout.xaml";
}  // namespace Assets

}  // namespace QX::ReactNativeTessal::Shared
