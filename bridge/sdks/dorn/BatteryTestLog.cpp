/*
 * Appends one timestamped entry per call: text and path are built first, then a mutex shared
 * across the process covers opening, writing, syncing and closing the file.
 */
#include "bridge/sdks/dorn/BatteryTestLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/DateTimeText.h"
#include "platform/winrt/ApplicationData.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

namespace {

std::mutex& LogMutex() {
    static std::mutex* mutex = new std::mutex();  // never destroyed: a test may log during exit
    return *mutex;
}

// Loops because write may take only part of the bytes. An interrupted call is retried, and a
// result of 0 counts as failure so that the loop cannot spin.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::filesystem::path BatteryTestLog::Path() {
    return ::Velmo::Platform::WinRT::ApplicationData::Current()->LocalCacheFolder().Path() / FileName;
}

bool BatteryTestLog::Append(std::string_view message) noexcept {
    try {
        using namespace ::Velmo::Platform;
        std::string entry = Text::DateTimeWithDesignator(DateTimeOffset::FromLocal(Clock::Current().WallNow()));
        entry.append(": ").append(message);
        const std::string path = Path().string();
        std::lock_guard lock(LogMutex());
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        bool written = WriteAll(fd, entry) && ::fsync(fd) == 0;
        // close stands first in the && so that the descriptor is released even when the write or
        // sync failed.
        return ::close(fd) == 0 && written;
    } catch (...) {
        return false;
    }
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
