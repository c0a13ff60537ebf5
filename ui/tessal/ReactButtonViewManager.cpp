/*
 * Turns the properties of "RCTButtonView" into changes on a CustomButton and its clicks and menu
 * actions into events. Plain colours, font and corners are set on the view directly, while colours
 * for the hovered, pressed and disabled states are stored in the view's own resources. Those
 * entries show once the style is applied again, which reloadStyle does, so the resource has to be
 * written before the restyle. The click and menu handlers capture the manager, which therefore
 * must outlive the views it creates.
 */
#include "ui/tessal/ReactButtonViewManager.h"

#include "ui/tessal/MenuManager.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactButtonView {

// The base class runs first so that the template's parts are there to be looked up.
void CustomButton::OnApplyTemplate() {
    Xaml::Button::OnApplyTemplate();
    // The cast gives null if the part is missing or is not a grid, and the radius is then left
    // alone. The value is copied only here, so a later change of the property waits for the next
    // time the template is applied.
    if (auto grid = std::dynamic_pointer_cast<Xaml::Grid>(GetTemplateChild("RootGrid")))
        grid->CornerRadius(RootGridCornerRadius());
}

// Asks for the button asset on each call; the manager keeps no dictionary of its own.
Xaml::ResourceDictionaryPtr ReactButtonViewManager::GetResourceDictionary() {
    return Xaml::XamlReader::LoadDictionary(Shared::Assets::Button);
}

// Looks the "TessalButton" style up and assigns it again, which makes the view pick up state
// colours written to its resources since the last time.
void ReactButtonViewManager::reloadStyle(CustomButton& view) {
    view.Style(Shared::Resource<Xaml::Style>(*GetResourceDictionary(), "TessalButton"));
}

// The style is applied before the view is handed out, so a button without any properties already
// has its look.
std::shared_ptr<CustomButton> ReactButtonViewManager::CreateView() {
    auto button = std::make_shared<CustomButton>();
    reloadStyle(*button);
    // The static cast holds because this handler is attached only to the CustomButton made here.
    // The payload is the view's tag as text, so tag 12 sends "12".
    button->Click.Add([this](Xaml::UIElement& sender, Xaml::RoutedEventArgs&) {
        auto& b = static_cast<CustomButton&>(sender);
        Change(b, Shared::TagText(b));
    });
    return button;
}

// The title is the button's content, the same slot a child view uses, so whichever is set last is
// shown.
void ReactButtonViewManager::SetTitle(CustomButton& view, std::string title) { view.Content(std::move(title)); }
void ReactButtonViewManager::SetColor(CustomButton& view, Xaml::BrushPtr brush) {
    view.Foreground(Shared::AsSolid(brush));
}
void ReactButtonViewManager::SetBackgroundColor(CustomButton& view, Xaml::BrushPtr brush) {
    view.Background(Shared::AsSolid(brush));
}
void ReactButtonViewManager::SetBorderColor(CustomButton& view, Xaml::BrushPtr brush) {
    view.BorderBrush(Shared::AsSolid(brush));
}

// Stores a state colour under the key and, if asked, restyles at once. With restyle false the
// colour waits until some other setter calls reloadStyle.
void ReactButtonViewManager::OwnResource(CustomButton& view, const char* key, const Xaml::BrushPtr& brush,
                                         bool restyle) {
    Shared::SetOwnResource(view, key, Shared::AsSolid(brush));
    if (restyle) reloadStyle(view);
}

void ReactButtonViewManager::SetForegroundColorHovered(CustomButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "ButtonForegroundPointerOver", brush, true);
}
void ReactButtonViewManager::SetForegroundColorPressed(CustomButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "ButtonForegroundPressed", brush, true);
}
// The three disabled colours pass false, so on their own they do not change what is on screen.
void ReactButtonViewManager::SetForegroundColorDisabled(CustomButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "ButtonForegroundDisabled", brush, false);
}
void ReactButtonViewManager::SetBackgroundColorHovered(CustomButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "ButtonBackgroundPointerOver", brush, true);
}
// Does not go through OwnResource because the pressed colour also serves as both focus brushes.
// The brush is converted once, used for all three, and the restyle comes last so that it sees the
// new resource.
void ReactButtonViewManager::SetBackgroundColorPressed(CustomButton& view, Xaml::BrushPtr brush) {
    auto solid = Shared::AsSolid(brush);
    Shared::SetOwnResource(view, "ButtonBackgroundPressed", solid);
    view.FocusVisualPrimaryBrush(solid);
    view.FocusVisualSecondaryBrush(solid);
    reloadStyle(view);
}
void ReactButtonViewManager::SetBackgroundColorDisabled(CustomButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "ButtonBackgroundDisabled", brush, false);
}
void ReactButtonViewManager::SetBorderColorHovered(CustomButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "ButtonBorderBrushPointerOver", brush, true);
}
void ReactButtonViewManager::SetBorderColorPressed(CustomButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "ButtonBorderBrushPressed", brush, true);
}
void ReactButtonViewManager::SetBorderColorDisabled(CustomButton& view, Xaml::BrushPtr brush) {
    OwnResource(view, "ButtonBorderBrushDisabled", brush, false);
}

void ReactButtonViewManager::SetBorderWidth(CustomButton& view, double width) { Shared::SetBorderWidth(view, width); }

// Overwrites all four corners, including any set one by one before, so a single corner's radius
// has to be applied after this.
void ReactButtonViewManager::SetBorderRadius(CustomButton& view, double radius) {
    view.CornerRadius(Xaml::CornerRadius::Uniform(radius));
}

// Reads the radii, changes the one field the member pointer names and writes the whole value back.
// From 4,4,4,4, a TopLeft of 8 gives 8,4,4,4.
void ReactButtonViewManager::SetCorner(CustomButton& view, double Xaml::CornerRadius::*corner, double radius) {
    // This is a copy, so the view sees no change until the value is assigned back.
    auto r = view.CornerRadius();
    r.*corner = radius;
    view.CornerRadius(r);
}

void ReactButtonViewManager::SetBorderTopLeftRadius(CustomButton& view, double radius) {
    SetCorner(view, &Xaml::CornerRadius::TopLeft, radius);
}
void ReactButtonViewManager::SetBorderTopRightRadius(CustomButton& view, double radius) {
    SetCorner(view, &Xaml::CornerRadius::TopRight, radius);
}
void ReactButtonViewManager::SetBorderBottomLeftRadius(CustomButton& view, double radius) {
    SetCorner(view, &Xaml::CornerRadius::BottomLeft, radius);
}
void ReactButtonViewManager::SetBorderBottomRightRadius(CustomButton& view, double radius) {
    SetCorner(view, &Xaml::CornerRadius::BottomRight, radius);
}

void ReactButtonViewManager::SetDisabled(CustomButton& view, bool disabled) { Shared::SetDisabled(view, disabled); }
void ReactButtonViewManager::SetFontFamily(CustomButton& view, std::string family) {
    Shared::SetFontFamily(view, family);
}
void ReactButtonViewManager::SetFontSize(CustomButton& view, double size) { Shared::SetFontSize(view, size); }

// Replaces the button's drop-down menu from the "menu" property. The MenuManager is a temporary
// that ends with this method, so the callbacks capture only the view manager and get the button as
// an argument.
void ReactButtonViewManager::SetMenu(CustomButton& view, React::JSValueObject menu) {
    // The menu's events name the clicked item's id, or the view's tag when it opens and closes.
    Shared::MenuFlyout::MenuEvents events;
    // The callbacks receive the base button type. The checked cast recovers the CustomButton the
    // events need and ignores a button of another type.
    events.ItemClick = [this](Xaml::Button& b, const std::string& id) {
        if (auto* button = dynamic_cast<CustomButton*>(&b)) ItemClick(*button, id);
    };
    events.Opened = [this](Xaml::Button& b) {
        if (auto* button = dynamic_cast<CustomButton*>(&b)) MenuOpened(*button, Shared::TagText(*button));
    };
    events.Closed = [this](Xaml::Button& b) {
        if (auto* button = dynamic_cast<CustomButton*>(&b)) MenuClosed(*button, Shared::TagText(*button));
    };
    // The dictionary supplies the menu's styles as well as the button's.
    Shared::MenuFlyout::MenuManager(std::move(events)).SetMenuItems(view, menu, GetResourceDictionary());
}

// Binds the names the JavaScript side uses to the setters and events. The strings are the
// contract: renaming a method is harmless, but changing a string breaks the callers.
void ReactButtonViewManager::Register(React::ViewManagerBuilder<ReactButtonViewManager, CustomButton>& b) {
    using M = ReactButtonViewManager;
    b.Name("RCTButtonView");
    b.Property("title", &M::SetTitle);
    b.Property("color", &M::SetColor);
    b.Property("backgroundColor", &M::SetBackgroundColor);
    b.Property("borderColor", &M::SetBorderColor);
    b.Property("foregroundColorHovered", &M::SetForegroundColorHovered);
    b.Property("foregroundColorPressed", &M::SetForegroundColorPressed);
    b.Property("foregroundColorDisabled", &M::SetForegroundColorDisabled);
    b.Property("backgroundColorHovered", &M::SetBackgroundColorHovered);
    b.Property("backgroundColorPressed", &M::SetBackgroundColorPressed);
    b.Property("backgroundColorDisabled", &M::SetBackgroundColorDisabled);
    b.Property("borderColorHovered", &M::SetBorderColorHovered);
    b.Property("borderColorPressed", &M::SetBorderColorPressed);
    b.Property("borderColorDisabled", &M::SetBorderColorDisabled);
    b.Property("borderWidth", &M::SetBorderWidth);
    b.Property("borderRadius", &M::SetBorderRadius);
    b.Property("borderTopLeftRadius", &M::SetBorderTopLeftRadius);
    b.Property("borderTopRightRadius", &M::SetBorderTopRightRadius);
    b.Property("borderBottomLeftRadius", &M::SetBorderBottomLeftRadius);
    b.Property("borderBottomRightRadius", &M::SetBorderBottomRightRadius);
    b.Property("disabled", &M::SetDisabled);
    b.Property("fontFamily", &M::SetFontFamily);
    b.Property("fontSize", &M::SetFontSize);
    b.Property("menu", &M::SetMenu);
    // A bubbling event can also be handled by ancestors of the view in React, while the direct
    // events below reach only the view's own handler.
    b.BubblingEvent("Change", &M::Change);
    b.DirectEvent("ItemClick", &M::ItemClick);
    b.DirectEvent("MenuClosed", &M::MenuClosed);
    b.DirectEvent("MenuOpened", &M::MenuOpened);
    // These four come from the ContentChildren base class, which treats the button's content as
    // its single child.
    b.Children(&M::AddView, &M::RemoveAllChildren, &M::RemoveChildAt, &M::ReplaceChild);
}

}  // namespace QX::ReactNativeTessal::Views::ReactButtonView
