#pragma once
// The container views of one child: "RCTAcrylicView", a page whose background is an acrylic brush where
// the platform has one (a solid fallback colour otherwise), and "RCTDropShadowPanelView", which draws a
// drop shadow under its child (its setters write their failures to the diagnostic console).
#include <optional>
#include <string>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Controls.h"
#include "ui/tessal/CustomKeyedDictionary.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views {
namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;
using Shared::ContentChildren;
}  // namespace QX::ReactNativeTessal::Views

namespace QX::ReactNativeTessal::Views::ReactAcrylicView {

struct BackgroundBrushProperties {
    Xaml::SolidColorBrushPtr BackgroundColor;  // declared, never set or read
    Xaml::SolidColorBrushPtr FallbackColor;
    std::optional<double> AcrylicOpacity;
    Xaml::SolidColorBrushPtr AcrylicTintColor;
    std::optional<std::string> AcrylicSource;
};

class ReactAcrylicViewManager : public ContentChildren<Xaml::Page> {
public:
    static constexpr const char* AcrylicBrushType = "Windows.UI.Xaml.Media.AcrylicBrush";
    ReactAcrylicViewManager();
    const bool IsAcrylicSupported;

    std::shared_ptr<Xaml::Page> CreateView() { return std::make_shared<Xaml::Page>(); }
    void SetTintColor(Xaml::Page& view, Xaml::BrushPtr brush);
    void SetFallbackColor(Xaml::Page& view, Xaml::BrushPtr brush);
    void SetTintOpacity(Xaml::Page& view, double opacity);
    void SetBackgroundSource(Xaml::Page& view, std::optional<std::string> source);
    void UpdateBackgroundBrush(Xaml::Page& view);
    void OnDropViewInstance(Xaml::Page& view) { _backgroundBrushProperties.Remove(view); }

    static void Register(React::ViewManagerBuilder<ReactAcrylicViewManager, Xaml::Page>& b);

private:
    void Change(Xaml::Page& view, const std::function<void(BackgroundBrushProperties&)>& change);
    ReactIconButtonView::CustomKeyedDictionary<Xaml::Page, BackgroundBrushProperties> _backgroundBrushProperties;
};

}  // namespace QX::ReactNativeTessal::Views::ReactAcrylicView

namespace QX::ReactNativeTessal::Views::ReactDropShadowPanelView {

class ReactDropShadowPanelViewManager : public ContentChildren<Xaml::DropShadowPanel> {
public:
    std::shared_ptr<Xaml::DropShadowPanel> CreateView();
    void SetBlurRadius(Xaml::DropShadowPanel& view, double radius);
    void SetOffsetX(Xaml::DropShadowPanel& view, double offset);
    void SetOffsetY(Xaml::DropShadowPanel& view, double offset);
    void SetShadowOpacity(Xaml::DropShadowPanel& view, double opacity);
    void SetColor(Xaml::DropShadowPanel& view, Xaml::BrushPtr brush);

    static void Register(React::ViewManagerBuilder<ReactDropShadowPanelViewManager, Xaml::DropShadowPanel>& b);
};

}  // namespace QX::ReactNativeTessal::Views::ReactDropShadowPanelView
