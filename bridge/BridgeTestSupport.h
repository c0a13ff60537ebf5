#pragma once
// Fixtures of the bridge's tests (header only, included by *_test.cpp): a package identity for the whole
// test binary, a trace session on the bridge's providers, and an event source that records what it gets.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "bridge/CurrentPackage.h"
#include "bridge/HsaEventSource.h"
#include "platform/etw/EventProvider.h"

namespace Qx::Bridge::Testing {

inline constexpr const char* TestPackageFamilyName = "Velmo.Tests_8wekyb3d8bbwe";

// Gives the test binary a package identity (registered once per binary by the including test file).
class PackageIdentityEnvironment : public ::testing::Environment {
public:
    void SetUp() override { scope_ = std::make_unique<ScopedPackageFamilyName>(TestPackageFamilyName); }
    void TearDown() override { scope_.reset(); }

private:
    std::unique_ptr<ScopedPackageFamilyName> scope_;
};

struct LogLine {
    std::string level;  // "Info", "Warn", "Error"
    std::string message;
    friend bool operator==(const LogLine&, const LogLine&) = default;
};

inline void PrintTo(const LogLine& l, std::ostream* os) { *os << l.level << ": " << l.message; }

// An IHsaEventSource that keeps every line.
class RecordingEventSource : public Logging::IHsaEventSource {
public:
    std::string ClientId() override { return TestPackageFamilyName; }
    void Info(std::string_view m) override { Add("Info", m); }
    void Warn(std::string_view m) override { Add("Warn", m); }
    void Error(std::string_view m) override { Add("Error", m); }

    std::vector<LogLine> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    void Add(const char* level, std::string_view m) {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, std::string(m)});
    }
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

// The lines a bridge provider wrote into a session, as LogLines.
inline std::vector<LogLine> LinesOf(const ::Velmo::Platform::Etw::TraceSession& session, std::string_view provider) {
    std::vector<LogLine> out;
    for (const auto& e : session.EventsOf(provider)) out.push_back({e.name, e.payload["message"].get<std::string>()});
    return out;
}

}  // namespace Qx::Bridge::Testing
