#pragma once
// "LocalAppSettingsModule": text values under text keys in the application's local settings, shared with
// the rest of the application. "getItem" answers the text form of whatever kind of value a key holds.
#include <memory>
#include <optional>
#include <string>

#include "framework/common/ModuleBuilder.h"

namespace QX::AppFramework::AsyncStorage::LocalAppSettings {

namespace React = ::Velmo::Platform::React;

class LocalAppSettingsModule {
public:
    static constexpr std::string_view ModuleName = "LocalAppSettingsModule";
    static void Register(Common::ModuleBuilder<LocalAppSettingsModule>& m);

    void SetItem(std::string keyName, std::string value, React::ReactPromise<void> promise);
    void GetItem(std::string keyName, React::ReactPromise<React::JSValue> promise);
    void RemoveItem(std::string keyName, React::ReactPromise<void> promise);
};

// The package provider of "LocalAppSettingsModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::AsyncStorage::LocalAppSettings
