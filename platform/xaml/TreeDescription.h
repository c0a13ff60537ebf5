#pragma once
// What an element tree looks like, as JSON: for each element its type, ref, name, the values set on it
// (local values, and visual-state values over them), its own resource keys, its visual state, its
// template, content or children, flyout and icon. Brushes read "#AARRGGBB", enumerations by name.
// Also the search for an element (or flyout) of a subtree by ref or by name.
#include <functional>
#include <memory>
#include <string_view>

#include "platform/json/Json.h"
#include "platform/xaml/UIElement.h"

namespace Velmo::Platform::Xaml {

struct TreeOptions {
    // Adds to an element's description (the host names its views' automation).
    std::function<void(UIElement& element, Json& node)> Decorate;
};

Json DescribeElement(UIElement& element, const TreeOptions& options = {});

// The element, flyout or menu item of the subtree with that ref (through templates, contents, children,
// icons and flyouts, open or not), or null.
ObjectPtr FindByRef(UIElement& root, std::uint64_t ref);
// The element of the subtree with that name, the same way, or null.
std::shared_ptr<UIElement> FindByName(UIElement& root, std::string_view name);

}  // namespace Velmo::Platform::Xaml
