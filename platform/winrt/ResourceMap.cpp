/*
 * Finds a text by walking a list of language folders, best first, and returning the first entry
 * whose file defines the key. The context supplies the language and keeps it until reset; parsed
 * files sit in a separate process-wide cache that the same reset empties. Fallback works key by
 * key, so a partly translated file still serves the entries it has. After a language or file
 * change, Reset must run before lookups are sure to see it.
 */
#include "platform/winrt/ResourceMap.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <filesystem>
#include <pugixml.hpp>
#include <vector>

#include "platform/core/Text.h"
#include "platform/winrt/Globalization.h"
#include "platform/winrt/Package.h"

namespace Velmo::Platform::WinRT {

namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

// The mutex guards the map. Entries are shared and const, so a lookup can go on using a file's
// entries after a reset has dropped them from the map.
struct FileCache {
    std::mutex mutex;
    std::map<std::filesystem::path, std::shared_ptr<const Entries>> files;
};
FileCache& Files() {
    static FileCache* cache = new FileCache();
    return *cache;
}

bool IsRightToLeft(const std::string& tag) {
    char locale[ULOC_FULLNAME_CAPACITY] = {};
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The size passed leaves the last zero byte of the buffer untouched, so the locale stays
    // terminated. For example, "ar-EG" becomes "ar_EG", which is right-to-left; a tag that fails
    // to convert counts as left-to-right.
    uloc_forLanguageTag(tag.c_str(), locale, sizeof locale - 1, &parsed, &status);
    return U_SUCCESS(status) && uloc_isRightToLeft(locale);
}

std::string CurrentLanguage() {
    std::string language;
    try {
        language = ApplicationLanguages::PrimaryLanguageOverride();
    } catch (const std::exception&) {
        // no application data (no package identity): no override
    }
    if (language.empty()) {
        auto preferred = GlobalizationPreferences::Languages();
        if (!preferred.empty()) language = preferred.front();
    }
    return language.empty() ? "en-US" : language;
}

std::shared_ptr<const Entries> ReadFile(const std::filesystem::path& file) {
    auto& cache = Files();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.files.find(file); it != cache.files.end()) return it->second;
    }
    // Parsing runs without the lock, so two threads may read the same file at once. A missing file
    // leaves this empty and is cached that way, so creating it later has no effect until a reset.
    auto entries = std::make_shared<Entries>();
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
        pugi::xml_document doc;
        auto result = doc.load_file(file.c_str());
        // Thrown before anything is cached, so the next lookup tries the file again.
        if (!result)
            throw std::runtime_error("The resource file " + file.string() + " cannot be read: " + result.description());
        for (auto data : doc.child("root").children("data")) {
            std::string name = data.attribute("name").as_string();
            // A repeated name keeps its last value, an entry without a name is skipped, and one
            // without a value element gets an empty text.
            if (!name.empty()) entries->insert_or_assign(std::move(name), data.child("value").text().as_string());
        }
    }
    std::lock_guard lock(cache.mutex);
    // If another thread stored the file first, emplace keeps that copy and both callers share it.
    return cache.files.emplace(file, std::move(entries)).first->second;
}

// The language folders to try, best first: the folder of the language itself, folders of other regions of
// it, then en-US. Only folders that are there are named, so no language text becomes part of a path.
std::vector<std::string> Candidates(const std::filesystem::path& strings, const std::string& language) {
    std::vector<std::string> exact, regions;
    std::string wanted = Text::AsciiLower(language);
    // "ar-EG" gives "ar"; a tag without a hyphen is kept whole, because substr accepts npos as a
    // length.
    std::string primary = wanted.substr(0, wanted.find('-'));
    std::error_code ec;
    for (std::filesystem::directory_iterator it(strings, ec), end; !ec && it != end; it.increment(ec)) {
        std::string folder = it->path().filename().string();
        std::string lower = Text::AsciiLower(folder);
        if (lower == wanted) {
            exact.push_back(folder);
        } else if (lower.substr(0, lower.find('-')) == primary) {
            regions.push_back(folder);
        }
    }
    // Sorting makes the choice among regions independent of directory order: for "en-GB" with
    // folders en-US and en-AU, en-AU is tried first.
    std::sort(regions.begin(), regions.end());
    exact.insert(exact.end(), regions.begin(), regions.end());
    // Added even when already listed or absent from disk; a repeat is served from the cache and a
    // missing file has no entries.
    exact.push_back("en-US");
    return exact;
}

}  // namespace

ResourceContext& ResourceContext::GetForViewIndependentUse() {
    static ResourceContext* context = new ResourceContext();
    return *context;
}

std::map<std::string, std::string> ResourceContext::QualifierValues() const {
    std::lock_guard lock(mutex_);
    if (values_.empty()) {
        std::string language = CurrentLanguage();
        // Must come before the next assignment, which moves the language text away.
        values_["LayoutDirection"] = IsRightToLeft(language) ? "RTL" : "LTR";
        values_["Language"] = std::move(language);
    }
    return values_;
}

void ResourceContext::Reset() {
    {
        // The two locks are taken one after the other, never together, so Reset imposes no lock
        // order between context and cache.
        std::lock_guard lock(mutex_);
        values_.clear();
    }
    auto& cache = Files();
    std::lock_guard lock(cache.mutex);
    cache.files.clear();
}

ResourceMap::ResourceMap(std::string name) : name_(std::move(name)) {}

std::string ResourceMap::GetString(std::string_view key, const ResourceContext& context) const {
    auto slash = name_.find('/');
    // Both parts must be non-empty: "Comp/Res" passes, while "Res", "/Res" and "Comp/" throw.
    if (slash == std::string::npos || slash == 0 || slash + 1 == name_.size())
        throw ResourceNotFoundError("The resource map " + name_ + " does not exist.");
    std::string entry(key);
    for (auto& c : entry)
        if (c == '/') c = '.';
    auto strings = Package::DefaultFolder() / name_.substr(0, slash) / "Strings";
    std::string file = name_.substr(slash + 1) + ".resw";
    for (const auto& language : Candidates(strings, context.QualifierValues().at("Language"))) {
        // Files are read only as the search reaches them, so a broken fallback file goes unnoticed
        // while a better language has the key.
        auto entries = ReadFile(strings / language / file);
        if (auto it = entries->find(entry); it != entries->end()) return it->second;
    }
    throw ResourceNotFoundError("The resource " + std::string(key) + " was not found in " + name_ + ".");
}

}  // namespace Velmo::Platform::WinRT
