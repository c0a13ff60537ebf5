#pragma once
// Small fixtures shared by the tests: a manual process clock, temporary folders, environment overrides.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Clock.h"

namespace Velmo::Testing {

// Makes a ManualClock the process clock for the scope's life.
class ManualClockScope {
public:
    ManualClockScope() { Platform::Clock::SetCurrent(&clock_); }
    ~ManualClockScope() { Platform::Clock::SetCurrent(nullptr); }
    Platform::ManualClock& operator*() { return clock_; }
    Platform::ManualClock* operator->() { return &clock_; }

private:
    Platform::ManualClock clock_;
};

// A fresh folder under the system's temporary folder, removed with the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Sets (or with nullopt unsets) an environment variable for the scope's life.
class EnvVar {
public:
    EnvVar(std::string name, std::optional<std::string> value);
    ~EnvVar();

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A file-size limit for the process, standing in for a full disk: a write beyond it stops part way and then
// fails (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int);
};

}  // namespace Velmo::Testing
