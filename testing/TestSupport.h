#pragma once
// Small fixtures shared by the tests: a manual process clock, temporary folders, environment overrides.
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

}  // namespace Velmo::Testing
