/*
 * Wraps one analytics session so that the consent UI can read and write the user's choices without
 * handling exceptions. InitializeAnalyticSession has to succeed before GetConsent or SetConsent
 * can reach the session. GetConsent keeps the record it reads, and the link getters answer from
 * that kept record without another read.
 */
#include "analytics/consent-ui/ConsentAPIManager.h"

#include "analytics/consent-ui/Logger.h"
#include "analytics/library/AnalyticsResult.h"
#include "platform/core/Text.h"

namespace QXConsentManager {

using QX::Analytics::AnalyticsResult;
using QX::Analytics::Consent::ConsentObject;
using QX::Analytics::Consent::PrivacyDocuments;
using QX::Analytics::Consent::ProcessingPermissions;
namespace Text = ::Velmo::Platform::Text;

ConsentAPIManager::ConsentAPIManager(std::string appName, std::string appVersion)
    : appName_(std::move(appName)), appVersion_(std::move(appVersion)) {}

std::shared_ptr<QX::Analytics::Session::IAnalyticsSession> ConsentAPIManager::InitializeAnalyticSession() {
    try {
        session_ = std::make_shared<QX::Analytics::Session::AnalyticsSession>(
            appName_, appVersion_, QX::Analytics::DataEmitterType::RPC, std::string(), "initiated_default_setting");
        return session_;
    } catch (const std::exception& e) {
        Logger::Instance().LogError("Error initializing analytics session - " + Text::FullTextForm(e));
        return nullptr;
    }
}

std::optional<ConsentObject> ConsentAPIManager::GetConsent() {
    // Without a session nothing is read, and whatever record is already kept is returned.
    if (!session_) return consent_;
    try {
        std::optional<ConsentObject> record;
        auto status = session_->GetConsent(record);
        // Replaces the kept record even when the read gave none, so old links do not survive an
        // empty answer. If the read throws, this line is skipped and the earlier record stays.
        consent_ = std::move(record);
        if (!consent_)
            Logger::Instance().LogError("Consent object is null - " + QX::Analytics::AnalyticsResultName(status));
    } catch (const std::exception& e) {
        Logger::Instance().LogError("Error calling GetConsent() - " + Text::FullTextForm(e));
    }
    return consent_;
}

bool ConsentAPIManager::SetConsent(const ProcessingPermissions& permissions) {
    if (!session_) return false;
    try {
        // Any result other than Success gives false without a log entry; only an exception is
        // logged.
        return session_->SetConsent(permissions) == AnalyticsResult::Success;
    } catch (const std::exception& e) {
        Logger::Instance().LogError("Error calling SetConsent() - " + Text::FullTextForm(e));
        return false;
    }
}

// Picks one link out of the kept record by member pointer. An empty result can mean no record, no
// documents or no such link.
std::optional<std::string> ConsentAPIManager::Link(std::optional<std::string> PrivacyDocuments::*link) const {
    if (!consent_ || !consent_->PrivacyDocuments) return std::nullopt;
    return (*consent_->PrivacyDocuments).*link;
}

std::optional<std::string> ConsentAPIManager::GetQXPrivacyURL() const {
    return Link(&PrivacyDocuments::PrivacyDocumentURL);
}
std::optional<std::string> ConsentAPIManager::GetWarrantyURL() const {
    return Link(&PrivacyDocuments::WarrantyDocumentURL);
}
std::optional<std::string> ConsentAPIManager::GetSystemInfoURL() const {
    return Link(&PrivacyDocuments::TelemetryDocumentURL);
}

}  // namespace QXConsentManager
