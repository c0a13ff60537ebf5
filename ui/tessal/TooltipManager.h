#pragma once
// The tooltip flyout of the icon button: a flyout with a title and a description, its background, text
// styles, placement and interaction mode from a "tooltipFlyout" description.
#include <string>

#include "platform/react/JSValueReader.h"
#include "platform/xaml/Controls.h"

namespace QX::ReactNativeTessal::Shared::TooltipFlyout {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

class TooltipManager {
public:
    enum class InteractionMode { Press = 0, Hover = 1 };
    static constexpr const char* InteractionModeTypeName =
        "QX.ReactNativeTessal.Shared.TooltipFlyout.TooltipManager+InteractionMode";
    static constexpr std::string_view Asset = "ms-appx:///ReactNativeTessal/Shared/TooltipFlyout/TooltipFlyout.xaml";

    static Xaml::ResourceDictionaryPtr GetResourceDictionary();

    void SetContent(Xaml::Button& button, const React::JSValueObject& config,
                    const Xaml::ResourceDictionaryPtr& resources);
    void SetTooltipStyles(const Xaml::ResourceDictionary& resources, const React::JSValue& styles);
    void SetResourceColor(const Xaml::ResourceDictionary& resources, const std::string& key, const std::string& text);
    // Font family, foreground (FromHex) and whole-number font size of a font style object; wraps the text.
    static void SetFontStyles(Xaml::TextBlock& textBlock, const React::JSValue& style);
    // A placement name in any letter case, or a placement's decimal value; anything else is an error
    // "<text> is an invalid FlyoutPlacementMode.".
    static void SetPlacement(Xaml::FlyoutBase& flyout, const std::string& text);
    // "hover" with either case of its first letter makes the button click on hover; an empty text is an error.
    static void SetInteractionMode(Xaml::ButtonBase& button, const std::string& text);
};

}  // namespace QX::ReactNativeTessal::Shared::TooltipFlyout
