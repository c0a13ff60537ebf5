/*
 * Turns configuration values into settings on tooltip elements: fonts, colours, placement and a
 * button's interaction mode. The small setters write straight to the object they are given and let
 * errors pass to the caller, so a caller that must not end up half changed works on new objects
 * first. SetContent combines them into a complete flyout with a title and a description and hangs
 * it on a button.
 */
#include "ui/tessal/TooltipManager.h"

#include <cctype>

#include "platform/xaml/Markup.h"
#include "ui/tessal/GetSolidColorBrush.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Shared::TooltipFlyout {

Xaml::ResourceDictionaryPtr TooltipManager::GetResourceDictionary() { return Xaml::XamlReader::LoadDictionary(Asset); }

void TooltipManager::SetResourceColor(const Xaml::ResourceDictionary& resources, const std::string& key,
                                      const std::string& text) {
    // The text is converted before the resource is written, so a failed conversion leaves the old
    // colour.
    Shared::SetResourceColor(resources, key, Utils::GetSolidColorBrush::ColorFromHex(text));
}

void TooltipManager::SetTooltipStyles(const Xaml::ResourceDictionary& resources, const React::JSValue& styles) {
    SetResourceColor(resources, "TooltipBackgroundColor",
                     React::AsString(React::MemberOf(React::MemberOf(styles, "_background"), "color")));
}

// The properties are set one by one, so a missing colour throws when the font family is already
// changed. Use it on a block that is not shown yet.
void TooltipManager::SetFontStyles(Xaml::TextBlock& textBlock, const React::JSValue& style) {
    textBlock.FontFamily(Xaml::FontFamily{React::AsString(React::MemberOf(style, "fontFamily"))});
    textBlock.Foreground(Utils::GetSolidColorBrush::FromHex(React::AsString(React::MemberOf(style, "color"))));
    // Goes through an integer, which drops the fraction: 12.6 gives 12.
    textBlock.FontSize(static_cast<double>(React::AsInt32(React::MemberOf(style, "fontSize"))));
    textBlock.TextWrapping(Xaml::TextWrapping::Wrap);
}

void TooltipManager::SetPlacement(Xaml::FlyoutBase& flyout, const std::string& text) {
    auto placement = Xaml::EnumParseIgnoreCase<Xaml::FlyoutPlacementMode>(text);
    // Thrown before the flyout is touched. Case does not matter, so "BOTTOM" is accepted, but
    // "below" is not.
    if (!placement) throw std::invalid_argument(text + " is an invalid FlyoutPlacementMode.");
    flyout.Placement(*placement);
}

void TooltipManager::SetInteractionMode(Xaml::ButtonBase& button, const std::string& text) {
    // Also guards the access to the first character below.
    if (text.empty()) throw std::invalid_argument("The interaction mode is empty.");
    std::string word = text;
    // Only the first letter is raised: "hover" matches, while "HOVER" does not. The cast is needed
    // because toupper is undefined for negative char values.
    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    // Any other word leaves the button's click mode as it was.
    if (word == "Hover") button.ClickMode(Xaml::ClickMode::Hover);
}

void TooltipManager::SetContent(Xaml::Button& button, const React::JSValueObject& config,
                                const Xaml::ResourceDictionaryPtr& resources) {
    auto flyout = std::make_shared<Xaml::Flyout>();
    const auto& styles = config["styles"];
    // The dictionary must not be null. The colour is written to it before the presenter style is
    // taken from it below.
    SetTooltipStyles(*resources, styles);
    const auto& content = config["content"];
    if (const auto& placement = React::MemberOf(content, "placement"); !placement.is_null())
        SetPlacement(*flyout, React::AsString(placement));
    auto panel = std::make_shared<Xaml::StackPanel>();
    panel->Orientation(Xaml::Orientation::Vertical);
    auto title = std::make_shared<Xaml::TextBlock>();
    title->Text(React::AsString(React::MemberOf(content, "title")));
    SetFontStyles(*title, React::MemberOf(styles, "title"));
    panel->AppendChild(title);
    auto description = std::make_shared<Xaml::TextBlock>();
    description->Text(React::AsString(React::MemberOf(content, "description")));
    // The description's style is stored under "text", not under the name of its content member.
    SetFontStyles(*description, React::MemberOf(styles, "text"));
    panel->AppendChild(description);
    // The opened and closed handlers find the button and do nothing else.
    flyout->Opened.Add([](Xaml::FlyoutBase&) {});
    flyout->Closed.Add([](Xaml::FlyoutBase&) {});
    flyout->Content(panel);
    flyout->FlyoutPresenterStyle(Shared::Resource<Xaml::Style>(*resources, "TessalTooltip"));
    // Attached once the flyout is complete, so an error in the steps above leaves the button with
    // its previous flyout.
    button.Flyout(flyout);
    SetInteractionMode(button, React::AsString(React::MemberOf(content, "interactionMode")));
}

}  // namespace QX::ReactNativeTessal::Shared::TooltipFlyout
