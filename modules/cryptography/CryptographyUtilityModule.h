#pragma once
// "CryptographyUtilityModule": has the cryptography-utility service of the application-helper endpoint
// decrypt a text with a configuration it holds; the module passes both texts through.
#include <memory>

#include "framework/common/ModuleBuilder.h"

namespace QX::AF::ES::CryptographyUtility {

namespace React = ::Velmo::Platform::React;

class CryptographyUtilityModule {
public:
    static constexpr std::string_view ModuleName = "CryptographyUtilityModule";
    static void Register(AppFramework::Common::ModuleBuilder<CryptographyUtilityModule>& m);
};

// The package provider of "CryptographyUtilityModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::CryptographyUtility
