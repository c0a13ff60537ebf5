/*
 * Turns a web address into a file below $VELMO_WEB_DIR and hands its text back through an
 * asynchronous operation. Callers get a loader from Current, and GetStringAsync of the default one
 * runs Fetch on the thread pool. Fetch checks the scheme, finds the host's folder, then reads the
 * path inside it, wording each failure as a web error. The installed loader is shared by the
 * process and guarded by a mutex.
 */
#include "platform/winrt/WebContentLoader.h"

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "platform/core/ConfinedFolder.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"
#include "platform/winrt/Environment.h"

namespace Velmo::Platform::WinRT {

namespace {

std::mutex g_mutex;
std::shared_ptr<WebContentLoader> g_installed;

WebContentError Unreachable(const Uri& uri) {
    return WebContentError("The host of " + uri.AbsoluteUri() + " could not be reached.");
}

// The host name of the authority, without user information or port, in lower case.
std::string HostName(const Uri& uri) {
    std::string_view host = uri.Host();
    if (auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    if (auto colon = host.rfind(':'); colon != std::string_view::npos && host.find(']') == std::string_view::npos)
        host = host.substr(0, colon);
    return Text::AsciiLower(host);
}

std::string Fetch(const Uri& uri) {
    if (uri.SchemeName() != "http" && uri.SchemeName() != "https")
        throw WebContentError("Only http and https addresses can be fetched, not " + uri.AbsoluteUri() + ".");
    auto folder = Environment::GetEnvironmentVariable("VELMO_WEB_DIR");
    auto host = HostName(uri);
    // The host becomes a folder name, so "." and ".." would name the web folder itself or its
    // parent. A slash cannot occur, because Uri ends the authority there.
    if (!folder || folder->empty() || host.empty() || host == "." || host == ".." ||
        host.find('\0') != std::string::npos)
        throw Unreachable(uri);
    std::error_code ec;
    // The error_code overload makes a failed lookup count as an unreachable host instead of
    // throwing a filesystem error.
    if (!std::filesystem::is_directory(std::filesystem::path(*folder) / host, ec)) throw Unreachable(uri);
    std::string_view path = uri.Path();
    // "/icons/a.svg?v=2#top" is reduced to "icons/a.svg"; the leading slashes go so that the name
    // is relative.
    path = path.substr(0, path.find_first_of("?#"));
    while (path.starts_with('/')) path.remove_prefix(1);
    try {
        return ConfinedFolder(std::filesystem::path(*folder) / host).ReadFile(path);
    } catch (const FileAccessError& e) {
        // A directory or an unusable name is answered like a missing file.
        if (e.Error() == ENOENT || e.Error() == ENOTDIR || e.Error() == EISDIR || e.Error() == EINVAL)
            throw WebContentError(uri.AbsoluteUri() + " answered 404 (Not Found).");
        throw WebContentError(uri.AbsoluteUri() + " could not be read: " + e.what());
    } catch (const std::invalid_argument&) {
        throw WebContentError(uri.AbsoluteUri() + " answered 400 (Bad Request).");
    }
}

}  // namespace

std::shared_ptr<WebContentLoader> WebContentLoader::Current() {
    static const auto fallback = std::make_shared<FolderWebContentLoader>();
    std::lock_guard lock(g_mutex);
    return g_installed ? g_installed : fallback;
}

void WebContentLoader::SetCurrent(std::shared_ptr<WebContentLoader> loader) {
    std::lock_guard lock(g_mutex);
    g_installed = std::move(loader);
}

std::shared_ptr<AsyncOperation<std::string>> FolderWebContentLoader::GetStringAsync(const Uri& uri) {
    auto op = AsyncOperation<std::string>::Create();
    // The uri is copied because the caller's reference may end before the job runs; op is shared
    // with the caller.
    ThreadPool::Default().Submit([op, uri] {
        try {
            op->SetResult(Fetch(uri));
        } catch (...) {
            op->SetFailed(std::current_exception());
        }
    });
    return op;
}

}  // namespace Velmo::Platform::WinRT
