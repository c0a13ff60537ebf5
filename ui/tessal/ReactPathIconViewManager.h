#pragma once
// "RCTPathIconView": a vector icon from the library's path-icon dictionary, coloured, rescaled and
// mirrored; and "RCTSvgImageView", an SVG image from a URI. SetIcon is also how the menu and the icon
// button draw their icons. The scale factors a view's next icon takes are kept per view.
#include <string>
#include <utility>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Elements.h"
#include "ui/tessal/CustomKeyedDictionary.h"

namespace QX::ReactNativeTessal::Views::ReactPathIconView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

class ReactPathIconViewManager {
public:
    static constexpr double ViewPort = 32.0;

    React::ViewEvent<Xaml::PathIcon, std::string> RenderError;

    std::shared_ptr<Xaml::PathIcon> CreateView();
    // Gives the target the geometry of the key, scaled by the target's factors (1 where none is set). A
    // failure is raised as RenderError on the target; without a connected RenderError it is thrown.
    void SetIcon(Xaml::PathIcon& target, const std::string& key);

    void SetName(Xaml::PathIcon& view, std::string name) { SetIcon(view, name); }
    void SetColor(Xaml::PathIcon& view, std::optional<std::string> color);
    void SetCustomStyle(Xaml::PathIcon& view, React::JSValueArray style);
    void SetFlowDirection(Xaml::PathIcon& view, bool invert);
    void OnDropViewInstance(Xaml::PathIcon& view) { scales_.Remove(view); }

    static void Register(React::ViewManagerBuilder<ReactPathIconViewManager, Xaml::PathIcon>& b);

private:
    void ThrowToReact(Xaml::PathIcon& target, const std::string& message);
    ReactIconButtonView::CustomKeyedDictionary<Xaml::PathIcon, std::pair<double, double>> scales_;
};

class ReactSvgImageViewManager {
public:
    React::ViewEvent<Xaml::Image, std::string> RenderError;

    std::shared_ptr<Xaml::Image> CreateView();
    void SetData(Xaml::Image& view, std::optional<std::string> source);
    void SetFlowDirection(Xaml::Image& view, bool invert);

    static void Register(React::ViewManagerBuilder<ReactSvgImageViewManager, Xaml::Image>& b);
};

}  // namespace QX::ReactNativeTessal::Views::ReactPathIconView
