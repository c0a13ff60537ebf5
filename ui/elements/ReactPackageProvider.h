#pragma once
// The navigation-view component's package provider: it registers the one view manager "ReactNavigationView"
// and no module.
#include <memory>
#include <string>

#include "platform/react/ReactPackage.h"

namespace QX::AppFramework::Elements {

namespace React = ::Velmo::Platform::React;

class ReactPackageProvider final : public React::IReactPackageProvider {
public:
    static constexpr const char* Name = "QX.AppFramework.Elements.ReactPackageProvider";
    void CreatePackage(React::IReactPackageBuilder& builder) override { CreatePackageImplementation(builder); }
    std::string ClassName() const override { return Name; }

    static void CreatePackageImplementation(React::IReactPackageBuilder& builder) { CreateViewManagers(builder); }
    static void CreateViewManagers(React::IReactPackageBuilder& builder);
};

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Elements
