/*
 * Answers two yes-or-no questions from the JavaScript by asking the platform afresh on each call;
 * the module keeps no answer between calls, so they may come in any order.
 */
#include "framework/deviceinfo/DeviceInfoModule.h"

#include "platform/winrt/WindowsIntegrityPolicy.h"
#include "platform/winrt/WindowsPrincipal.h"

namespace QX::AppFramework::DeviceInfo {

namespace WinRT = ::Velmo::Platform::WinRT;

void DeviceInfoModule::Register(Common::ModuleBuilder<DeviceInfoModule>& m) {
    m.Promise("getSMode", &DeviceInfoModule::GetSMode, "DeviceInfoModule.GetSMode");
    m.Promise("isAdministrator", &DeviceInfoModule::IsAdministrator, "DeviceInfoModule.IsAdministrator");
}

void DeviceInfoModule::GetSMode(React::ReactPromise<bool> promise) {
    promise.Resolve(WinRT::WindowsIntegrityPolicy::IsEnabled());
}

void DeviceInfoModule::IsAdministrator(React::ReactPromise<bool> promise) {
    // The role is checked on the identity that is current at this call, so a changed identity
    // shows in the next answer.
    WinRT::WindowsPrincipal principal(WinRT::WindowsIdentity::GetCurrent());
    promise.Resolve(principal.IsInRole(WinRT::WindowsBuiltInRole::Administrator));
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<DeviceInfoModule>("QX.AppFramework.DeviceInfo.ReactPackageProvider");
}

}  // namespace QX::AppFramework::DeviceInfo
