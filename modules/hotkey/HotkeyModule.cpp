/*
 * Exposes the programmable-key, icon and thumbnail operations to JavaScript as promise methods
 * that forward to one shared proxy. Register binds the script names and the initializer, which
 * must run before a default-constructed module can reach its proxy. Several methods settle at once
 * when a required text is absent or empty, without touching the proxy. The others turn absent text
 * into an empty string and pass it on.
 */
#include "modules/hotkey/HotkeyModule.h"

#include <stdexcept>

namespace QX::AppFramework::Hotkey {

using Common::ModuleBuilder;
using Common::ReactModuleTools;

namespace {

bool IsEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

// A read that brought no text at all: the service could not be reached.
void RejectUnavailable(const React::ReactPromiseBase& promise) {
    ReactModuleTools::Reject("Hotkey Service is not available", std::runtime_error("hotkey service is not available"),
                             promise);
}

}  // namespace

void HotkeyModule::Register(ModuleBuilder<HotkeyModule>& m) {
    m.Promise("getUserAppIconPath", &HotkeyModule::GetUserAppIconPath, "HotkeyModule.GetUserAppIconPath error");
    m.Promise("setUserAppIconPath", &HotkeyModule::SetUserAppIconPath, "HotkeyModule.SetUserAppIconPath error");
    m.Promise("readUserAppInfo", &HotkeyModule::ReadUserAppInfo, "HotkeyModule.ReadUserAppInfo error");
    m.Promise("savePKConfig", &HotkeyModule::SavePKConfig, "HotkeyModule.SavePKConfig error");
    m.Promise("readPKConfig", &HotkeyModule::ReadPKConfig, "HotkeyModule.ReadPKConfig error");
    m.Promise("getCachedIconPath", &HotkeyModule::GetCachedIconPath, "HotkeyModule.GetCachedIconPath error");
    m.Promise("saveIcon", &HotkeyModule::SaveIcon, "HotkeyModule.SaveIcon error");
    m.Promise("deleteIcon", &HotkeyModule::DeleteIcon, "HotkeyModule.DeleteIcon error");
    m.Promise("getThumbnailImage", &HotkeyModule::GetThumbnailImage, "HotkeyModule.GetThumbnailImage error");
    m.Promise("readPKState", &HotkeyModule::ReadPKState, "HotkeyModule.ReadPKState error");
    m.Initializer(&HotkeyModule::Initializer);
}

// Replaces whatever proxy is held, including one given to the constructor, so a module built
// around its own proxy keeps it only while this is not run.
void HotkeyModule::Initializer(const React::ReactContext&) {
    _hotkeyModuleProxy = std::make_shared<HotkeyModuleWrapper>();
}

// Throws while no proxy is set. Methods that check their arguments first can still settle before
// that: SaveIcon with an empty name resolves "" even on an uninitialized module.
IHotkeyModuleHelper& HotkeyModule::Proxy() const {
    if (!_hotkeyModuleProxy) throw std::logic_error("The module has not been initialized.");
    return *_hotkeyModuleProxy;
}

void HotkeyModule::GetUserAppIconPath(React::ReactPromise<std::string> promise) {
    promise.Resolve(Proxy().GetUserAppIconPath());
}

void HotkeyModule::SetUserAppIconPath(Text folderPath, React::ReactPromise<std::string> promise) {
    promise.Resolve(Proxy().SetUserAppIconPath(folderPath.value_or(std::string())));
}

void HotkeyModule::ReadUserAppInfo(React::ReactPromise<std::string> promise) {
    // Absent text resolves as "" here, whereas ReadPKConfig and ReadPKState reject for it.
    promise.Resolve(Proxy().ReadUserAppInfo().value_or(std::string()));
}

void HotkeyModule::SavePKConfig(Text userId, Text config, React::ReactPromise<bool> promise) {
    if (IsEmpty(userId) || IsEmpty(config)) return promise.Resolve(false);
    promise.Resolve(Proxy().SavePKConfig(*userId, *config));
}

void HotkeyModule::ReadPKConfig(Text userId, React::ReactPromise<std::string> promise) {
    if (IsEmpty(userId)) return promise.Resolve("");
    auto config = Proxy().ReadPKConfig(*userId);
    // Only nullopt rejects; an empty string is a valid result and resolves as it is. The check
    // must also come before the dereference below.
    if (!config) return RejectUnavailable(promise);
    promise.Resolve(*config);
}

void HotkeyModule::GetCachedIconPath(React::ReactPromise<std::string> promise) {
    promise.Resolve(Proxy().GetCachedIconPath());
}

void HotkeyModule::SaveIcon(Text iconFileName, React::ReactPromise<std::string> promise) {
    if (IsEmpty(iconFileName)) return promise.Resolve("");
    promise.Resolve(Proxy().SaveIcon(*iconFileName));
}

void HotkeyModule::DeleteIcon(Text fileName, React::ReactPromise<bool> promise) {
    if (IsEmpty(fileName)) return promise.Resolve(false);
    // The proxy's result is not examined, so true means that a name was given and the call
    // returned, not that a file was deleted.
    Proxy().DeleteIcon(*fileName);
    promise.Resolve(true);
}

void HotkeyModule::GetThumbnailImage(Text filePath, std::int32_t size, React::ReactPromise<std::string> promise) {
    // An absent path becomes "", for which HotKeyLibrary gives "" as the thumbnail path.
    promise.Resolve(Proxy().GetThumbnailImage(filePath.value_or(std::string()), size));
}

void HotkeyModule::ReadPKState(React::ReactPromise<std::string> promise) {
    auto state = Proxy().ReadPKState();
    if (!state) return RejectUnavailable(promise);
    promise.Resolve(*state);
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<HotkeyModule>("QX.AppFramework.Hotkey.ReactPackageProvider");
}

}  // namespace QX::AppFramework::Hotkey
