#pragma once
// The privacy module's consent reader: one analytics session of the application "QX Privacy Settings",
// read through a thin adapter, and whether the last read succeeded.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/library/AnalyticsResult.h"
#include "analytics/library/AnalyticsSession.h"
#include "analytics/library/ConsentRecords.h"

namespace QX::AppFramework::Privacy {

using ::QX::Analytics::AnalyticsResult;

// The application names under which parts of the system meet the analytics agent.
struct QXPrivacyLibraryConstants {
    static constexpr std::string_view Velmo_QXA_AppName = "Kaviro";
    static constexpr std::string_view OOBE_QXA_AppName = "QX OOBE";
    static constexpr std::string_view PRIVACY_QXA_AppName = "QX Privacy Settings";
};

// The part of the agent's consent record the module uses.
struct ConsentObjectWrapper {
    std::optional<::QX::Analytics::Consent::PrivacyDocuments> PrivacyDocuments;
    std::optional<::QX::Analytics::Consent::ProcessingPermissions> ProcessingPermissions;
    bool ProcessData = false;
};

// The consent as the JavaScript sees it: a choice reads true only when it is Accepted.
struct ConsentData {
    bool ConsentMarketing = false;
    bool ConsentProduct = false;
    bool ConsentSupport = false;
    std::optional<std::string> PrivacyDocumentURL;
    std::optional<std::string> TelemetryDocumentURL;
    std::optional<std::string> WarrantyDocumentURL;
};

class IVelmoSession {
public:
    virtual ~IVelmoSession() = default;
    virtual AnalyticsResult GetConsent(std::optional<ConsentObjectWrapper>& wrapper) = 0;
};

// The adapter over one analytics session.
class AnalyticsSessionWrapper : public IVelmoSession {
public:
    explicit AnalyticsSessionWrapper(std::shared_ptr<::QX::Analytics::Session::IAnalyticsSession> session)
        : _session(std::move(session)) {}
    // Status 0 and the wrapper filled from the record; a status other than 0, or 0 without a record, throws
    // "AnalyticsSessionWrapper.GetConsent _session.GetConsent error: " and the status's name.
    AnalyticsResult GetConsent(std::optional<ConsentObjectWrapper>& wrapper) override;

private:
    std::shared_ptr<::QX::Analytics::Session::IAnalyticsSession> _session;
};

class QXPrivacyLibrary {
public:
    explicit QXPrivacyLibrary(std::shared_ptr<IVelmoSession> session) : VelmoSession(std::move(session)) {}

    // The consent, or none when the session gave a status other than 0. Sets ConsentAvailable: true after a
    // good read, false otherwise. A failure throws "QXPrivacyLibrary.GetConsentData error: " and the first
    // error's message, with that error nested.
    std::optional<ConsentData> GetConsentData();
    // The record's "process_data" (false for a status other than 0); a failure throws
    // "QXPrivacyLibrary.GetConsentAnalytics error: " and the first error's message. ConsentAvailable stays.
    bool GetConsentAnalytics();
    // The running package's version, "major.minor.build.revision"; the empty text when it cannot be read.
    static std::string GetAppVersion();

    bool ConsentAvailable = false;
    std::shared_ptr<IVelmoSession> VelmoSession;
};

}  // namespace QX::AppFramework::Privacy
