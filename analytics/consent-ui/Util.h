#pragma once
// Shared helpers of the consent UI: its texts, the colour parser, the layout direction and the forced
// language of "properties.json".
#include <string>
#include <string_view>

#include "platform/xaml/Values.h"

namespace QXPrivacyConsentUI::Common {

class Util {
public:
    static constexpr std::string_view ResourceMapName = "QXPrivacyConsentUI/Resources";

    // The text of the key ("DoneButton/Content") in the consent UI's resources, in the current language; a
    // failure is logged and gives the empty text.
    static std::string GetResource(std::string_view key);

    // Every "#" is removed wherever it stands; the first six characters then read as red, green and blue
    // (opaque). Throws std::invalid_argument when fewer than six remain or one of them is not a hex digit.
    static ::Velmo::Platform::Xaml::Color ConvertColorFromHexString(std::string_view hex);

    // True when the view-independent resource context lays out right to left ("LayoutDirection" "RTL").
    static bool IsAppLanguageRightToLeft();

    // Sets the application's language: "FORCE_LANGUAGE" of "properties.json" in the local folder when the
    // file names one, else the user's first preferred language; then resets the resource context. A failure
    // is logged and skips the steps after it.
    static void CheckForLocaleOverride();
};

}  // namespace QXPrivacyConsentUI::Common
