#include "modules/hotkey/HotKeyLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "bridge/sdks/hotkey/HotKeyRpcClient.h"
#include "platform/core/AtomicFile.h"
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

std::filesystem::path LocalCache() { return WinRT::ApplicationData::Current()->LocalCacheFolder().Path(); }

[[noreturn]] void Fail(int err, const std::filesystem::path& path) {
    throw std::system_error(err, std::generic_category(), path.string());
}

// A real folder (not a link), made when missing unless `create` is false.
std::filesystem::path Folder(std::string_view name, bool create) {
    auto path = LocalCache() / name;
    if (create && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) Fail(errno, path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) Fail(errno, path);
    if (!S_ISDIR(st.st_mode)) Fail(ENOTDIR, path);
    return path;
}

// A name that stays in its folder.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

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

bool IsRegularFile(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes the extension's thumbnail in the temporary folder; its path.
std::string ProduceThumbnail(const std::filesystem::path& temp, const std::string& extension, std::int32_t size) {
    // The platform draws a file type's picture from a file of that type: an empty work file.
    const auto work = temp / ("dummy." + extension);
    {
        Fd fd(::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.get() < 0) Fail(errno, work);
    }
    auto thumbnail = WinRT::StorageFile(work)
                         .GetThumbnailAsync(WinRT::ThumbnailMode::SingleItem, static_cast<std::uint32_t>(size))
                         .get();
    // The picture is read whole (up to its reported size or the stream's end) into a temporary file, which
    // only then takes its name, so a failure leaves no partial picture to be served later.
    const auto name = temp / (extension + ".png");
    ::Velmo::Platform::AtomicFile out(name);
    for (std::uint64_t remaining = thumbnail->Size(); remaining > 0;) {
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, 1 << 16));
        std::string part = thumbnail->ReadAsync(count).get();
        if (part.empty()) break;
        out.Write(part);
        remaining -= std::min<std::uint64_t>(remaining, part.size());
    }
    // A thumbnail made meanwhile keeps its name; this one takes the next free "<extension> (n).png".
    std::string result;
    for (int n = 1; result.empty(); ++n) {
        auto candidate = n == 1 ? name : temp / fmt::format("{} ({}).png", extension, n);
        if (out.CommitIfAbsent(candidate)) result = candidate.string();
        if (n == 10000) Fail(EEXIST, name);
    }
    ::unlink(work.c_str());
    return result;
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
        Folder(AppListIconsFolder, true);
        return LocalCache().string();
    } catch (const std::exception&) {
        return "";
    }
}

std::string HotKeyLibrary::GetCachedIconPath() {
    try {
        return Folder(CachedIconsFolder, true).string();
    } catch (const std::exception&) {
        return "";
    }
}

std::string HotKeyLibrary::SaveIcon(const std::string& iconFileName) {
    try {
        if (!IsPlainName(iconFileName)) return "";
        const auto icons = Folder(AppListIconsFolder, true);
        const auto cached = Folder(CachedIconsFolder, true);
        const auto source = icons / iconFileName;
        // Never through a link; O_NONBLOCK so that a pipe of that name cannot hold the caller.
        Fd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (in.get() < 0) Fail(errno, source);
        struct stat st {};
        if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) Fail(EINVAL, source);
        const auto target = cached / (WinRT::NewGuidText() + ".png");
        ::Velmo::Platform::AtomicFile out(target);
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(in.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail(errno, source);
            if (n == 0) break;
            out.Write(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
        if (!out.CommitIfAbsent(target)) Fail(EEXIST, target);
        return target.string();
    } catch (const std::exception&) {
        return "";
    }
}

void HotKeyLibrary::DeleteIcon(const std::string& fileName) {
    try {
        if (!IsPlainName(fileName)) return;
        const auto file = Folder(CachedIconsFolder, false) / fileName;
        if (IsRegularFile(file)) ::unlink(file.c_str());
    } catch (const std::exception&) {}
}

std::string HotKeyLibrary::GetThumbnailImage(const std::string& filePath, std::int32_t size) {
    try {
        if (filePath.empty()) return "";
        const std::string extension = ExtensionOf(filePath);
        if (extension.empty()) return "";
        const auto temp = WinRT::ApplicationData::Current()->TemporaryFolder().Path();
        if (const auto cached = temp / (extension + ".png"); IsRegularFile(cached)) return cached.string();
        return ProduceThumbnail(temp, extension, size);
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace QX::AppFramework::Hotkey
