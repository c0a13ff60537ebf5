#pragma once
// "RCTNavigationView": the application's navigation shell. The side pane lists navigation items built from
// a JSON text ("navViewItems"), with a second group in the pane footer; the pane header shows an icon and a
// text; the pane toggle button's style follows the display mode and the application theme. The view holds
// one child, the content beside the pane. Choosing an item sends its integer tag, opening and closing the
// pane sends true and false, and three commands open, close and toggle the pane.
//
// Everything the manager keeps is kept per view, and every handler acts on the view that raised its event.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/react/ViewManager.h"
#include "ui/elements/CustomNavigationView.h"

namespace QX::AppFramework::Elements {

namespace React = ::Velmo::Platform::React;

class ReactNavigationView {
public:
    static constexpr const char* ThemeResourcesUri =
        "ms-appx:///QX.AppFramework.Elements/NavigationView_rs1_themeresources.xaml";
    static constexpr const char* SetNavItemSource = "QX.AppFramework.Elements.ReactNavigationView.SetNavItem";
    static constexpr const char* ItemFontFamily = "./ReactNativeTessal/Assets/QXSimplifiedLight.ttf#QX Simplified";
    static constexpr double ItemFontSize = 15;
    static constexpr double ItemIconSize = 15;

    React::ViewEvent<CustomNavigationView, std::int32_t> SelectionChanged;
    React::ViewEvent<CustomNavigationView, bool> DrawerOpen;

    std::shared_ptr<CustomNavigationView> CreateView();

    // A failure is not raised: the view closes its pane, hides the toggle button and the failure goes to
    // the JavaScript log.
    void SetNavItems(CustomNavigationView& view, std::string navItems);
    void SetNavigationBackgroundColor(CustomNavigationView& view, std::optional<std::string> color);
    void SetSelectionIndicatorColor(CustomNavigationView& view, std::optional<std::string> color);
    void SetOpenByDefault(CustomNavigationView& view, bool open);
    void SetPaneHeaderIcon(CustomNavigationView& view, std::optional<std::string> uri);
    void SetPaneHeaderText(CustomNavigationView& view, std::optional<std::string> text);
    void OpenPaneLength(CustomNavigationView& view, std::int32_t length);
    void SetInitialRouteName(CustomNavigationView& view, std::string name);

    void OpenDrawer(CustomNavigationView& view, const React::JSValue& args);
    void CloseDrawer(CustomNavigationView& view, const React::JSValue& args);
    void ToggleDrawer(CustomNavigationView& view, const React::JSValue& args);

    // The view's content is its one child: an added or replacing child takes its place, removing clears it.
    void AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t index);
    void RemoveAllChildren(Xaml::FrameworkElement& parent);
    void RemoveChildAt(Xaml::FrameworkElement& parent, std::int64_t index);
    void ReplaceChild(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& oldChild,
                      const Xaml::UIElementPtr& newChild);

    static void Register(React::ViewManagerBuilder<ReactNavigationView, CustomNavigationView>& b);

    // The element or its nearest ancestor of type T, or null.
    template <class T>
    static T* FindAncestorView(Xaml::UIElement* element) {
        for (int depth = 0; element && depth < 256; ++depth, element = element->Parent())
            if (auto* t = dynamic_cast<T*>(element)) return t;
        return nullptr;
    }
};

}  // namespace QX::AppFramework::Elements
