#pragma once
// "RCTTooltipView": a hover area around its children that opens a rich tooltip (a flyout with a drop
// shadow and a styled panel of text lines and links) when the pointer enters it, and closes it shortly
// after the pointer has left both the area and the tooltip. A pressed link raises HyperlinkPress.
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Flyouts.h"
#include "ui/tessal/CustomKeyedDictionary.h"

namespace QX::ReactNativeTessal::Views::ReactTooltipView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

// A canvas with the tooltip it opens. CustomFlyout is also the canvas's attached flyout, so the tree shows
// it and a light dismiss reaches it; CustomCanvas is the view itself (cleared when the host drops it).
class BorderedCanvas final : public Xaml::Canvas {
public:
    static constexpr std::string_view StaticTypeName = "BorderedCanvas";
    inline static const Xaml::TypedProperty<std::shared_ptr<Xaml::Flyout>> FlyoutTag{
        "CustomFlyout", "BorderedCanvas", nullptr, Xaml::DependencyProperty::Kind::Structural};
    static const Xaml::TypedProperty<std::shared_ptr<BorderedCanvas>> CanvasTag;

    std::string_view TypeName() const override { return StaticTypeName; }
    std::shared_ptr<Xaml::Flyout> CustomFlyout() const { return GetValue(FlyoutTag); }
    void CustomFlyout(std::shared_ptr<Xaml::Flyout> flyout) { SetValue(FlyoutTag, std::move(flyout)); }
    std::shared_ptr<BorderedCanvas> CustomCanvas() const;
    void CustomCanvas(std::shared_ptr<BorderedCanvas> canvas);

protected:
    void OnPropertyChanged(const Xaml::DependencyPropertyChangedEventArgs& e) override;
};

class ReactTooltipViewManager : public std::enable_shared_from_this<ReactTooltipViewManager> {
public:
    static constexpr std::chrono::milliseconds CloseDelay{150};
    static constexpr std::string_view Asset =
        "ms-appx:///ReactNativeTessal/Views/ReactTooltipView/ReactTooltipViewManager.xaml";

    React::ViewEvent<BorderedCanvas, std::string> HyperlinkPress;

    std::shared_ptr<BorderedCanvas> CreateView();
    // "tooltipConfig": builds the view's tooltip; a configuration that cannot be built fails with "Wrong
    // tooltip configuration" and the view keeps its tooltip. Without usable "messages" nothing changes.
    void SetTooltipText(BorderedCanvas& view, React::JSValueObject config);

    void AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t index);
    void RemoveAllChildren(Xaml::FrameworkElement& parent);
    void RemoveChildAt(Xaml::FrameworkElement& parent, std::int64_t index);
    void ReplaceChild(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& oldChild,
                      const Xaml::UIElementPtr& newChild);
    void OnDropViewInstance(BorderedCanvas& view);

    static void Register(React::ViewManagerBuilder<ReactTooltipViewManager, BorderedCanvas>& b);

private:
    // The view's keep-open flag, and the number of its latest close: a pending close decides only while no
    // later exit has started another.
    struct KeepOpen {
        bool keepOpen = false;
        std::uint64_t close = 0;
    };
    void DictionaryAddOrUpdate(BorderedCanvas& view, bool keepOpen);
    void SectionOnPointerEntered(BorderedCanvas& view);
    void TooltipOnPointerEntered(BorderedCanvas& view) { DictionaryAddOrUpdate(view, true); }
    // An exit of the area or the tooltip: an open tooltip closes CloseDelay later unless the pointer came
    // back to either meanwhile.
    void OnPointerExited(BorderedCanvas& view);
    void HyperlinkOnClick(BorderedCanvas& view) { HyperlinkPress(view, "test"); }

    ReactIconButtonView::CustomKeyedDictionary<BorderedCanvas, KeepOpen> keepOpen_;
};

}  // namespace QX::ReactNativeTessal::Views::ReactTooltipView
