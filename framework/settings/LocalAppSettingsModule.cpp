#include "framework/settings/LocalAppSettingsModule.h"

#include "platform/winrt/ApplicationData.h"

namespace QX::AppFramework::AsyncStorage::LocalAppSettings {

namespace WinRT = ::Velmo::Platform::WinRT;

namespace {
// Fetched anew on every call, as the settings may be changed by anyone.
WinRT::ApplicationDataContainerSettings Values() { return WinRT::ApplicationData::Current()->LocalSettings().Values(); }
}  // namespace

void LocalAppSettingsModule::Register(Common::ModuleBuilder<LocalAppSettingsModule>& m) {
    m.Promise("setItem", &LocalAppSettingsModule::SetItem, "LocalAppSettingsModule.SetItem error");
    m.Promise("getItem", &LocalAppSettingsModule::GetItem, "LocalAppSettingsModule.GetItem error");
    m.Promise("removeItem", &LocalAppSettingsModule::RemoveItem, "LocalAppSettingsModule.RemoveItem error");
}

void LocalAppSettingsModule::SetItem(std::string keyName, std::string value, React::ReactPromise<void> promise) {
    Values().Insert(keyName, WinRT::PropertyValue::CreateString(std::move(value)));
    promise.Resolve();
}

void LocalAppSettingsModule::GetItem(std::string keyName, React::ReactPromise<React::JSValue> promise) {
    auto value = Values().TryLookup(keyName);
    if (!value) return promise.Resolve(nullptr);
    promise.Resolve(value->ToString());
}

void LocalAppSettingsModule::RemoveItem(std::string keyName, React::ReactPromise<void> promise) {
    Values().Remove(keyName);
    promise.Resolve();
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<LocalAppSettingsModule>(
        "QX.AppFramework.AsyncStorage.LocalAppSettings.ReactPackageProvider");
}

}  // namespace QX::AppFramework::AsyncStorage::LocalAppSettings
