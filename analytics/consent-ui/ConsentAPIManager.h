#pragma once
// The consent UI's access to the analytics agent: one analytics session, the last consent record read and
// the document links of that record. Nothing here fails its caller: failures are logged and give none or
// false.
#include <memory>
#include <optional>
#include <string>

#include "analytics/library/AnalyticsSession.h"
#include "analytics/library/ConsentRecords.h"

namespace QXConsentManager {

class ConsentAPIManager {
public:
    ConsentAPIManager(std::string appName, std::string appVersion);

    // Makes and keeps the session (the RPC emitter, a random user, "initiated_default_setting"); none when
    // it cannot be made (an empty version).
    std::shared_ptr<QX::Analytics::Session::IAnalyticsSession> InitializeAnalyticSession();
    // Reads the consent record and keeps it; the kept record (none when the read gave none).
    std::optional<QX::Analytics::Consent::ConsentObject> GetConsent();
    // True exactly when the agent accepted the choices.
    bool SetConsent(const QX::Analytics::Consent::ProcessingPermissions& permissions);

    // The links of the kept record: privacy, warranty and telemetry; none without a record or documents.
    std::optional<std::string> GetQXPrivacyURL() const;
    std::optional<std::string> GetWarrantyURL() const;
    std::optional<std::string> GetSystemInfoURL() const;

private:
    std::optional<std::string> Link(std::optional<std::string> QX::Analytics::Consent::PrivacyDocuments::*link) const;

    std::shared_ptr<QX::Analytics::Session::IAnalyticsSession> session_;
    std::optional<QX::Analytics::Consent::ConsentObject> consent_;
    std::string appName_;
    std::string appVersion_;
};

}  // namespace QXConsentManager
