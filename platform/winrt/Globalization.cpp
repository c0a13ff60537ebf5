/*
 * Works out the user's languages and home region from the environment, and keeps the application's
 * language override in a file. Languages and HomeGeographicRegion return a test value when one is
 * set and otherwise read the environment anew on each call, with ICU supplying a region the
 * culture lacks. The override is not cached: each read opens the file, and each write checks the
 * tag before touching it. Test values and the override file have separate mutexes.
 */
#include "platform/winrt/Globalization.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/core/ConfinedFolder.h"
#include "platform/core/Text.h"
#include "platform/winrt/ApplicationData.h"

namespace Velmo::Platform::WinRT {

namespace {

std::mutex mutex;
std::optional<std::vector<std::string>> testLanguages;
std::optional<std::string> testRegion;

std::string_view Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
}

// ICU does not fail on a bad subtag but stops there and reports the length it accepted. Only a tag
// parsed to its end passes: "en-US\n" stops after "en", 2 of 6 characters. An embedded null
// character is refused the same way, as it ends the C string early.
bool IsLanguageTag(std::string_view tag) {
    if (tag.empty() || tag.size() > 200) return false;
    std::string text(tag);
    char locale[ULOC_FULLNAME_CAPACITY];
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(text.c_str(), locale, sizeof locale, &parsed, &status);
    // ICU counts the missing terminator as a warning, which U_SUCCESS accepts, so it is tested
    // separately.
    return U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING &&
           parsed == static_cast<int32_t>(text.size());
}

std::mutex overrideMutex;

// The override lives beside the settings file of the package's application data.
std::filesystem::path OverrideFile() { return ApplicationData::Current()->Root() / "PrimaryLanguageOverride"; }

// Replaces the file's content in one step (a temporary file in the same folder, flushed, then renamed).
void WriteAtomically(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    ConfinedFolder(file.parent_path()).WriteFile(file.filename().string(), content);
}

}  // namespace

std::string ApplicationLanguages::PrimaryLanguageOverride() {
    auto file = OverrideFile();
    std::lock_guard lock(overrideMutex);
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened, as before any override was set, reads as no override.
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ApplicationLanguages::PrimaryLanguageOverride(std::string_view languageTag) {
    // Checked before the file is located, so a malformed tag gives invalid_argument even without a
    // package.
    if (!languageTag.empty() && !IsLanguageTag(languageTag))
        throw std::invalid_argument("The text is not a well-formed language tag.");
    auto file = OverrideFile();
    std::lock_guard lock(overrideMutex);
    if (languageTag.empty()) {
        std::error_code ec;
        // Removing a file that does not exist sets no error, so clearing an absent override
        // succeeds.
        std::filesystem::remove(file, ec);
        if (ec) throw std::system_error(ec, "The language override cannot be removed");
        return;
    }
    WriteAtomically(file, std::string(languageTag));
}

std::vector<std::string> GlobalizationPreferences::Languages() {
    {
        std::lock_guard lock(mutex);
        if (testLanguages) return *testLanguages;
    }
    std::vector<std::string> out;
    // Duplicates are compared after conversion: "de_DE.UTF-8:fr_CA:de_DE" gives "de-DE", "fr-CA",
    // and the first position counts.
    auto add = [&](std::string_view posix) {
        std::string tag = Text::CultureFromPosixLocale(posix);
        if (std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(std::move(tag));
    };
    std::string_view list = Env("LANGUAGE");
    while (!list.empty()) {
        auto colon = list.find(':');
        // Without a further colon the count is npos, which takes the rest of the list. Empty
        // entries, as in "de::en", are skipped.
        std::string_view entry = list.substr(0, colon);
        if (!entry.empty()) add(entry);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    if (out.empty()) add(Text::CurrentCultureName());
    return out;
}

std::string GlobalizationPreferences::HomeGeographicRegion() {
    {
        std::lock_guard lock(mutex);
        if (testRegion) return *testRegion;
    }
    // An empty setting counts as unset; any other text is returned as it stands, without a check.
    if (std::string_view region = Env("VELMO_HOME_REGION"); !region.empty()) return std::string(region);
    std::string culture = Text::CurrentCultureName();
    char locale[ULOC_FULLNAME_CAPACITY];
    char likely[ULOC_FULLNAME_CAPACITY];
    char country[ULOC_COUNTRY_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls do nothing once status holds a failure, so one check after the third covers all of
    // them. For "ja" the likely subtags give "ja_Jpan_JP" and so "JP"; a failure or an empty
    // country gives "US".
    uloc_forLanguageTag(culture.c_str(), locale, sizeof locale, nullptr, &status);
    uloc_addLikelySubtags(locale, likely, sizeof likely, &status);
    int32_t length = uloc_getCountry(likely, country, sizeof country, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0) return "US";
    return std::string(country, static_cast<std::size_t>(length));
}

void GlobalizationPreferences::SetHomeGeographicRegionForTesting(std::optional<std::string> region) {
    std::lock_guard lock(mutex);
    testRegion = std::move(region);
}

void GlobalizationPreferences::SetLanguagesForTesting(std::optional<std::vector<std::string>> languages) {
    std::lock_guard lock(mutex);
    testLanguages = std::move(languages);
}

}  // namespace Velmo::Platform::WinRT
