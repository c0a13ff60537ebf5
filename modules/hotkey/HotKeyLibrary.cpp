#include "modules/hotkey/HotKeyLibrary.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>

#include "bridge/sdks/hotkey/HotKeyRpcClient.h"
#include "platform/core/ConfinedFolder.h"
#include "platform/core/Text.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/BackgroundTaskInstance.h"
#include "platform/winrt/StorageFile.h"

namespace QX::AppFramework::Hotkey {

namespace WinRT = ::Velmo::Platform::WinRT;
using Qx::HotKey::RpcClient::RpcClient;
using Qx::HotKey::RpcClient::RpcClientResult;

namespace {

// One service command on a client of its own: open (its status does not matter: the command's answer
// decides), the command on the pool, close. A failure leaves the close to the client's destructor.
template <class Command>
RpcClientResult RunOnce(Command&& command) {
    auto client = RpcClient::GetClientForEndpoint(HotKeyLibrary::Endpoint);
    client->OpenConnection();
    RpcClientResult result = command(*client).get();
    client->CloseConnection();
    return result;
}

std::optional<std::string> ReadText(auto&& command) {
    try {
        return RunOnce(command).Message;
    } catch (const std::exception&) {
        return std::string();
    }
}

// The local cache folder, where names cannot lead out and no link is followed.
::Velmo::Platform::ConfinedFolder LocalCache() {
    return ::Velmo::Platform::ConfinedFolder(WinRT::ApplicationData::Current()->LocalCacheFolder().Path());
}

// A name that stays in its folder.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string In(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

// The extension of the path's last component ("\" and "/" both separate); "" when it has none.
std::string ExtensionOf(std::string_view path) {
    const auto slash = path.find_last_of("\\/");
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = last.rfind('.');
    if (dot == std::string_view::npos) return "";
    std::string extension(last.substr(dot + 1));
    if (extension.find('\0') != std::string::npos) return "";
    return extension;
}

// Makes the extension's thumbnail in the temporary folder; its path.
std::string ProduceThumbnail(const std::filesystem::path& temp, const std::string& extension, std::int32_t size) {
    const ::Velmo::Platform::ConfinedFolder folder(temp);
    // The platform draws a file type's picture from a file of that type: an empty work file.
    const std::string work = "dummy." + extension;
    folder.WriteFile(work, "");
    auto thumbnail = WinRT::StorageFile(temp / work)
                         .GetThumbnailAsync(WinRT::ThumbnailMode::SingleItem, static_cast<std::uint32_t>(size))
                         .get();
    // The picture is read whole (up to its reported size or the stream's end) before its file is made, so a
    // failure leaves no partial picture to be served later.
    std::string picture;
    for (std::uint64_t remaining = thumbnail->Size(); remaining > 0;) {
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, 1 << 16));
        std::string part = thumbnail->ReadAsync(count).get();
        if (part.empty()) break;
        remaining -= std::min<std::uint64_t>(remaining, part.size());
        picture += part;
    }
    // A thumbnail made meanwhile keeps its name; this one takes the next free "<extension> (n).png".
    std::string name = extension + ".png";
    for (int n = 2; !folder.CreateFile(name, picture); ++n) {
        if (n > 10000) throw std::runtime_error("No free name for the thumbnail.");
        name = fmt::format("{} ({}).png", extension, n);
    }
    folder.DeleteFile(work);
    return (temp / name).string();
}

}  // namespace

bool HotKeyLibrary::IsTrueReply(const std::optional<std::string>& reply) {
    if (!reply) return false;
    constexpr std::string_view blanks = " \t\r\n\v\f";
    std::string_view text = *reply;
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return false;
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    return ::Velmo::Platform::Text::AsciiLower(text) == "true";
}

std::optional<std::string> HotKeyLibrary::ReadPKConfig(const std::string& userId) {
    return ReadText([&](RpcClient& c) { return c.RpcReadPKConfigAsync(userId); });
}

std::optional<std::string> HotKeyLibrary::ReadPKState() {
    return ReadText([](RpcClient& c) { return c.RpcReadPKStateAsync(); });
}

std::optional<std::string> HotKeyLibrary::ReadUserAppInfo() {
    return ReadText([](RpcClient& c) { return c.RpcReadUserAppInfoAsync(); });
}

bool HotKeyLibrary::SavePKConfig(const std::string& userId, const std::string& config) {
    try {
        return IsTrueReply(RunOnce([&](RpcClient& c) { return c.RpcSavePKConfigAsync(userId, config); }).Message);
    } catch (const std::exception&) {
        return false;
    }
}

std::string HotKeyLibrary::SetUserAppIconPath(const std::string& folderPath) {
    try {
        // Our folders are Linux paths: the subfolder joins with "/".
        std::string path = folderPath + "/" + std::string(AppListIconsFolder);
        auto result = RunOnce([&](RpcClient& c) { return c.RpcSetUserAppIconPathAsync(path); });
        return result.Status == 0 ? path : std::string();
    } catch (const std::exception&) {
        return "";
    }
}

std::string HotKeyLibrary::GetUserAppIconPath() {
    try {
        auto cache = LocalCache();
        cache.CreateFolder(AppListIconsFolder);
        return cache.Root().string();
    } catch (const std::exception&) {
        return "";
    }
}

std::string HotKeyLibrary::GetCachedIconPath() {
    try {
        auto cache = LocalCache();
        cache.CreateFolder(CachedIconsFolder);
        return (cache.Root() / CachedIconsFolder).string();
    } catch (const std::exception&) {
        return "";
    }
}

std::string HotKeyLibrary::SaveIcon(const std::string& iconFileName) {
    try {
        if (!IsPlainName(iconFileName)) return "";
        auto cache = LocalCache();
        cache.CreateFolder(AppListIconsFolder);
        cache.CreateFolder(CachedIconsFolder);
        // Only a regular file, never through a link.
        const std::string bytes = cache.ReadFile(In(AppListIconsFolder, iconFileName));
        const std::string copy = WinRT::NewGuidText() + ".png";
        if (!cache.CreateFile(In(CachedIconsFolder, copy), bytes)) return "";
        return (cache.Root() / CachedIconsFolder / copy).string();
    } catch (const std::exception&) {
        return "";
    }
}

void HotKeyLibrary::DeleteIcon(const std::string& fileName) {
    try {
        // The folder is not made; a link or a special file is left alone.
        if (IsPlainName(fileName)) LocalCache().DeleteFile(In(CachedIconsFolder, fileName));
    } catch (const std::exception&) {}
}

std::string HotKeyLibrary::GetThumbnailImage(const std::string& filePath, std::int32_t size) {
    try {
        if (filePath.empty()) return "";
        const std::string extension = ExtensionOf(filePath);
        if (extension.empty()) return "";
        const auto temp = WinRT::ApplicationData::Current()->TemporaryFolder().Path();
        if (::Velmo::Platform::ConfinedFolder(temp).IsFile(extension + ".png"))
            return (temp / (extension + ".png")).string();
        return ProduceThumbnail(temp, extension, size);
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace QX::AppFramework::Hotkey
