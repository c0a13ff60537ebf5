/*
 * Holds the built-in presets document as a compile-time string, together with the resource name
 * under which the store looks it up. The store matches the end of that name, drops the byte-order
 * mark and hands out the rest whenever the saved file cannot be read or holds a two-character
 * text. The text goes out as written here and is not re-serialized, so tabs and line ends are part
 * of what the JavaScript receives.
 */
#pragma once
// The default presets document, as the component ships it: UTF-8 with a byte-order mark, tab-indented,
// CRLF line ends.
#include <string_view>

namespace QX::SmartExperiences {

// clang-format off
inline constexpr std::string_view DefaultPresetsResourceName = "QX.SmartExperiences.src.data.presets.json";
// The mark is part of the value, three bytes before the opening brace: readers have to drop it
// themselves, as the store does in ReadText and the tests do with substr(3).
inline constexpr std::string_view DefaultPresetsResource =
    "\xEF\xBB\xBF"
    "{\r\n"
    "\t\"presets\": [\r\n"
    "\t\t{\r\n"
    "\t\t\t\"guid\": \"eb014807-3c77-4661-b06f-d674778f87f1\",\r\n"
    "\t\t\t\"name\": \"default\",\r\n"
    "\t\t\t\"isDefault\": true,\r\n"
    "\t\t\t\"isActive\": true,\r\n"
    "\t\t\t\"shoulderSurf\": {\r\n"
    "\t\t\t\t\"isEnabled\": true,\r\n"
    "\t\t\t\t\"defaultSnoozeDuration\": 1,\r\n"
    "\t\t\t\t\"snoozeDuration\": 1,\r\n"
    "\t\t\t\t\"lastToastTimeStamp\": \"2011-07-14T19:43:37+0100\",\r\n"
    "\t\t\t\t\"userToastAction\": 0\r\n"
    "\t\t\t},\r\n"
    "\t\t\t\"attentionDim\": {\r\n"
    "\t\t\t\t\"isEnabled\": true,\r\n"
    "\t\t\t\t\"dimAmount\": 0,\r\n"
    "\t\t\t\t\"sensitivity\": 0\r\n"
    "\t\t\t}\r\n"
    "\t\t},\r\n"
    "\t\t{\r\n"
    "\t\t\t\"guid\": \"ty014807-3c77-4661-b06f-d674778f8755\",\r\n"
    "\t\t\t\"name\": \"Office\",\r\n"
    "\t\t\t\"isDefault\": true,\r\n"
    "\t\t\t\"isActive\": true,\r\n"
    "\t\t\t\"shoulderSurf\": {\r\n"
    "\t\t\t\t\"isEnabled\": true,\r\n"
    "\t\t\t\t\"defaultSnoozeDuration\": 1,\r\n"
    "\t\t\t\t\"snoozeDuration\": 1,\r\n"
    "\t\t\t\t\"lastToastTimeStamp\": \"2011-07-14T19:43:37+0100\",\r\n"
    "\t\t\t\t\"userToastAction\": 0\r\n"
    "\t\t\t},\r\n"
    "\t\t\t\"attentionDim\": {\r\n"
    "\t\t\t\t\"isEnabled\": true,\r\n"
    "\t\t\t\t\"dimAmount\": 0,\r\n"
    "\t\t\t\t\"sensitivity\": 0\r\n"
    "\t\t\t}\r\n"
    "\t\t}\r\n"
    "\t],\r\n"
    "\t\"selectedPresetIndex\": 1\r\n"
    "}";
// clang-format on

}  // namespace QX::SmartExperiences
