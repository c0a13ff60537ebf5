/*
 * Implements each operation of the wrapper as a single call to the HotKeyLibrary function of the
 * same name. Arguments go in and results come out unchanged, so validation, defaults and error
 * handling belong to the library or to the caller, not here.
 */
#include "modules/hotkey/HotkeyModuleWrapper.h"

#include "modules/hotkey/HotKeyLibrary.h"

namespace QX::AppFramework::Hotkey {

std::string HotkeyModuleWrapper::GetUserAppIconPath() { return HotKeyLibrary::GetUserAppIconPath(); }
std::string HotkeyModuleWrapper::SetUserAppIconPath(const std::string& folderPath) {
    return HotKeyLibrary::SetUserAppIconPath(folderPath);
}
// An empty optional from the library is handed on as it is, so the caller can still tell "no text"
// from an empty text and decide what each means.
std::optional<std::string> HotkeyModuleWrapper::ReadUserAppInfo() { return HotKeyLibrary::ReadUserAppInfo(); }
bool HotkeyModuleWrapper::SavePKConfig(const std::string& userId, const std::string& config) {
    return HotKeyLibrary::SavePKConfig(userId, config);
}
std::string HotkeyModuleWrapper::GetCachedIconPath() { return HotKeyLibrary::GetCachedIconPath(); }
std::optional<std::string> HotkeyModuleWrapper::ReadPKConfig(const std::string& userId) {
    return HotKeyLibrary::ReadPKConfig(userId);
}
std::string HotkeyModuleWrapper::SaveIcon(const std::string& iconFileName) {
    return HotKeyLibrary::SaveIcon(iconFileName);
}
void HotkeyModuleWrapper::DeleteIcon(const std::string& fileName) { HotKeyLibrary::DeleteIcon(fileName); }
std::string HotkeyModuleWrapper::GetThumbnailImage(const std::string& filePath, std::int32_t size) {
    return HotKeyLibrary::GetThumbnailImage(filePath, size);
}
std::optional<std::string> HotkeyModuleWrapper::ReadPKState() { return HotKeyLibrary::ReadPKState(); }

}  // namespace QX::AppFramework::Hotkey
