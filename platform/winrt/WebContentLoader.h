#pragma once
// How the app fetches a text from a web address: an HTTP GET whose body is read as text. Nothing here goes
// to the network. The default loader serves the files of the folder $VELMO_WEB_DIR, one folder per host:
// "https://example.com/a/b.svg" is the file example.com/a/b.svg there (the query and fragment are not
// part of the name); any other address fails as an unreachable host. Tests install a loader of their own.
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/winrt/AsyncOperation.h"
#include "platform/winrt/Uri.h"

namespace Velmo::Platform::WinRT {

// A fetch that failed: the host could not be reached, or it answered with an error status.
class WebContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WebContentLoader {
public:
    virtual ~WebContentLoader() = default;
    // Starts the fetch; the operation completes with the body, or fails with a WebContentError, on any
    // thread. The caller's thread is never blocked.
    virtual std::shared_ptr<AsyncOperation<std::string>> GetStringAsync(const Uri& uri) = 0;

    // The process's loader: the one installed, else the default.
    static std::shared_ptr<WebContentLoader> Current();
    // Installs a loader (null restores the default).
    static void SetCurrent(std::shared_ptr<WebContentLoader> loader);
};

// The default loader (the files of $VELMO_WEB_DIR, read on the thread pool).
class FolderWebContentLoader final : public WebContentLoader {
public:
    std::shared_ptr<AsyncOperation<std::string>> GetStringAsync(const Uri& uri) override;
};

}  // namespace Velmo::Platform::WinRT
