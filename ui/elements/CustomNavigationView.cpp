/*
 * Makes the view known to markup and gives it its default look. The constructor runs RegisterType
 * before it names the style key, so the type and, if the asset contains it, the style are in place
 * by then.
 */
#include "ui/elements/CustomNavigationView.h"

#include <mutex>

#include "platform/xaml/Markup.h"

namespace QX::AppFramework::Elements {

CustomNavigationView::CustomNavigationView() {
    RegisterType();
    DefaultStyleKey(FullTypeName);
}

void CustomNavigationView::RegisterType() {
    static std::once_flag type;
    std::call_once(type, [] {
        Xaml::XamlTypeRegistry::Register(Xaml::XamlTypeInfo{
            FullTypeName, std::string(Xaml::NavigationView::StaticTypeName),
            [] { return std::static_pointer_cast<Xaml::Object>(std::make_shared<CustomNavigationView>()); }});
    });
    static std::mutex mutex;
    static bool styled = false;
    // Held during the load as well, so views created at the same time on several threads do not
    // insert the styles twice.
    std::lock_guard lock(mutex);
    if (styled) return;
    auto generic = Xaml::XamlReader::LoadDictionary(DefaultStyleUri);
    for (const auto& [key, value] : generic->Entries())
        if (auto style = std::dynamic_pointer_cast<Xaml::Style>(value); style && style->TargetType == FullTypeName)
            Xaml::PlatformResources().Insert(FullTypeName, style);
    styled = true;
}

}  // namespace QX::AppFramework::Elements
