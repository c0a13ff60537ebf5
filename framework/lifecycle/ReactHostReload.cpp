/*
 * Stores a reload function in an instance's property bag and fetches it back, both under one
 * shared name so that they meet at the same entry.
 */
#include "framework/lifecycle/ReactHostReload.h"

namespace QX::AppFramework::AppLifecycle {

namespace React = ::Velmo::Platform::React;

const React::ReactPropertyName& ReactHostReload::Name() {
    static const React::ReactPropertyName name = React::ReactPropertyBagHelper::GetName(
        React::ReactPropertyBagHelper::GetNamespace("ReactNative.Host"), "ReloadInstance");
    return name;
}

void ReactHostReload::Publish(React::ReactPropertyBag& bag, Function reload) { bag.Set(Name(), std::move(reload)); }

ReactHostReload::Function ReactHostReload::Find(const React::ReactContext& context) {
    if (!context) return {};
    auto value = context.Properties().Get(Name());
    // The pointer form of any_cast gives null for a missing or differently typed value instead of
    // throwing.
    if (auto* f = std::any_cast<Function>(&value)) return *f;
    return {};
}

}  // namespace QX::AppFramework::AppLifecycle
