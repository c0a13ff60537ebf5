/*
 * Splits the button between an element and its manager. CustomButton holds what belongs to one
 * view, while the manager's methods take the view as an argument, so one manager can serve many
 * views without per-view fields here. Register ties the setters and events to their JavaScript
 * names, CreateView makes and wires the element, and the setters then adjust it.
 */
#pragma once
// "RCTButtonView": the library's text button. It shows a title or a child view, takes the packaged button
// style, recolours each visual state, sets its corner radii and carries a drop-down menu.
#include <string>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Controls.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactButtonView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

// A button whose template part "RootGrid" takes RootGridCornerRadius when the template is applied.
class CustomButton final : public Xaml::Button {
public:
    static constexpr std::string_view StaticTypeName = "CustomButton";
    // Being inline static, the property is one object for the whole program although it is defined
    // in a header. A view that never sets it gets the default CornerRadius{}.
    inline static const Xaml::TypedProperty<Xaml::CornerRadius> RootGridCornerRadiusProperty{
        "RootGridCornerRadius", "CustomButton", Xaml::CornerRadius{}};
    std::string_view TypeName() const override { return StaticTypeName; }
    Xaml::CornerRadius RootGridCornerRadius() const { return GetValue(RootGridCornerRadiusProperty); }
    // The value lives in the element's property store rather than in a field, so the getter above
    // reads what was set here.
    void RootGridCornerRadius(Xaml::CornerRadius v) { SetValue(RootGridCornerRadiusProperty, v); }

protected:
    void OnApplyTemplate() override;
};

// An added child becomes the content (and shows), as does a replacing one; removing clears it.
class ReactButtonViewManager : public Shared::ContentChildren<Xaml::Button> {
public:
    // BottomLeft is numbered before BottomRight, whereas a CornerRadius written as text puts the
    // bottom right first.
    enum class Radius { All = 0, TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };
    // The "+" is the .NET way to write a type nested in another.
    static constexpr const char* RadiusTypeName =
        "QX.ReactNativeTessal.Views.ReactButtonView.ReactButtonViewManager+Radius";

    // Carries the view's tag as text, sent on a click.
    React::ViewEvent<CustomButton, std::string> Change;
    // Carries the id of the clicked menu item, not the tag of the view.
    React::ViewEvent<CustomButton, std::string> ItemClick;
    // Closing and opening the menu both send the view's tag as text.
    React::ViewEvent<CustomButton, std::string> MenuClosed;
    React::ViewEvent<CustomButton, std::string> MenuOpened;

    static Xaml::ResourceDictionaryPtr GetResourceDictionary();
    // Needed after a state colour is stored; until then the view keeps showing the old one.
    void reloadStyle(CustomButton& view);

    std::shared_ptr<CustomButton> CreateView();

    void SetTitle(CustomButton& view, std::string title);
    void SetColor(CustomButton& view, Xaml::BrushPtr brush);
    void SetBackgroundColor(CustomButton& view, Xaml::BrushPtr brush);
    void SetBorderColor(CustomButton& view, Xaml::BrushPtr brush);
    // The hovered and pressed setters restyle the view themselves; the disabled ones only store
    // their colour.
    void SetForegroundColorHovered(CustomButton& view, Xaml::BrushPtr brush);
    void SetForegroundColorPressed(CustomButton& view, Xaml::BrushPtr brush);
    void SetForegroundColorDisabled(CustomButton& view, Xaml::BrushPtr brush);
    void SetBackgroundColorHovered(CustomButton& view, Xaml::BrushPtr brush);
    void SetBackgroundColorPressed(CustomButton& view, Xaml::BrushPtr brush);
    void SetBackgroundColorDisabled(CustomButton& view, Xaml::BrushPtr brush);
    void SetBorderColorHovered(CustomButton& view, Xaml::BrushPtr brush);
    void SetBorderColorPressed(CustomButton& view, Xaml::BrushPtr brush);
    void SetBorderColorDisabled(CustomButton& view, Xaml::BrushPtr brush);
    void SetBorderWidth(CustomButton& view, double width);
    void SetBorderRadius(CustomButton& view, double radius);
    void SetBorderTopLeftRadius(CustomButton& view, double radius);
    void SetBorderTopRightRadius(CustomButton& view, double radius);
    void SetBorderBottomLeftRadius(CustomButton& view, double radius);
    void SetBorderBottomRightRadius(CustomButton& view, double radius);
    void SetDisabled(CustomButton& view, bool disabled);
    void SetFontFamily(CustomButton& view, std::string family);
    void SetFontSize(CustomButton& view, double size);
    // A new menu replaces the whole flyout; its items are not merged with the earlier ones.
    void SetMenu(CustomButton& view, React::JSValueObject menu);

    static void Register(React::ViewManagerBuilder<ReactButtonViewManager, CustomButton>& b);

private:
    // The key is the resource name that the button style looks up for that state.
    void OwnResource(CustomButton& view, const char* key, const Xaml::BrushPtr& brush, bool restyle);
    // The member pointer picks the corner, so the four corner setters share one body.
    void SetCorner(CustomButton& view, double Xaml::CornerRadius::*corner, double radius);
};

}  // namespace QX::ReactNativeTessal::Views::ReactButtonView
