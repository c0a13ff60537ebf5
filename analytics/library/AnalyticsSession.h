#pragma once
// An analytics session: one application's connection to the local analytics agent. It keeps the session
// record, registers data classes, collects events in memory and sends them as one batch, and reads and
// changes the user's consent through the agent.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/library/AnalyticsResult.h"
#include "analytics/library/ConsentRecords.h"
#include "analytics/library/DataClass.h"
#include "analytics/library/DataEmitters.h"

namespace QX::Analytics::Session {

// The session record sent with every batch (never registered).
class AppSession : public BaseDataClass {
public:
    AppSession() : BaseDataClass(Type()) {}
    static const DataClassType& Type();

    std::optional<std::string> AppName;          // "1"
    std::optional<std::string> AppVersion;       // "2"
    std::optional<std::string> SessionId;        // "3"
    std::int32_t SessionDuration = 0;            // "4", whole seconds
    std::optional<std::string> UserId;           // "5"
    std::optional<std::string> OperatingSystem;  // "6"
    std::optional<std::string> TestFlag;         // "7"
    std::optional<std::string> Initiated;        // "8"
};

class IAnalyticsSession {
public:
    virtual ~IAnalyticsSession() = default;
    virtual AnalyticsResult RegisterDataClass(const std::vector<const DataClassType*>* dataClassTypes) = 0;
    virtual AnalyticsResult RegisterDataClass(const DataClassType& dataClassType) = 0;
    virtual AnalyticsResult CollectEvent(const BaseDataClass* eventClassData) = 0;
    virtual AnalyticsResult SendEvents() = 0;
    virtual AnalyticsResult GetConsent(std::optional<Consent::ConsentObject>& consent) = 0;
    virtual AnalyticsResult SetConsent(const Consent::ProcessingPermissions& permissions) = 0;
    virtual AnalyticsResult GetPrivacyDocuments(std::optional<Consent::PrivacyDocuments>& documents) = 0;
};

class AnalyticsSession : public IAnalyticsSession {
public:
    // Throws ArgumentNullException for an absent or empty appName or appVersion, ArgumentException
    // "UserID must be a GUID", and std::runtime_error for the emitter kinds 1 and 2.
    AnalyticsSession(std::optional<std::string> appName, std::optional<std::string> appVersion, DataEmitterType kind,
                     std::optional<std::string> userID, std::optional<std::string> initiated);
    // A session over the given emitter with an empty event list; InitAppSession makes its record.
    explicit AnalyticsSession(std::unique_ptr<AbstractDataEmitter> emitter);

    // Makes the session record: a new session id, the given user (a GUID) or a new random one, the
    // operating system's version, DT now. Throws ArgumentException "UserID must be a GUID".
    void InitAppSession(std::optional<std::string> appName, std::optional<std::string> appVersion,
                        std::optional<std::string> userID, std::optional<std::string> initiated);

    // 2 for an absent list or one holding a type that is no data class; else the status of one exchange
    // registering every class, or the mapped status of a validation failure.
    AnalyticsResult RegisterDataClass(const std::vector<const DataClassType*>* dataClassTypes) override;
    AnalyticsResult RegisterDataClass(const DataClassType& dataClassType) override;
    // Validates the instance and keeps its event text; the mapped status of a failure (nothing kept).
    AnalyticsResult CollectEvent(const BaseDataClass* eventClassData) override;
    // Sends the session record and every collected event as one batch. On status 0 the events are gone and
    // a new period starts; on any other outcome they stay, ahead of any collected since, and the period
    // goes on (the next batch repeats it, longer).
    AnalyticsResult SendEvents() override;
    AnalyticsResult GetConsent(std::optional<Consent::ConsentObject>& consent) override;
    AnalyticsResult SetConsent(const Consent::ProcessingPermissions& permissions) override;
    AnalyticsResult GetPrivacyDocuments(std::optional<Consent::PrivacyDocuments>& documents) override;

    // 7 for a start later than now; else DT becomes start.
    AnalyticsResult SetStartTime(LocalDateTime start);
    // 6 for an end before DT (in whole seconds); else the end the next batch's duration runs to.
    AnalyticsResult SetEndTime(LocalDateTime end);
    void SetAppSessionInitiated(std::optional<std::string> initiated);
    // A new period: DT now, duration 0, no end, a new session id, and a new user unless one was given.
    void RefreshSession();
    // "appsession":<the session record's event JSON>
    std::string GetAppSession() const;
    // {"<class id>":<the event JSON>}
    static std::string GetEventData(const BaseDataClass& instance);
    static bool AreTypesValid(const std::vector<const DataClassType*>& types);
    static const std::optional<DataClassInfo>& GetClassInfo(const DataClassType& type);
    // False for the empty text, true for a GUID; throws ArgumentException "UserID must be a GUID" otherwise.
    static bool ValidateUserIdIsGuid(const std::optional<std::string>& userID);

    // What the session holds, for its owners and tests.
    AppSession Record() const;
    std::vector<std::string> Events() const;
    const std::optional<std::string>& AppName() const { return appName_; }
    AbstractDataEmitter& Emitter() { return *dataEmitter_; }

private:
    mutable std::mutex mutex_;  // guards the record and the event list
    AppSession appSession_;
    std::vector<std::string> events_;
    std::unique_ptr<AbstractDataEmitter> dataEmitter_;
    std::optional<LocalDateTime> customSessionEndTime_;
    bool customUserIdProvided_ = false;
    std::optional<std::string> appName_;  // the record's AppName, kept for the exchanges
};

// The Windows version as "major.minor.build.revision" from the device-family version.
std::string OperatingSystemVersion();
// A new random identifier: 36 characters, lower case, hyphenated.
std::string NewGuid();

}  // namespace QX::Analytics::Session
