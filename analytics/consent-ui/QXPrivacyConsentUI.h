#pragma once
// The consent UI's entry: shows the consent dialog (after checking that a session can be made and the
// consent read) or the error dialog. Both operations complete with the result of the dialog they showed,
// once it has closed. Call them on the UI thread.
#include <memory>
#include <string>

#include "analytics/consent-ui/ConsentAPIManager.h"
#include "analytics/consent-ui/ConsentViews.h"

namespace QXPrivacyConsentUI {

class QXPrivacyConsentUI {
public:
    ShowOperation ShowConsentUI(std::string appName, std::string appVersion, std::string param);
    ShowOperation ShowError(std::string param);

private:
    std::shared_ptr<QXConsentManager::ConsentAPIManager> manager_;
};

}  // namespace QXPrivacyConsentUI
