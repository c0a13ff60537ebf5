/*
 * Declares the manager that creates these buttons, applies their properties and raises their
 * events. One manager serves many buttons, so each setter is told which view to change, and the
 * icon size is the only thing remembered between calls. That entry is written by SetIconSize and
 * removed when the view is dropped.
 */
#pragma once
// "RCTIconButtonView": an app bar button whose icon is a named path icon, with a label on any side of it,
// state colours, a drop-down menu and a tooltip flyout. Every setter catches its failure and writes it to
// the diagnostic console; the steps before the failure stay done.
#include <string>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Controls.h"
#include "ui/tessal/CustomKeyedDictionary.h"

namespace QX::ReactNativeTessal::Views::ReactIconButtonView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

class ReactIconButtonViewManager {
public:
    // All five events carry the tag of the button as text, not a value or a state. Change stands
    // for a click.
    React::ViewEvent<Xaml::AppBarButton, std::string> Blur;
    React::ViewEvent<Xaml::AppBarButton, std::string> Change;
    React::ViewEvent<Xaml::AppBarButton, std::string> Focus;
    React::ViewEvent<Xaml::AppBarButton, std::string> MouseEnter;
    React::ViewEvent<Xaml::AppBarButton, std::string> MouseLeave;

    // Static because it needs no per-view state; each call loads the dictionary again.
    static Xaml::ResourceDictionaryPtr GetResourceDictionary();
    std::shared_ptr<Xaml::AppBarButton> CreateView();

    // May be called before or after SetIconSize: whichever comes second brings icon and size
    // together.
    void SetIcon(Xaml::AppBarButton& view, std::string name);
    void SetIconSize(Xaml::AppBarButton& view, double size);
    void SetLabel(Xaml::AppBarButton& view, std::string label);
    // Takes a lower-case word; an unknown one is not an error and puts the label at the bottom.
    void SetLabelPlacement(Xaml::AppBarButton& view, std::string placement);
    void SetShouldCompact(Xaml::AppBarButton& view, bool compact);
    void SetInvertFlowDirection(Xaml::AppBarButton& view, bool invert);
    // Sets the thickness of the focus visual; the border itself gets a fixed 1.
    void SetBorderWidth(Xaml::AppBarButton& view, double width);
    void SetColor(Xaml::AppBarButton& view, Xaml::BrushPtr brush);
    void SetBackgroundColor(Xaml::AppBarButton& view, Xaml::BrushPtr brush);
    void SetBackgroundColorHovered(Xaml::AppBarButton& view, Xaml::BrushPtr brush);
    void SetBackgroundColorPressed(Xaml::AppBarButton& view, Xaml::BrushPtr brush);
    void SetBackgroundColorDisabled(Xaml::AppBarButton& view, Xaml::BrushPtr brush);
    void SetForegroundColorHovered(Xaml::AppBarButton& view, Xaml::BrushPtr brush);
    void SetForegroundColorPressed(Xaml::AppBarButton& view, Xaml::BrushPtr brush);
    void SetForegroundColorDisabled(Xaml::AppBarButton& view, Xaml::BrushPtr brush);
    void SetDisabled(Xaml::AppBarButton& view, bool disabled);
    void SetFontFamily(Xaml::AppBarButton& view, std::string family);
    void SetFontSize(Xaml::AppBarButton& view, double size);
    void SetTooltipFlyout(Xaml::AppBarButton& view, React::JSValueObject config);
    void SetMenu(Xaml::AppBarButton& view, React::JSValueObject menu);
    // Register hooks this up to run when the host drops the view.
    void OnDropViewInstance(Xaml::AppBarButton& view) { _iconButtonSize.Remove(view); }

    static void Register(React::ViewManagerBuilder<ReactIconButtonViewManager, Xaml::AppBarButton>& b);

private:
    void OwnResource(Xaml::AppBarButton& view, const char* key, const Xaml::BrushPtr& brush);
    // A button has no entry until its size is set. Readers must treat that as "leave the size
    // alone", not as zero.
    CustomKeyedDictionary<Xaml::AppBarButton, double> _iconButtonSize;
};

}  // namespace QX::ReactNativeTessal::Views::ReactIconButtonView
