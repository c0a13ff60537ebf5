#pragma once
// The drop-down menu builder of the button and the icon button: turns a "menu" description (items,
// colours, reading direction) into a menu flyout of styled items with path icons, and attaches it.
#include <functional>
#include <memory>
#include <string>

#include "platform/react/JSValueReader.h"
#include "platform/xaml/Controls.h"

namespace QX::ReactNativeTessal::Shared::MenuFlyout {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

class ReactMenuFlyoutItem final : public Xaml::MenuFlyoutItem {
public:
    std::shared_ptr<Xaml::MenuFlyout> Container() const { return container_.lock(); }
    void Container(const std::shared_ptr<Xaml::MenuFlyout>& flyout) { container_ = flyout; }
    std::int32_t Index = 0;

private:
    std::weak_ptr<Xaml::MenuFlyout> container_;
};

// What the menu reports about the button it is attached to (each may be empty).
struct MenuEvents {
    std::function<void(Xaml::Button& button, const std::string& itemId)> ItemClick;
    std::function<void(Xaml::Button& button)> Opened;
    std::function<void(Xaml::Button& button)> Closed;
};

class MenuManager {
public:
    static constexpr const char* PlacementEnum = "Windows.UI.Xaml.Controls.Primitives.FlyoutPlacementMode";

    explicit MenuManager(MenuEvents events = {}) : events_(std::move(events)) {}

    void SetMenuItems(Xaml::Button& button, const React::JSValueObject& menu,
                      const Xaml::ResourceDictionaryPtr& resources);
    void SetMenuColors(const Xaml::ResourceDictionary& resources, const React::JSValue& styles);
    void SetResourceColor(const Xaml::ResourceDictionary& resources, const std::string& key, const std::string& text);

private:
    MenuEvents events_;
};

}  // namespace QX::ReactNativeTessal::Shared::MenuFlyout
