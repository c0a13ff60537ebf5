/*
 * Registers ReactNavigationView as the manager of CustomNavigationView under the name JavaScript
 * asks for, and makes a new provider on each call to the factory.
 */
#include "ui/elements/ReactPackageProvider.h"

#include "platform/react/ViewManager.h"
#include "ui/elements/ReactNavigationView.h"

namespace QX::AppFramework::Elements {

void ReactPackageProvider::CreateViewManagers(React::IReactPackageBuilder& builder) {
    React::AddViewManager<ReactNavigationView, CustomNavigationView>(builder, "ReactNavigationView");
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return std::make_shared<ReactPackageProvider>();
}

}  // namespace QX::AppFramework::Elements
