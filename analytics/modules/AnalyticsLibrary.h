#pragma once
// The analytics module's library: one process-wide session (the wrapper's slot), created at most once at a
// time under a semaphore, registered with the AppEvent class, fed events and asked to send them.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "analytics/library/AnalyticsResult.h"
#include "analytics/library/AnalyticsSession.h"
#include "analytics/modules/AppEvent.h"
#include "platform/core/Semaphore.h"

namespace QX::AppFramework::Analytics {

using AnalyticsSessionPtr = std::shared_ptr<::QX::Analytics::Session::AnalyticsSession>;
using ::QX::Analytics::AnalyticsResult;

class IAnalyticsSessionWrapper {
public:
    virtual ~IAnalyticsSessionWrapper() = default;
    virtual AnalyticsSessionPtr Session() const = 0;
    virtual void SetSession(AnalyticsSessionPtr session) = 0;
    virtual AnalyticsResult SendEvents() = 0;
    virtual AnalyticsResult CollectEvent(const AppEvent& eventClassData) = 0;
    // Creates the session, stores it and registers AppEvent: the registration's status.
    virtual AnalyticsResult SetSession(const std::optional<std::string>& AppID,
                                       const std::optional<std::string>& Version,
                                       const std::optional<std::string>& userID) = 0;
};

// The process-wide session slot, shared by every wrapper.
class AnalyticsSessionWrapper : public IAnalyticsSessionWrapper {
public:
    static constexpr std::string_view AppName = "Kaviro";
    static constexpr std::string_view Initiated = "User";

    AnalyticsSessionPtr Session() const override;
    void SetSession(AnalyticsSessionPtr session) override;
    // 0 when there is no session.
    AnalyticsResult SendEvents() override;
    // 1 when there is no session.
    AnalyticsResult CollectEvent(const AppEvent& eventClassData) override;
    // Application "Kaviro" (AppID is not used), the RPC emitter, initiated "User". Throws
    // ArgumentNullException for an absent or empty Version, ArgumentException "UserID must be a GUID".
    AnalyticsResult SetSession(const std::optional<std::string>& AppID, const std::optional<std::string>& Version,
                               const std::optional<std::string>& userID) override;
};

class IAnalyticsLibrary {
public:
    virtual ~IAnalyticsLibrary() = default;
    virtual bool SetAnalyticsSession(const std::optional<std::string>& AppID, const std::optional<std::string>& Version,
                                     const std::optional<std::string>& userID) = 0;
    virtual void DestroyAnalyticsSession() = 0;
    virtual bool SendEvents() = 0;
    virtual bool CollectEvent(const AppEvent& eventClassData) = 0;
};

class AnalyticsLibrary : public IAnalyticsLibrary {
public:
    static constexpr std::chrono::milliseconds MaxAnalyticSingletonWaitTime{1000};

    AnalyticsLibrary();
    explicit AnalyticsLibrary(std::shared_ptr<IAnalyticsSessionWrapper> wrapper);

    // True when a session exists or was created and registered. When the semaphore is not free within
    // MaxAnalyticSingletonWaitTime (on the process clock) it is false and nothing changes. A failure throws
    // "QX.AppFramework.Analytics AnalyticsLibrary.StartAnalytics error: " and the failure's full text.
    bool SetAnalyticsSession(const std::optional<std::string>& AppID, const std::optional<std::string>& Version,
                             const std::optional<std::string>& userID) override;
    // Empties the slot; the session's events are dropped unsent.
    void DestroyAnalyticsSession() override;
    // True without a session or when the batch was accepted.
    bool SendEvents() override;
    // False without a session or when the event was refused.
    bool CollectEvent(const AppEvent& eventClassData) override;

    // The semaphore every library shares (one free count).
    static ::Velmo::Platform::Semaphore& AnaLibLock();

private:
    std::shared_ptr<IAnalyticsSessionWrapper> sessionWrapperInstance_;
};

}  // namespace QX::AppFramework::Analytics
