#pragma once
// The machine-side work of the programmable-key module: five operations over the programmable-key service
// (a new client for each: open, one command, close) and five over the icon and thumbnail files of the
// package's cache and temporary folders. Every operation blocks its caller until its work is done and never
// throws: a failure gives its empty result ("" or false).
//
// File names from the JavaScript stay in their folders: a name that is empty, "." or "..", or that holds
// "/", "\" or NUL is refused, and so is a file or folder that is a symbolic link. Thumbnails are written
// whole or not at all, and an existing one is never replaced.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace QX::AppFramework::Hotkey {

class HotKeyLibrary {
public:
    // The folders in the local cache folder: the icons the service writes, and the copies of SaveIcon.
    static constexpr std::string_view AppListIconsFolder = "AppIconsCC";
    static constexpr std::string_view CachedIconsFolder = "CachedIcons";
    // The programmable-key service's endpoint.
    static constexpr std::string_view Endpoint = "HotkeyRpcEndpoint";

    // The local cache folder's path, once "AppIconsCC" exists in it.
    static std::string GetUserAppIconPath();
    // Tells the service to write its icons into <folderPath>/AppIconsCC; that path when it accepted, else "".
    static std::string SetUserAppIconPath(const std::string& folderPath);
    // The service's texts as they come; nullopt when it sent none.
    static std::optional<std::string> ReadUserAppInfo();
    static std::optional<std::string> ReadPKConfig(const std::string& userId);
    static std::optional<std::string> ReadPKState();
    // Whether the service's reply to the save reads as true.
    static bool SavePKConfig(const std::string& userId, const std::string& config);
    // The cached-icon folder's path, made when missing.
    static std::string GetCachedIconPath();
    // Copies the icon of that name in "AppIconsCC" into "CachedIcons" as "<new guid>.png"; the copy's path.
    static std::string SaveIcon(const std::string& iconFileName);
    // Deletes the copy of that name in "CachedIcons"; nothing when there is none.
    static void DeleteIcon(const std::string& fileName);
    // The path of "<extension>.png" in the temporary folder, the thumbnail of the path's extension (made on
    // first need, then kept); "" for a path without an extension.
    static std::string GetThumbnailImage(const std::string& filePath, std::int32_t size);

    // A save reply as a boolean: "true" in any case, blanks around it allowed; anything else is false.
    static bool IsTrueReply(const std::optional<std::string>& reply);
};

}  // namespace QX::AppFramework::Hotkey
