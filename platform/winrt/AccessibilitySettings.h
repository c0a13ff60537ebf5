#pragma once
// The system's high-contrast setting. On this platform it is process-wide: VELMO_HIGH_CONTRAST names the
// scheme that is on when it is first read (unset or empty: off), and SetHighContrast switches it (the
// simulator's and the tests' control).
#include <optional>
#include <string>

#include "platform/winrt/TypedEvent.h"

namespace Velmo::Platform::WinRT {

class AccessibilitySettings {
public:
    bool HighContrast() const;
    // The scheme's name ("High Contrast White"), empty when high contrast is off.
    std::string HighContrastScheme() const;
    // Raised on the switching thread after each change of the setting.
    TypedEvent<>& HighContrastChanged() const;

    // Turns high contrast on with the scheme, or off (nullopt or an empty name); raises the change when the
    // setting changed.
    static void SetHighContrast(std::optional<std::string> scheme);
    // Forgets the setting: the next read takes VELMO_HIGH_CONTRAST again.
    static void ResetForTesting();
};

}  // namespace Velmo::Platform::WinRT
