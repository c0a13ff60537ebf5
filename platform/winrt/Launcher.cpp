/*
 * Records each launch request in a process-wide list under a mutex and reports success without
 * starting anything; Requests returns a copy of that list.
 */
#include "platform/winrt/Launcher.h"

#include <mutex>

#include "platform/core/DiagnosticConsole.h"

namespace Velmo::Platform::WinRT {

namespace {
struct Record {
    std::mutex mutex;
    std::vector<std::string> requests;
};
Record& Recorded() {
    static auto* record = new Record();  // never destroyed: a late launch never meets a freed record
    return *record;
}
}  // namespace

std::future<bool> Launcher::LaunchUriAsync(const Uri& uri) {
    {
        auto& r = Recorded();
        std::lock_guard lock(r.mutex);
        // Recorded before the console line is written, and the lock is released in between, so
        // console output never holds up other callers.
        r.requests.push_back(uri.AbsoluteUri());
    }
    DiagnosticConsole::WriteLine("launch " + uri.AbsoluteUri());
    std::promise<bool> done;
    // Set before the future is handed out, so get returns without waiting.
    done.set_value(true);
    return done.get_future();
}

std::vector<std::string> Launcher::Requests() {
    auto& r = Recorded();
    std::lock_guard lock(r.mutex);
    return r.requests;
}

void Launcher::ResetForTesting() {
    auto& r = Recorded();
    std::lock_guard lock(r.mutex);
    r.requests.clear();
}

}  // namespace Velmo::Platform::WinRT
