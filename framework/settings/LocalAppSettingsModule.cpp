#include "framework/settings/LocalAppSettingsModule.h"

#include "platform/winrt/ApplicationData.h"

namespace QX::AppFramework::AsyncStorage::LocalAppSettings {

namespace WinRT = ::Velmo::Platform::WinRT;

namespace {
constexpr const char* SetItemError = "LocalAppSettingsModule.SetItem error";
constexpr const char* GetItemError = "LocalAppSettingsModule.GetItem error";
constexpr const char* RemoveItemError = "LocalAppSettingsModule.RemoveItem error";

// Fetched anew on every call, as the settings may be changed by anyone.
WinRT::ApplicationDataContainerSettings Values() { return WinRT::ApplicationData::Current()->LocalSettings().Values(); }

// The work of a call runs on the application's settings queue, in the order the calls came: a settings file
// held locked by another process delays the settings calls only, never the JavaScript thread.
template <class Promise, class Work>
void Queue(const char* prefix, Promise promise, Work work) {
    WinRT::ApplicationData::SettingsQueue().Post([prefix, promise, work = std::move(work)]() mutable {
        try {
            work(promise);
        } catch (...) {
            Common::ReactModuleTools::Reject(prefix, std::current_exception(), promise);
        }
    });
}
}  // namespace

void LocalAppSettingsModule::Register(Common::ModuleBuilder<LocalAppSettingsModule>& m) {
    m.Promise("setItem", &LocalAppSettingsModule::SetItem, SetItemError);
    m.Promise("getItem", &LocalAppSettingsModule::GetItem, GetItemError);
    m.Promise("removeItem", &LocalAppSettingsModule::RemoveItem, RemoveItemError);
}

void LocalAppSettingsModule::SetItem(std::string keyName, std::string value, React::ReactPromise<void> promise) {
    Queue(SetItemError, promise, [keyName = std::move(keyName), value = std::move(value)](auto& p) mutable {
        Values().Insert(keyName, WinRT::PropertyValue::CreateString(std::move(value)));
        p.Resolve();
    });
}

void LocalAppSettingsModule::GetItem(std::string keyName, React::ReactPromise<React::JSValue> promise) {
    Queue(GetItemError, promise, [keyName = std::move(keyName)](auto& p) {
        auto value = Values().TryLookup(keyName);
        if (!value) return p.Resolve(nullptr);
        p.Resolve(value->ToString());
    });
}

void LocalAppSettingsModule::RemoveItem(std::string keyName, React::ReactPromise<void> promise) {
    Queue(RemoveItemError, promise, [keyName = std::move(keyName)](auto& p) {
        Values().Remove(keyName);
        p.Resolve();
    });
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<LocalAppSettingsModule>(
        "QX.AppFramework.AsyncStorage.LocalAppSettings.ReactPackageProvider");
}

}  // namespace QX::AppFramework::AsyncStorage::LocalAppSettings
