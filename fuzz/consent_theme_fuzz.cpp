// Any theme parameter text the JavaScript passes to the consent UI: read by the theme manager (every colour,
// text and question flag) and rewritten for a dark application theme by the privacy module. Defaults or a
// text, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analytics/consent-ui/AppThemeManager.h"
#include "analytics/modules/PrivacyModule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string param(reinterpret_cast<const char*>(data), size);
    QXPrivacyConsentUI::Common::AppThemeManager theme(param);
    (void)theme.GetDialogBackgroundColor();
    (void)theme.GetDialogBorderbrushColor();
    (void)theme.GetTextColor();
    (void)theme.GetRadiobuttonCircleBackgroundColor();
    (void)theme.GetRadioButtonCircleFillColor();
    (void)theme.GetHyperlinkColor();
    (void)theme.GetManagedWarningTextColor();
    (void)theme.GetButtonBackgroundColor();
    (void)theme.GetButtonTextColor();
    (void)theme.GetShowSupportQuestion();
    (void)theme.GetShowProductQuestion();
    (void)theme.GetShowMarketingQuestion();
    std::string dark = QX::AppFramework::Privacy::PrivacyModule::WithDarkTheme(param);
    QXPrivacyConsentUI::Common::AppThemeManager again(dark);
    (void)again.GetTextColor();
    return 0;
}
