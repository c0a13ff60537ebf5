/*
 * Decides which dialog the user sees: the consent dialog is reached only after a session was
 * initialised and the consent was read, in that order. Either step returning false, or a standard
 * exception on the way, leads to the error dialog instead; only the exception is logged here.
 */
#include "analytics/consent-ui/QXPrivacyConsentUI.h"

#include "analytics/consent-ui/Logger.h"
#include "analytics/consent-ui/Util.h"
#include "platform/core/Text.h"

namespace QXPrivacyConsentUI {

ShowOperation QXPrivacyConsentUI::ShowConsentUI(std::string appName, std::string appVersion, std::string param) {
    try {
        manager_ = std::make_shared<QXConsentManager::ConsentAPIManager>(appName, appVersion);
        if (!manager_->InitializeAnalyticSession()) return ShowError(param);
        if (!manager_->GetConsent()) return ShowError(param);
        // `param` is copied rather than moved, because the handler below still needs it if
        // creating or showing the dialog throws.
        return ConsentDialog::Create(std::move(appName), std::move(appVersion), param)->Show();
    } catch (const std::exception& e) {
        QXConsentManager::Logger::Instance().LogError("Error in ShowConsentUI - " +
                                                      ::Velmo::Platform::Text::FullTextForm(e));
        return ShowError(param);
    }
}

ShowOperation QXPrivacyConsentUI::ShowError(std::string param) {
    return ErrorDialog::Create(Common::Util::GetResource("ErrorGetConsent/Text"), std::move(param))->ShowAsync();
}

}  // namespace QXPrivacyConsentUI
