/*
 * Holds one process-wide requested theme, created on first use and filled from the environment
 * when first read or set. Readers and the setter share one mutex, and a set that alters the value
 * raises the changed event.
 */
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/core/Text.h"
#include "platform/winrt/Application.h"

namespace Velmo::Platform::WinRT {

namespace {
struct ThemeState {
    std::mutex mutex;
    std::optional<ApplicationTheme> theme;
    TypedEvent<ApplicationTheme> changed;
};
ThemeState& Theme() {
    static ThemeState* state = new ThemeState();
    return *state;
}
ApplicationTheme FromEnvironment() {
    const char* v = std::getenv("VELMO_APP_THEME");
    // Only "dark", in whatever ASCII case, selects Dark; an unset variable or other text gives
    // Light.
    return v && Text::AsciiLower(v) == "dark" ? ApplicationTheme::Dark : ApplicationTheme::Light;
}
}  // namespace

ApplicationTheme Application::RequestedTheme() {
    auto& s = Theme();
    std::lock_guard lock(s.mutex);
    if (!s.theme) s.theme = FromEnvironment();
    return *s.theme;
}

void Application::RequestedTheme(ApplicationTheme theme) {
    auto& s = Theme();
    {
        std::lock_guard lock(s.mutex);
        // Loading the starting value first gives the comparison a base: with the variable unset, a
        // first call with Light raises nothing.
        if (!s.theme) s.theme = FromEnvironment();
        if (*s.theme == theme) return;
        s.theme = theme;
    }
    // Raised after the lock is released, because a handler that reads RequestedTheme would
    // otherwise block on the same non-recursive mutex.
    s.changed.Raise(theme);
}

TypedEvent<ApplicationTheme>& Application::RequestedThemeChanged() { return Theme().changed; }

void Application::ResetRequestedThemeForTesting() {
    auto& s = Theme();
    std::lock_guard lock(s.mutex);
    s.theme.reset();
}

}  // namespace Velmo::Platform::WinRT
