/*
 * Holds the process's one high-contrast scheme, filled from the environment when first needed,
 * compared and replaced under a mutex, and announced through an event after the mutex is released.
 */
#include "platform/winrt/AccessibilitySettings.h"

#include <cstdlib>
#include <mutex>

namespace Velmo::Platform::WinRT {

namespace {
struct ContrastState {
    std::mutex mutex;
    std::optional<std::string> scheme;  // "" = off; nullopt = not read yet
    TypedEvent<> changed;
};
ContrastState& State() {
    static ContrastState* state = new ContrastState();
    return *state;
}
// The caller must hold s.mutex, also for as long as it uses the returned reference.
const std::string& Scheme(ContrastState& s) {
    if (!s.scheme) {
        const char* v = std::getenv("VELMO_HIGH_CONTRAST");
        s.scheme = v ? v : "";
    }
    return *s.scheme;
}
}  // namespace

bool AccessibilitySettings::HighContrast() const { return !HighContrastScheme().empty(); }

std::string AccessibilitySettings::HighContrastScheme() const {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return Scheme(s);
}

TypedEvent<>& AccessibilitySettings::HighContrastChanged() const { return State().changed; }

void AccessibilitySettings::SetHighContrast(std::optional<std::string> scheme) {
    auto& s = State();
    {
        std::lock_guard lock(s.mutex);
        std::string next = scheme.value_or("");
        // Comparing through Scheme loads the environment's value first, so setting the name
        // already given there raises nothing.
        if (Scheme(s) == next) return;
        s.scheme = std::move(next);
    }
    // Raised outside the lock because a handler that reads the scheme would otherwise block on the
    // mutex its own thread holds.
    s.changed.Raise();
}

void AccessibilitySettings::ResetForTesting() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.scheme.reset();
}

}  // namespace Velmo::Platform::WinRT
