/*
 * Implements two view managers, one for dictionary icons and one for SVG images, whose setters are
 * bound to property names in Register. For an icon, SetCustomStyle stores scale factors in scales_
 * and SetIcon reads them when it draws, so a style set after the name shows with the next name.
 * Failures in SetIcon and SetData go out as RenderError, or as an exception where that event is
 * not connected.
 */
#include "ui/tessal/ReactPathIconViewManager.h"

#include "platform/core/Text.h"
#include "platform/xaml/Markup.h"
#include "ui/tessal/GetSolidColorBrush.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactPathIconView {

std::shared_ptr<Xaml::PathIcon> ReactPathIconViewManager::CreateView() {
    auto icon = std::make_shared<Xaml::PathIcon>();
    Xaml::AutomationProperties::SetLocalizedControlType(*icon, "icon");
    // Starts the view at a factor of 1 both ways; the entry stays until OnDropViewInstance removes
    // it.
    scales_.AddOrUpdate(*icon, {1.0, 1.0});
    return icon;
}

void ReactPathIconViewManager::ThrowToReact(Xaml::PathIcon& target, const std::string& message) {
    // Called from SetIcon's catch block, so this exception leaves SetIcon and reaches its caller.
    if (!RenderError) throw std::runtime_error(message);
    RenderError(target, message);
}

void ReactPathIconViewManager::SetIcon(Xaml::PathIcon& target, const std::string& key) {
    try {
        // A new copy of the dictionary each time: every icon has a geometry of its own.
        auto icons = Xaml::XamlReader::LoadDictionary(Shared::Assets::PathIcons);
        // The three checks that follow throw before the target is touched, so a bad key leaves the
        // icon drawn before in place.
        auto entry = icons->LookupOwn(key);
        if (!entry) throw std::invalid_argument("The icon '" + key + "' is not in the icon dictionary.");
        auto source = std::dynamic_pointer_cast<Xaml::PathIcon>(entry);
        if (!source) throw std::invalid_argument("The entry '" + key + "' of the icon dictionary is not a path icon.");
        auto geometry = source->Data();
        if (!geometry) throw std::invalid_argument("The icon '" + key + "' has no geometry.");
        // Takes the geometry off the loaded icon before the target gets it, so the two do not hold
        // it together.
        source->Data(nullptr);
        // A target that did not come from CreateView may have no entry here; the zeros stand for
        // "not set" and become 1 below.
        auto factors = scales_.TryGetValue(target).value_or(std::make_pair(0.0, 0.0));
        auto scale = std::make_shared<Xaml::ScaleTransform>();
        scale->ScaleX(factors.first == 0 ? 1.0 : factors.first);
        scale->ScaleY(factors.second == 0 ? 1.0 : factors.second);
        geometry->Transform(scale);
        target.Data(geometry);
    } catch (const std::exception& e) {
        ThrowToReact(target, e.what());
    }
}

void ReactPathIconViewManager::SetColor(Xaml::PathIcon& view, std::optional<std::string> color) {
    view.Foreground(Utils::GetSolidColorBrush::FromHex(color));
}

void ReactPathIconViewManager::SetCustomStyle(Xaml::PathIcon& view, React::JSValueArray style) {
    // The second element of the style array holds the size; the first is not read.
    const auto& element = style[1];
    auto factors = scales_.TryGetValue(view).value_or(std::make_pair(1.0, 1.0));
    double width = React::AsDouble(React::MemberOf(element, "width"));
    double height = React::AsDouble(React::MemberOf(element, "height"));
    // 0.03125 is 1/32, with 32 being ViewPort: a width of 16 gives 0.5 and a height of 24 gives
    // 0.75. A zero keeps the factor stored before.
    if (width != 0) factors.first = width * 0.03125;
    if (height != 0) factors.second = height * 0.03125;
    scales_.AddOrUpdate(view, factors);
}

void ReactPathIconViewManager::SetFlowDirection(Xaml::PathIcon& view, bool invert) {
    view.FlowDirection(invert ? Xaml::FlowDirection::RightToLeft : Xaml::FlowDirection::LeftToRight);
}

void ReactPathIconViewManager::Register(React::ViewManagerBuilder<ReactPathIconViewManager, Xaml::PathIcon>& b) {
    b.Name("RCTPathIconView");
    b.Property("name", &ReactPathIconViewManager::SetName);
    b.Property("color", &ReactPathIconViewManager::SetColor);
    b.Property("customStyle", &ReactPathIconViewManager::SetCustomStyle);
    b.Property("invertFlowDirection", &ReactPathIconViewManager::SetFlowDirection);
    b.DirectEvent("RenderError", &ReactPathIconViewManager::RenderError);
    b.OnDrop(&ReactPathIconViewManager::OnDropViewInstance);
}

std::shared_ptr<Xaml::Image> ReactSvgImageViewManager::CreateView() {
    auto image = std::make_shared<Xaml::Image>();
    Xaml::AutomationProperties::SetLocalizedControlType(*image, "icon");
    return image;
}

void ReactSvgImageViewManager::SetData(Xaml::Image& view, std::optional<std::string> source) {
    try {
        if (!source) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("uriString"));
        // The URI is parsed before the view is touched, so a text that is refused leaves the old
        // image showing.
        auto svg = std::make_shared<Xaml::SvgImageSource>(::Velmo::Platform::WinRT::Uri(*source));
        view.Source(svg);
    } catch (const std::exception& e) {
        // Rethrows the exception as it is, with its type, where SetIcon would throw a
        // runtime_error with the same message.
        if (!RenderError) throw;
        RenderError(view, e.what());
    }
}

void ReactSvgImageViewManager::SetFlowDirection(Xaml::Image& view, bool invert) {
    view.FlowDirection(invert ? Xaml::FlowDirection::RightToLeft : Xaml::FlowDirection::LeftToRight);
}

void ReactSvgImageViewManager::Register(React::ViewManagerBuilder<ReactSvgImageViewManager, Xaml::Image>& b) {
    b.Name("RCTSvgImageView");
    b.Property("source", &ReactSvgImageViewManager::SetData);
    b.Property("invertFlowDirection", &ReactSvgImageViewManager::SetFlowDirection);
    b.DirectEvent("RenderError", &ReactSvgImageViewManager::RenderError);
}

}  // namespace QX::ReactNativeTessal::Views::ReactPathIconView
