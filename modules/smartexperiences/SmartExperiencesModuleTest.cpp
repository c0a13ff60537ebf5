/*
 * Keeps one text in a file of the local cache folder and falls back to a built-in document. A read
 * always goes back to the file, so a change made outside the process shows in the next GetPresets;
 * the member text only carries the result from loading to returning. Writing does not touch that
 * member, and a failed write is reported as false instead of an exception.
 */
#include "modules/smartexperiences/SmartExperiencesModuleTest.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <utility>

#include "modules/smartexperiences/DefaultPresets.h"
#include "platform/core/ConfinedFolder.h"
#include "platform/json/Json.h"
#include "platform/winrt/ApplicationData.h"

namespace QX::SmartExperiences {

namespace {

// The component's embedded resources.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> Resources{
    {{DefaultPresetsResourceName, DefaultPresetsResource}}};

// A text as the platform reads it: UTF-8, its byte-order mark dropped.
std::string ReadText(std::string_view bytes) {
    // Only one leading mark is dropped; a file with nothing but the mark gives an empty text.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return ::Velmo::Platform::SanitizeUtf8(bytes);
}

::Velmo::Platform::ConfinedFolder LocalCache() {
    return ::Velmo::Platform::ConfinedFolder(
        ::Velmo::Platform::WinRT::ApplicationData::Current()->LocalCacheFolder().Path());
}

// The one resource whose name ends with "presets.json"; "{}" when there is not exactly one.
std::string DefaultDocument() {
    // Null means no match yet. The pointer refers to an element of the constant array, since the
    // loop binds by reference, so it stays valid after the loop.
    const std::string_view* found = nullptr;
    for (const auto& [name, text] : Resources) {
        if (!name.ends_with("presets.json")) continue;
        if (found) return "{}";
        found = &text;
    }
    return found ? ReadText(*found) : "{}";
}

}  // namespace

bool SmartExperiencesModuleTest::Init() { return true; }

void SmartExperiencesModuleTest::TestSetup() {
    try {
        presets_ = ReadText(LocalCache().ReadFile(fileName_));
    } catch (const std::exception&) {
        // A missing file ends here too. The text "{}" is two characters long, so the check below
        // turns it into the default document.
        presets_ = "{}";
    }
    if (::Velmo::Platform::Utf16Length(presets_) == 2) presets_ = DefaultDocument();
}

std::string SmartExperiencesModuleTest::GetPresets() {
    TestSetup();
    return presets_;
}

bool SmartExperiencesModuleTest::SetPresets(const std::string& presets) {
    try {
        LocalCache().WriteFile(fileName_, presets);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string SmartExperiencesModuleTest::GetState() { throw std::logic_error("getState is not implemented."); }

}  // namespace QX::SmartExperiences
