#pragma once
// "DeviceInfoModule": whether the system runs in S mode and whether the process runs as an administrator.
#include <memory>

#include "framework/common/ModuleBuilder.h"

namespace QX::AppFramework::DeviceInfo {

namespace React = ::Velmo::Platform::React;

class DeviceInfoModule {
public:
    static constexpr std::string_view ModuleName = "DeviceInfoModule";
    static void Register(Common::ModuleBuilder<DeviceInfoModule>& m);

    void GetSMode(React::ReactPromise<bool> promise);
    void IsAdministrator(React::ReactPromise<bool> promise);
};

// The package provider of "DeviceInfoModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::DeviceInfo
