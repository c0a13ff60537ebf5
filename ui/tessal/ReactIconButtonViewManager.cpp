/*
 * Builds icon buttons for React Native and turns property updates into changes on the XAML
 * control. Register binds property and event names to members, CreateView routes the control's own
 * events into the manager's view events, and every setter does its work inside Guarded. The icon
 * size is the one value remembered per button: SetIconSize stores it, while SetIcon and
 * SetLabelPlacement read it back, so size, icon and placement may arrive in whatever order. Styles
 * and templates come from a dictionary loaded for the call, and a size must be written into it
 * before they are taken out.
 */
#include "ui/tessal/ReactIconButtonViewManager.h"

#include <functional>

#include "ui/tessal/MenuManager.h"
#include "ui/tessal/ReactPathIconViewManager.h"
#include "ui/tessal/TooltipManager.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactIconButtonView {

namespace {
// Runs a setter's steps; a failure goes to the diagnostic console and skips the steps after it.
void Guarded(const std::function<void()>& steps) {
    // Only std::exception and types derived from it stop here; anything else thrown still reaches
    // the caller.
    try {
        steps();
    } catch (const std::exception& e) {
        Shared::WriteToConsole(e);
    }
}

// Scales the drawing of the current icon by size / 32, so 32 leaves it as drawn, 24 gives 0.75 and
// 16 gives 0.5.
void ScaleIcon(Xaml::AppBarButton& view, double size) {
    // The cast gives null when there is no icon or it is not a path icon. The size then has no
    // effect yet, and SetIcon applies it from the stored value later.
    auto icon = std::dynamic_pointer_cast<Xaml::PathIcon>(view.Icon());
    auto geometry = icon ? icon->Data() : nullptr;
    if (!geometry) return;
    auto scale = std::make_shared<Xaml::ScaleTransform>();
    scale->ScaleX(size * 0.03125);
    scale->ScaleY(size * 0.03125);
    // The new transform replaces the old one, so sizes do not multiply: 24 followed by 16 ends at
    // 0.5, not at 0.375.
    geometry->Transform(scale);
}
}  // namespace

// Loads the asset on every call and keeps no result, so a caller that changes an entry must take
// its style or template from that same returned dictionary.
Xaml::ResourceDictionaryPtr ReactIconButtonViewManager::GetResourceDictionary() {
    return Xaml::XamlReader::LoadDictionary(Shared::Assets::IconButton);
}

// The event handlers capture this manager by plain pointer, so it has to outlive the buttons it
// creates.
std::shared_ptr<Xaml::AppBarButton> ReactIconButtonViewManager::CreateView() {
    auto button = std::make_shared<Xaml::AppBarButton>();
    button->Style(Shared::Resource<Xaml::Style>(*GetResourceDictionary(), "TessalIconButton"));
    // The downcast holds because the handlers below are added to an AppBarButton and nothing else.
    // What is sent is the button's tag as text, for example "9" for tag 9.
    auto raise = [](const React::ViewEvent<Xaml::AppBarButton, std::string>& event, Xaml::UIElement& sender) {
        auto& b = static_cast<Xaml::AppBarButton&>(sender);
        event(b, Shared::TagText(b));
    };
    button->LostFocus.Add([this, raise](Xaml::UIElement& s, Xaml::RoutedEventArgs&) { raise(Blur, s); });
    // A click is reported under the name Change; there is no separate click event.
    button->Click.Add([this, raise](Xaml::UIElement& s, Xaml::RoutedEventArgs&) { raise(Change, s); });
    button->GotFocus.Add([this, raise](Xaml::UIElement& s, Xaml::RoutedEventArgs&) { raise(Focus, s); });
    button->PointerEntered.Add(
        [this, raise](Xaml::UIElement& s, Xaml::PointerRoutedEventArgs&) { raise(MouseEnter, s); });
    button->PointerExited.Add(
        [this, raise](Xaml::UIElement& s, Xaml::PointerRoutedEventArgs&) { raise(MouseLeave, s); });
    button->UseSystemFocusVisuals(false);
    return button;
}

// The icon is looked up before the button is touched. An unknown name therefore throws while the
// old icon is still in place, and Guarded turns that into a console line.
void ReactIconButtonViewManager::SetIcon(Xaml::AppBarButton& view, std::string name) {
    Guarded([&] {
        auto icon = std::make_shared<Xaml::PathIcon>();
        ReactPathIconView::ReactPathIconViewManager().SetIcon(*icon, name);
        view.Icon(icon);
        // A newly made icon knows nothing of an earlier size, so the stored one is applied again.
        // With no stored size the icon stays unscaled.
        if (auto size = _iconButtonSize.TryGetValue(view)) ScaleIcon(view, *size);
    });
}

// Sizes two things that must agree: the box reserved in the template and the geometry drawn inside
// it.
void ReactIconButtonViewManager::SetIconSize(Xaml::AppBarButton& view, double size) {
    Guarded([&] {
        // Stored first, so that a failure in the steps below still leaves the size for the next
        // SetIcon or SetLabelPlacement.
        _iconButtonSize.AddOrUpdate(view, size);
        auto copy = GetResourceDictionary();
        // The width goes in before the style is fetched from the same dictionary; the style from
        // another load would not carry it.
        Shared::Resource<Xaml::Rectangle>(*copy, "IconDimensions")->Width(size);
        view.Style(Shared::Resource<Xaml::Style>(*copy, "TessalIconButton"));
        ScaleIcon(view, size);  // the current icon takes the new size as well
    });
}

void ReactIconButtonViewManager::SetLabel(Xaml::AppBarButton& view, std::string label) {
    Guarded([&] { view.Label(std::move(label)); });
}

// The words are matched exactly and by case. Anything other than "left", "right" or "top", such as
// "Left" or an empty string, gives the bottom template.
void ReactIconButtonViewManager::SetLabelPlacement(Xaml::AppBarButton& view, std::string placement) {
    Guarded([&] {
        auto copy = GetResourceDictionary();
        auto dimensions = Shared::Resource<Xaml::Rectangle>(*copy, "IconDimensions");
        // Carries the stored size into the replacement template, which would otherwise fall back
        // to the dictionary's own width.
        if (auto size = _iconButtonSize.TryGetValue(view)) dimensions->Width(*size);
        const char* key = placement == "left"    ? "LabelLeftTemplate"
                          : placement == "right" ? "LabelRightTemplate"
                          : placement == "top"   ? "LabelTopTemplate"
                                                 : "LabelBottomTemplate";
        view.Template(Shared::Resource<Xaml::ControlTemplate>(*copy, key));
    });
}

void ReactIconButtonViewManager::SetShouldCompact(Xaml::AppBarButton& view, bool compact) {
    Guarded([&] { view.IsCompact(compact); });
}

// False sets left-to-right outright instead of clearing the property, so the button does not
// inherit a right-to-left direction from its parent.
void ReactIconButtonViewManager::SetInvertFlowDirection(Xaml::AppBarButton& view, bool invert) {
    Guarded([&] { view.FlowDirection(invert ? Xaml::FlowDirection::RightToLeft : Xaml::FlowDirection::LeftToRight); });
}

// The width goes to the primary focus visual and not to the border: 3 gives a focus thickness of 3
// on all sides, while the border stays at 1.
void ReactIconButtonViewManager::SetBorderWidth(Xaml::AppBarButton& view, double width) {
    Guarded([&] {
        view.FocusVisualMargin(Xaml::Thickness::Uniform(0));
        view.FocusVisualPrimaryThickness(Xaml::Thickness::Uniform(width));
        view.FocusVisualSecondaryThickness(Xaml::Thickness::Uniform(0));
        view.BorderThickness(Xaml::Thickness::Uniform(1));
    });
}

// The common path of the colour setters below. They differ only in the theme key, whose ending
// picks the state: none for rest, then PointerOver, Pressed and Disabled.
void ReactIconButtonViewManager::OwnResource(Xaml::AppBarButton& view, const char* key, const Xaml::BrushPtr& brush) {
    Guarded([&] { Shared::SetOwnResource(view, key, brush); });
}

void ReactIconButtonViewManager::SetColor(Xaml::AppBarButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "AppBarButtonForeground", brush);
}
void ReactIconButtonViewManager::SetBackgroundColor(Xaml::AppBarButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "AppBarButtonBackground", brush);
}
void ReactIconButtonViewManager::SetBackgroundColorHovered(Xaml::AppBarButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "AppBarButtonBackgroundPointerOver", brush);
}
void ReactIconButtonViewManager::SetBackgroundColorPressed(Xaml::AppBarButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "AppBarButtonBackgroundPressed", brush);
}
void ReactIconButtonViewManager::SetBackgroundColorDisabled(Xaml::AppBarButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "AppBarButtonBackgroundDisabled", brush);
}
void ReactIconButtonViewManager::SetForegroundColorHovered(Xaml::AppBarButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "AppBarButtonForegroundPointerOver", brush);
}
void ReactIconButtonViewManager::SetForegroundColorPressed(Xaml::AppBarButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "AppBarButtonForegroundPressed", brush);
}
void ReactIconButtonViewManager::SetForegroundColorDisabled(Xaml::AppBarButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "AppBarButtonForegroundDisabled", brush);
}

void ReactIconButtonViewManager::SetDisabled(Xaml::AppBarButton& view, bool disabled) {
    Guarded([&] { Shared::SetDisabled(view, disabled); });
}
void ReactIconButtonViewManager::SetFontFamily(Xaml::AppBarButton& view, std::string family) {
    Guarded([&] { Shared::SetFontFamily(view, family); });
}
void ReactIconButtonViewManager::SetFontSize(Xaml::AppBarButton& view, double size) {
    Guarded([&] { Shared::SetFontSize(view, size); });
}

// The tooltip manager lives for this one call, so its members carry nothing over to the next
// update.
void ReactIconButtonViewManager::SetTooltipFlyout(Xaml::AppBarButton& view, React::JSValueObject config) {
    Guarded([&] { Shared::TooltipFlyout::TooltipManager().SetContent(view, config, GetResourceDictionary()); });
}

void ReactIconButtonViewManager::SetMenu(Xaml::AppBarButton& view, React::JSValueObject menu) {
    Guarded([&] { Shared::MenuFlyout::MenuManager().SetMenuItems(view, menu, GetResourceDictionary()); });
}

// These strings are the contract with the JavaScript side: renaming one here without renaming it
// there leaves the property or event unconnected.
void ReactIconButtonViewManager::Register(
    React::ViewManagerBuilder<ReactIconButtonViewManager, Xaml::AppBarButton>& b) {
    using M = ReactIconButtonViewManager;
    b.Name("RCTIconButtonView");
    b.Property("icon", &M::SetIcon);
    b.Property("iconSize", &M::SetIconSize);
    b.Property("label", &M::SetLabel);
    b.Property("labelPlacement", &M::SetLabelPlacement);
    b.Property("shouldCompact", &M::SetShouldCompact);
    b.Property("invertFlowDirection", &M::SetInvertFlowDirection);
    b.Property("borderWidth", &M::SetBorderWidth);
    b.Property("color", &M::SetColor);
    b.Property("backgroundColor", &M::SetBackgroundColor);
    b.Property("backgroundColorHovered", &M::SetBackgroundColorHovered);
    b.Property("backgroundColorPressed", &M::SetBackgroundColorPressed);
    b.Property("backgroundColorDisabled", &M::SetBackgroundColorDisabled);
    b.Property("foregroundColorHovered", &M::SetForegroundColorHovered);
    b.Property("foregroundColorPressed", &M::SetForegroundColorPressed);
    b.Property("foregroundColorDisabled", &M::SetForegroundColorDisabled);
    b.Property("disabled", &M::SetDisabled);
    b.Property("fontFamily", &M::SetFontFamily);
    b.Property("fontSize", &M::SetFontSize);
    b.Property("tooltipFlyout", &M::SetTooltipFlyout);
    b.Property("menu", &M::SetMenu);
    // Bubbling events also reach handlers on React ancestors; the two direct ones further down
    // reach only the button's own handler.
    b.BubblingEvent("Blur", &M::Blur);
    b.BubblingEvent("Change", &M::Change);
    b.BubblingEvent("Focus", &M::Focus);
    b.DirectEvent("MouseEnter", &M::MouseEnter);
    b.DirectEvent("MouseLeave", &M::MouseLeave);
    // Without this hook the stored sizes would pile up as buttons come and go.
    b.OnDrop(&M::OnDropViewInstance);
}

}  // namespace QX::ReactNativeTessal::Views::ReactIconButtonView
