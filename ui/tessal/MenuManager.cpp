/*
 * Builds a button's drop-down menu from a parsed description in a single pass. The colours are
 * written into the resource dictionary first, then the item and presenter styles are fetched from
 * it, then the entries are built and the finished flyout is attached. Errors in the colours or
 * styles leave this code as exceptions, while an error in one item costs that item alone. The
 * callbacks given at construction are copied into each handler, so an open menu does not depend on
 * the manager still existing.
 */
#include "ui/tessal/MenuManager.h"

#include <array>

#include "platform/winrt/ApiInformation.h"
#include "ui/tessal/GetSolidColorBrush.h"
#include "ui/tessal/ReactPathIconViewManager.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Shared::MenuFlyout {

namespace {
// Pairs a member of the styles object with the resource key it feeds; the text itself sits one
// level deeper, in that member's "color".
constexpr std::array<std::pair<const char*, const char*>, 5> kMenuColors{{
    {"background", "MenuFlyoutBackgroundColor"},
    {"itemText", "MenuFlyoutItemTextColor"},
    {"itemTextHover", "MenuFlyoutItemHoverColor"},
    {"itemTextPressed", "MenuFlyoutItemPressedColor"},
    {"itemTextDisabled", "MenuFlyoutItemDisabledColor"},
}};
}  // namespace

void MenuManager::SetResourceColor(const Xaml::ResourceDictionary& resources, const std::string& key,
                                   const std::string& text) {
    Shared::SetResourceColor(resources, key, Utils::GetSolidColorBrush::ColorFromHex(text));
}

void MenuManager::SetMenuColors(const Xaml::ResourceDictionary& resources, const React::JSValue& styles) {
    // All five texts are read first, then written in order: a bad one leaves those before it written.
    std::array<std::string, 5> texts;
    // An exception during this loop leaves the dictionary untouched, since nothing has been
    // written yet.
    for (std::size_t i = 0; i < kMenuColors.size(); ++i)
        texts[i] = React::AsString(React::MemberOf(React::MemberOf(styles, kMenuColors[i].first), "color"));
    for (std::size_t i = 0; i < kMenuColors.size(); ++i) SetResourceColor(resources, kMenuColors[i].second, texts[i]);
}

void MenuManager::SetMenuItems(Xaml::Button& button, const React::JSValueObject& menu,
                               const Xaml::ResourceDictionaryPtr& resources) {
    const auto& items = React::AsArray(React::MemberOf(menu["config"], "menuItems"));
    if (items.empty()) {
        // An empty list removes the earlier menu and returns before the styles are read.
        button.Flyout(nullptr);
        return;
    }
    auto flyout = std::make_shared<Xaml::MenuFlyout>();
    // If this or a style lookup throws, the button keeps its previous flyout, because the new one
    // is attached only near the end.
    SetMenuColors(*resources, menu["styles"]);
    auto itemStyle = Resource<Xaml::Style>(*resources, "TessalMenuFlyoutItem");
    flyout->MenuFlyoutPresenterStyle(Resource<Xaml::Style>(*resources, "TessalMenuFlyout"));
    const bool isRtl = React::AsBoolean(menu["isRTL"]);
    // The button holds the flyout and the flyout holds the handlers, so a strong pointer in them
    // would form a cycle and keep all three alive.
    std::weak_ptr<Xaml::Button> attached = button.SharedAs<Xaml::Button>();
    for (const auto& item : items) {
        try {
            auto id = React::AsInt32(React::MemberOf(item, "id"));
            auto text = React::AsString(React::MemberOf(item, "text"));
            bool disabled = item.contains("disabled") && React::AsBoolean(item["disabled"]);
            bool directional =
                item.contains("hasDirectionalMeaning") && React::AsBoolean(item["hasDirectionalMeaning"]);
            auto iconName = React::AsString(React::MemberOf(item, "icon"));
            std::shared_ptr<Xaml::PathIcon> icon;
            // The word "null" stands for no icon; the entry then receives an empty pointer.
            if (iconName != "null") {
                icon = std::make_shared<Xaml::PathIcon>();
                // A manager of its own, which the host never connected: a failure is thrown here.
                Views::ReactPathIconView::ReactPathIconViewManager().SetIcon(*icon, iconName);
                // In a right-to-left menu each icon gets an explicit direction: one with
                // directional meaning, such as a back arrow, is mirrored, and the others are
                // pinned so they do not inherit the mirroring.
                if (isRtl)
                    icon->FlowDirection(directional ? Xaml::FlowDirection::RightToLeft
                                                    : Xaml::FlowDirection::LeftToRight);
            }
            auto entry = std::make_shared<ReactMenuFlyoutItem>();
            entry->Container(flyout);
            entry->Icon(icon);
            entry->IsEnabled(!disabled);
            entry->Style(itemStyle);
            // The id travels on the entry as its tag, and the click handler turns it back into
            // text.
            entry->Tag(id);
            entry->Text(text);
            entry->Click.Add([attached, events = events_](Xaml::UIElement& sender, Xaml::RoutedEventArgs&) {
                auto b = attached.lock();
                if (b && events.ItemClick)
                    events.ItemClick(*b, React::AsString(static_cast<Xaml::FrameworkElement&>(sender).Tag()));
            });
            // Appending comes last, so an entry that failed halfway never appears in the flyout.
            flyout->AppendItem(entry);
        } catch (const std::exception&) {
            // An item that cannot be built is left out; the others are built.
        }
    }
    flyout->Opened.Add([attached, events = events_](Xaml::FlyoutBase&) {
        if (auto b = attached.lock(); b && events.Opened) events.Opened(*b);
    });
    flyout->Closed.Add([attached, events = events_](Xaml::FlyoutBase&) {
        if (auto b = attached.lock(); b && events.Closed) events.Closed(*b);
    });
    button.Flyout(flyout);
    // Bottom is the fallback. The edge-aligned values are used only if the running system's enum
    // has them, so a right-to-left menu without "BottomEdgeAlignedLeft" stays at Bottom.
    flyout->Placement(Xaml::FlyoutPlacementMode::Bottom);
    using ApiInformation = ::Velmo::Platform::WinRT::ApiInformation;
    if (isRtl) {
        if (ApiInformation::IsEnumNamedValuePresent(PlacementEnum, "BottomEdgeAlignedLeft"))
            flyout->Placement(Xaml::FlyoutPlacementMode::BottomEdgeAlignedLeft);
    } else if (ApiInformation::IsEnumNamedValuePresent(PlacementEnum, "BottomEdgeAlignedRight")) {
        flyout->Placement(Xaml::FlyoutPlacementMode::BottomEdgeAlignedRight);
    }
}

}  // namespace QX::ReactNativeTessal::Shared::MenuFlyout
