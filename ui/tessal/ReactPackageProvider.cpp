/*
 * Assembles the package that makes the library's views and enumerations known to React Native. The
 * constructor registers a markup converter, and CreatePackage then adds the view managers followed
 * by the enum serializers. A manager is added under a registration name, while the name the
 * JavaScript uses is set in the manager's own Register, as the tooltip view at the end of the file
 * shows.
 */
#include "ui/tessal/ReactPackageProvider.h"

#include "platform/react/ViewManager.h"
#include "ui/tessal/ReactAccessibleViewManager.h"
#include "ui/tessal/ReactAdaptiveCardViewManager.h"
#include "ui/tessal/ReactButtonViewManager.h"
#include "ui/tessal/ReactCheckboxViewManager.h"
#include "ui/tessal/ReactDraggableViewManager.h"
#include "ui/tessal/ReactHyperlinkButtonViewManager.h"
#include "ui/tessal/ReactIconButtonViewManager.h"
#include "ui/tessal/ReactInputViewManagers.h"
#include "ui/tessal/ReactPanelViewManagers.h"
#include "ui/tessal/ReactPathIconViewManager.h"
#include "ui/tessal/TooltipManager.h"
#include "ui/tessal/TransparentConverter.h"
#include "ui/tessal/UnbuiltViewManagers.h"

namespace QX::ReactNativeTessal {

using namespace Views;
namespace Xaml = ::Velmo::Platform::Xaml;

// The button's resource dictionary names this converter, so it has to be known before such a view
// is created. Registering it here puts it ahead of CreatePackage.
ReactPackageProvider::ReactPackageProvider() { Utils::Converters::TransparentConverter::RegisterType(); }

void ReactPackageProvider::CreatePackage(React::IReactPackageBuilder& builder) {
    CreateViewManagers(builder);
    CreateEnumSerializers(builder);
}

// The order of the calls is the order in which the managers are listed, and the provider's test
// compares it row by row, so a new manager needs a matching row there. The second template
// argument is the control type the manager's setters take.
void ReactPackageProvider::CreateViewManagers(React::IReactPackageBuilder& b) {
    using React::AddViewManager;
    AddViewManager<ReactSwitchView::ReactSwitchViewManager, Xaml::ToggleSwitch>(b, "ReactSwitchViewManager");
    AddViewManager<ReactIconButtonView::ReactIconButtonViewManager, Xaml::AppBarButton>(b,
                                                                                        "ReactIconButtonViewManager");
    AddViewManager<ReactAccessibleView::ReactAccessibleViewManager, ReactAccessibleView::ReactCustomControl>(
        b, "ReactAccessibleViewManager");
    // This manager lives in the path icon's namespace. The registration name carries the class
    // name without the namespace, so class names must differ across namespaces.
    AddViewManager<ReactPathIconView::ReactSvgImageViewManager, Xaml::Image>(b, "ReactSvgImageViewManager");
    AddViewManager<ReactTooltipView::ReactTooltipViewManager, ReactTooltipView::BorderedCanvas>(
        b, "ReactTooltipViewManager");
    AddViewManager<ReactSliderView::ReactSliderViewManager, Xaml::Slider>(b, "ReactSliderViewManager");
    AddViewManager<ReactAdaptiveCardView::ReactAdaptiveCardViewManager, Xaml::Grid>(b, "ReactAdaptiveCardViewManager");
    AddViewManager<ReactDraggableView::ReactDraggableViewManager, ReactDraggableView::ReactCustomControl>(
        b, "ReactDraggableViewManager");
    AddViewManager<ReactDropdownView::ReactDropdownViewManager, Xaml::ComboBox>(b, "ReactDropdownViewManager");
    AddViewManager<ReactButtonView::ReactButtonViewManager, ReactButtonView::CustomButton>(b, "ReactButtonViewManager");
    AddViewManager<ReactPathIconView::ReactPathIconViewManager, Xaml::PathIcon>(b, "ReactPathIconViewManager");
    AddViewManager<ReactSvgButtonView::ReactSvgButtonViewManager, Xaml::Image>(b, "ReactSvgButtonViewManager");
    AddViewManager<ReactDropShadowPanelView::ReactDropShadowPanelViewManager, Xaml::DropShadowPanel>(
        b, "ReactDropShadowPanelViewManager");
    // The class and its registration name have no "View" before "Manager"; the JavaScript name is
    // still "RCTRadioButtonView".
    AddViewManager<ReactRadioButtonView::ReactRadioButtonManager, Xaml::RadioButton>(b, "ReactRadioButtonManager");
    AddViewManager<ReactHyperlinkButtonView::ReactHyperlinkButtonViewManager, Xaml::HyperlinkButton>(
        b, "ReactHyperlinkButtonViewManager");
    AddViewManager<ReactCheckboxView::ReactCheckboxViewManager, Xaml::CheckBox>(b, "ReactCheckboxViewManager");
    AddViewManager<ReactAcrylicView::ReactAcrylicViewManager, Xaml::Page>(b, "ReactAcrylicViewManager");
}

// Three serializers are added, and each shows up as a reader and a writer, which makes six entries
// in this order.
void ReactPackageProvider::CreateEnumSerializers(React::IReactPackageBuilder& b) {
    // One table serves two enumerations with separate type names. The value 3 reads as
    // "BottomLeft" for the card and for the button, so a change here affects both.
    const std::vector<std::pair<std::string, std::int32_t>> radius = {
        {"All", 0}, {"TopLeft", 1}, {"TopRight", 2}, {"BottomLeft", 3}, {"BottomRight", 4}};
    b.AddEnumSerializer(
        React::EnumSerializer{ReactAdaptiveCardView::ReactAdaptiveCardViewManager::RadiusTypeName, radius});
    b.AddEnumSerializer(React::EnumSerializer{ReactButtonView::ReactButtonViewManager::RadiusTypeName, radius});
    b.AddEnumSerializer(React::EnumSerializer{Shared::TooltipFlyout::TooltipManager::InteractionModeTypeName,
                                              {{"Press", 0}, {"Hover", 1}}});
}

// Hands the provider out as its interface, so callers need not know the class.
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return std::make_shared<ReactPackageProvider>();
}

}  // namespace QX::ReactNativeTessal

namespace QX::ReactNativeTessal::Views::ReactTooltipView {

// The parent arrives as a general element. If it is not a BorderedCanvas the cast gives null and
// nothing happens. Children are appended, so their order is the order of the calls.
void ReactTooltipViewManager::AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t) {
    if (auto* canvas = dynamic_cast<BorderedCanvas*>(&parent)) canvas->AppendChild(child);
}

// Follows the same rule as AddView: a parent of another type is left alone.
void ReactTooltipViewManager::RemoveAllChildren(Xaml::FrameworkElement& parent) {
    if (auto* canvas = dynamic_cast<BorderedCanvas*>(&parent)) canvas->ClearChildren();
}

void ReactTooltipViewManager::Register(React::ViewManagerBuilder<ReactTooltipViewManager, BorderedCanvas>& b) {
    b.Name("RCTTooltipView");
    // The last two arguments are the handlers for removing one child and for replacing one, which
    // this view does not supply. Its children are added singly and cleared together.
    b.Children(&ReactTooltipViewManager::AddView, &ReactTooltipViewManager::RemoveAllChildren, nullptr, nullptr);
}

}  // namespace QX::ReactNativeTessal::Views::ReactTooltipView
