/*
 * Static helpers that look up texts, parse colours and set the language of the consent UI. Text
 * lookup and the language override catch standard exceptions and log them through the shared
 * logger, so their callers see an empty text or an unfinished override; the colour parser lets its
 * exceptions out. The override and the layout direction work on the view-independent resource
 * context.
 */
#include "analytics/consent-ui/Util.h"

#include <stdexcept>

#include "analytics/consent-ui/Logger.h"
#include "platform/core/ConfinedFolder.h"
#include "platform/core/Text.h"
#include "platform/json/Json.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/Globalization.h"
#include "platform/winrt/ResourceMap.h"

namespace QXPrivacyConsentUI::Common {

namespace {

namespace WinRT = ::Velmo::Platform::WinRT;
namespace Text = ::Velmo::Platform::Text;
using ::Velmo::Platform::Json;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("The colour text holds a character that is not a hexadecimal digit.");
}

// The first digit is the high half: "96" gives 9 * 16 + 6 = 150. The caller must ensure that `at +
// 1` is inside the text.
std::uint8_t HexByte(const std::string& digits, std::size_t at) {
    return static_cast<std::uint8_t>(HexDigit(digits[at]) * 16 + HexDigit(digits[at + 1]));
}

void LogError(std::string_view prefix, const std::exception& e) {
    QXConsentManager::Logger::Instance().LogError(std::string(prefix) + Text::FullTextForm(e));
}

}  // namespace

std::string Util::GetResource(std::string_view key) {
    try {
        return WinRT::ResourceMap(std::string(ResourceMapName)).GetString(key);
    } catch (const std::exception& e) {
        LogError("Error in GetResource() - ", e);
        return "";
    }
}

::Velmo::Platform::Xaml::Color Util::ConvertColorFromHexString(std::string_view hex) {
    std::string digits;
    for (char c : hex)
        if (c != '#') digits += c;
    // This check keeps the reads at 0, 2 and 4 in range. "#0096D6" leaves "0096D6" and gives red
    // 0, green 150, blue 214; characters after the sixth are not looked at.
    if (digits.size() < 6) throw std::invalid_argument("The colour text has fewer than six hexadecimal digits.");
    return ::Velmo::Platform::Xaml::Color::FromArgb(255, HexByte(digits, 0), HexByte(digits, 2), HexByte(digits, 4));
}

bool Util::IsAppLanguageRightToLeft() {
    auto values = WinRT::ResourceContext::GetForViewIndependentUse().QualifierValues();
    auto it = values.find("LayoutDirection");
    // An absent qualifier counts as left to right.
    return it != values.end() && it->second == "RTL";
}

void Util::CheckForLocaleOverride() {
    try {
        ::Velmo::Platform::ConfinedFolder local(WinRT::ApplicationData::Current()->LocalFolder().Path());
        auto preferred = [] {
            auto languages = WinRT::GlobalizationPreferences::Languages();
            // Calling front() on an empty list is undefined, so the throw goes to the handler
            // below and neither the override nor the reset runs.
            if (languages.empty()) throw std::out_of_range(Text::IndexOutOfRangeText());
            return languages.front();
        };
        std::string language;
        if (local.IsFile("properties.json")) {
            std::string text = local.ReadFile("properties.json");
            // Set before parsing, so it stands when the text is not a JSON object or has no
            // "FORCE_LANGUAGE". An empty language list therefore ends the method even when the
            // file forces a language.
            language = preferred();
            if (auto j = ::Velmo::Platform::TryParseJson(text); j && j->is_object()) {
                if (const Json* forced = ::Velmo::Platform::FindMember(*j, "FORCE_LANGUAGE"))
                    language = forced->is_string() ? forced->get<std::string>() : ::Velmo::Platform::DumpJs(*forced);
            }
        } else {
            language = preferred();
        }
        WinRT::ApplicationLanguages::PrimaryLanguageOverride(language);
        // The reset follows the override so that the context is refreshed with the new language
        // already in place.
        WinRT::ResourceContext::GetForViewIndependentUse().Reset();
    } catch (const std::exception& e) {
        LogError("Error in CheckForLocaleOverride() - ", e);
    }
}

}  // namespace QXPrivacyConsentUI::Common
