#pragma once
// The user's language preferences and the application's own display-language override.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmo::Platform::WinRT {

class GlobalizationPreferences {
public:
    // Most preferred first: the entries of LANGUAGE (colon-separated), else the locale of LC_ALL, LC_MESSAGES
    // or LANG, as language tags ("de_DE.UTF-8" is "de-DE"); C, POSIX or nothing set is "en-US".
    static std::vector<std::string> Languages();

    // Test surface: a list to report instead (it may be empty); nullopt returns to the environment.
    static void SetLanguagesForTesting(std::optional<std::vector<std::string>> languages);

    // The user's home region as a two-letter code: VELMO_HOME_REGION when it is set, else the region of the
    // current culture ("de_DE.UTF-8" is "DE"; a culture without one takes its likely region); C, POSIX or
    // nothing set is "US".
    static std::string HomeGeographicRegion();
    // Test surface: a region to report instead; nullopt returns to the environment.
    static void SetHomeGeographicRegionForTesting(std::optional<std::string> region);
};

class ApplicationLanguages {
public:
    // The override of the application's display language; empty when none is set. It is kept in the
    // package's settings, so it holds across starts.
    static std::string PrimaryLanguageOverride();
    // The empty text removes the override; a text that is not a well-formed language tag is refused
    // (std::invalid_argument) and changes nothing.
    static void PrimaryLanguageOverride(std::string_view languageTag);
};

}  // namespace Velmo::Platform::WinRT
