/*
 * Reads the user's consent from an analytics session and turns the agent's record into the plain
 * values the module hands on. AnalyticsSessionWrapper copies the needed parts of the record and
 * turns a bad status into an exception; QXPrivacyLibrary maps them and adds its own prefix to
 * errors. GetConsentData also keeps ConsentAvailable in step with its outcome.
 */
#include "analytics/modules/QXPrivacyLibrary.h"

#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/core/Text.h"
#include "platform/winrt/Package.h"

namespace QX::AppFramework::Privacy {

namespace Consent = ::QX::Analytics::Consent;

AnalyticsResult AnalyticsSessionWrapper::GetConsent(std::optional<ConsentObjectWrapper>& wrapper) {
    std::optional<Consent::ConsentObject> record;
    AnalyticsResult status = _session->GetConsent(record);
    // Success without a record throws too, and the message then ends with the name of the success
    // status.
    if (status != AnalyticsResult::Success || !record)
        throw std::runtime_error("AnalyticsSessionWrapper.GetConsent _session.GetConsent error: " +
                                 ::QX::Analytics::AnalyticsResultName(status));
    wrapper = ConsentObjectWrapper{record->PrivacyDocuments, record->ProcessingPermissions, record->ProcessData};
    return status;
}

std::optional<ConsentData> QXPrivacyLibrary::GetConsentData() {
    try {
        std::optional<ConsentObjectWrapper> wrapper;
        // AnalyticsSessionWrapper throws rather than return another status, so this branch serves
        // other IVelmoSession implementations.
        if (VelmoSession->GetConsent(wrapper) != AnalyticsResult::Success) {
            ConsentAvailable = false;
            return std::nullopt;
        }
        // Set before the permissions are checked; if they are absent, the throw below lands in the
        // catch, which sets it back to false.
        ConsentAvailable = true;
        if (!wrapper || !wrapper->ProcessingPermissions)
            throw std::runtime_error("The consent record has no processing permissions.");
        const auto& p = *wrapper->ProcessingPermissions;
        using Consent::ProcessingPermissionValue;
        ConsentData data;
        data.ConsentMarketing = p.Marketing == ProcessingPermissionValue::Accepted;
        data.ConsentProduct = p.ProductEnhancement == ProcessingPermissionValue::Accepted;
        data.ConsentSupport = p.Support == ProcessingPermissionValue::Accepted;
        // Without documents the three URLs stay unset, and the choices are still returned.
        if (const auto& docs = wrapper->PrivacyDocuments) {
            data.PrivacyDocumentURL = docs->PrivacyDocumentURL;
            data.TelemetryDocumentURL = docs->TelemetryDocumentURL;
            data.WarrantyDocumentURL = docs->WarrantyDocumentURL;
        }
        return data;
    } catch (const std::exception& e) {
        ConsentAvailable = false;
        // Nesting keeps the original exception reachable behind the longer message.
        std::throw_with_nested(std::runtime_error(std::string("QXPrivacyLibrary.GetConsentData error: ") + e.what()));
    }
}

bool QXPrivacyLibrary::GetConsentAnalytics() {
    try {
        std::optional<ConsentObjectWrapper> wrapper;
        if (VelmoSession->GetConsent(wrapper) != AnalyticsResult::Success || !wrapper) return false;
        return wrapper->ProcessData;
    } catch (const std::exception& e) {
        std::throw_with_nested(
            std::runtime_error(std::string("QXPrivacyLibrary.GetConsentAnalytics error: ") + e.what()));
    }
}

std::string QXPrivacyLibrary::GetAppVersion() {
    try {
        const auto v = ::Velmo::Platform::WinRT::Package::Current().Id().Version();
        return fmt::format("{0}.{1}.{2}.{3}", v.Major, v.Minor, v.Build, v.Revision);
    } catch (const std::exception&) {
        // An empty text stands for an unreadable version, so callers must check for it instead of
        // catching.
        return "";
    }
}

}  // namespace QX::AppFramework::Privacy
