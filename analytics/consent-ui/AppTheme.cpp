/*
 * Turns the theme's JSON text into an AppTheme whose optionals are filled only for members that
 * are present and not null. The text is parsed once, then each member goes through a small reader
 * that checks its type and writes into the matching field. The first wrong type throws, so the
 * caller gets a whole theme or none. Telling "not given" apart from a value leaves the choice of
 * defaults to the user of the theme.
 */
#include "analytics/consent-ui/AppTheme.h"

#include <stdexcept>
#include <string>

#include "platform/core/Text.h"
#include "platform/json/Json.h"

namespace QXPrivacyConsentUI {

namespace {

using ::Velmo::Platform::FindMember;
using ::Velmo::Platform::Json;

[[noreturn]] void WrongType(std::string_view member, std::string_view expected) {
    throw std::invalid_argument("The member \"" + std::string(member) + "\" is not " + std::string(expected) + ".");
}

// Leaves out untouched for an absent or null member, so the field stays empty. An empty text
// counts as a value and is stored.
void ReadText(const Json& object, std::string_view member, std::optional<std::string>& out) {
    const Json* v = FindMember(object, member);
    if (!v || v->is_null()) return;
    if (!v->is_string()) WrongType(member, "a text");
    out = v->get<std::string>();
}

void ReadBoolean(const Json& object, std::string_view member, std::optional<bool>& out) {
    const Json* v = FindMember(object, member);
    if (!v || v->is_null()) return;
    if (v->is_boolean()) {
        out = v->get<bool>();
        return;
    }
    // Texts are compared in lower case, so "FALSE" gives false. Any other text, such as "maybe",
    // falls through to the exception, as numbers do.
    if (v->is_string()) {
        auto text = ::Velmo::Platform::Text::AsciiLower(v->get<std::string>());
        if (text == "true" || text == "false") {
            out = text == "true";
            return;
        }
    }
    WrongType(member, "a boolean");
}

}  // namespace

AppTheme AppTheme::FromJson(std::string_view text) {
    Json j = ::Velmo::Platform::ParseJson(text);
    if (!j.is_object()) throw std::invalid_argument("The theme parameters are not a JSON object.");
    AppTheme theme;
    ReadText(j, "Theme", theme.Theme);
    if (const Json* ui = FindMember(j, "UIElements"); ui && !ui->is_null()) {
        if (!ui->is_object()) WrongType("UIElements", "an object");
        // Made before its colours are read, so an empty object gives a present UIElements with no
        // colours set.
        auto& e = theme.UIElements.emplace();
        ReadText(*ui, "DialogBackgroundColor", e.DialogBackgroundColor);
        ReadText(*ui, "DialogBorderbrushColor", e.DialogBorderbrushColor);
        ReadText(*ui, "TextColor", e.TextColor);
        ReadText(*ui, "RadiobuttonCircleBackgroundColor", e.RadiobuttonCircleBackgroundColor);
        ReadText(*ui, "RadioButtonCircleFillColor", e.RadioButtonCircleFillColor);
        ReadText(*ui, "HyperlinkColor", e.HyperlinkColor);
        ReadText(*ui, "ManagedWarningTextColor", e.ManagedWarningTextColor);
        ReadText(*ui, "ButtonBackgroundColor", e.ButtonBackgroundColor);
        ReadText(*ui, "ButtonTextColor", e.ButtonTextColor);
    }
    ReadText(j, "PreferenceText", theme.PreferenceText);
    ReadText(j, "DoneButtonText", theme.DoneButtonText);
    ReadBoolean(j, "ShowSupportQuestion", theme.ShowSupportQuestion);
    ReadBoolean(j, "ShowProductQuestion", theme.ShowProductQuestion);
    ReadBoolean(j, "ShowMarketingQuestion", theme.ShowMarketingQuestion);
    return theme;
}

}  // namespace QXPrivacyConsentUI
