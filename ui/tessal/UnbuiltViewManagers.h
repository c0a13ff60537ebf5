#pragma once
// The library's views whose properties, events and behaviour are not built yet: each is registered by
// its name and makes its control, and the containers among them take children, so a JavaScript tree that
// uses them builds.
#include "platform/react/ViewManager.h"
#include "platform/xaml/Controls.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

namespace ReactTooltipView {
class BorderedCanvas final : public Xaml::Canvas {
public:
    static constexpr std::string_view StaticTypeName = "BorderedCanvas";
    std::string_view TypeName() const override { return StaticTypeName; }
};
class ReactTooltipViewManager {
public:
    std::shared_ptr<BorderedCanvas> CreateView() { return std::make_shared<BorderedCanvas>(); }
    void AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t);
    void RemoveAllChildren(Xaml::FrameworkElement& parent);
    static void Register(React::ViewManagerBuilder<ReactTooltipViewManager, BorderedCanvas>& b);
};
}  // namespace ReactTooltipView

namespace ReactSvgButtonView {
class ReactSvgButtonViewManager {
public:
    std::shared_ptr<Xaml::Image> CreateView() { return std::make_shared<Xaml::Image>(); }
    static void Register(React::ViewManagerBuilder<ReactSvgButtonViewManager, Xaml::Image>& b) {
        b.Name("RCTSvgButtonView");
    }
};
}  // namespace ReactSvgButtonView

}  // namespace QX::ReactNativeTessal::Views
