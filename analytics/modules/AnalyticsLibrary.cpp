/*
 * Keeps one analytics session for the whole process and turns its statuses into plain true or
 * false. AnalyticsLibrary works through a wrapper, and the standard wrapper reads and replaces the
 * session in a slot guarded by a mutex. Creation is also serialised by a semaphore, so two callers
 * cannot both find the slot empty and create a session. Exceptions from creating, sending or
 * collecting are rethrown with a prefix naming the operation.
 */
#include "analytics/modules/AnalyticsLibrary.h"

#include <exception>
#include <mutex>
#include <stdexcept>

#include "analytics/library/AnalyticsExceptions.h"
#include "analytics/library/DataEmitters.h"
#include "platform/core/Text.h"

namespace QX::AppFramework::Analytics {

using ::QX::Analytics::ArgumentNullException;
using ::QX::Analytics::RpcDataEmitter;
using ::QX::Analytics::Session::AnalyticsSession;

namespace {

// The mutex guards only the pointer; calls on the session run after it is released.
struct Slot {
    std::mutex mutex;
    AnalyticsSessionPtr session;
};
Slot& TheSlot() {
    static auto* slot = new Slot;  // never destroyed: the session may outlive every module
    return *slot;
}

// Rethrows the failure being handled as a general error "<prefix>: <its full text>", nesting it.
[[noreturn]] void Fail(std::string_view prefix) {
    // Needs an exception in flight, so Fail may be called only from inside a catch block.
    std::string text = ::Velmo::Platform::Text::FullTextForm(std::current_exception());
    std::throw_with_nested(std::runtime_error(std::string(prefix) + ": " + text));
}

}  // namespace

// Returns a shared copy, so a caller can finish with its session even if the slot is emptied
// meanwhile.
AnalyticsSessionPtr AnalyticsSessionWrapper::Session() const {
    auto& slot = TheSlot();
    std::lock_guard lock(slot.mutex);
    return slot.session;
}

void AnalyticsSessionWrapper::SetSession(AnalyticsSessionPtr session) {
    auto& slot = TheSlot();
    std::lock_guard lock(slot.mutex);
    slot.session = std::move(session);
}

AnalyticsResult AnalyticsSessionWrapper::SendEvents() {
    // Taken once, so the check and the call below use the same session.
    auto session = Session();
    return session ? session->SendEvents() : AnalyticsResult::Success;
}

AnalyticsResult AnalyticsSessionWrapper::CollectEvent(const AppEvent& eventClassData) {
    auto session = Session();
    return session ? session->CollectEvent(&eventClassData) : AnalyticsResult::GenericError;
}

AnalyticsResult AnalyticsSessionWrapper::SetSession(const std::optional<std::string>&,
                                                    const std::optional<std::string>& Version,
                                                    const std::optional<std::string>& userID) {
    // Checked before anything is built, so a bad version leaves the slot as it was.
    if (!Version || Version->empty()) throw ArgumentNullException("Version");
    auto session = std::make_shared<AnalyticsSession>(std::make_unique<RpcDataEmitter>());
    session->InitAppSession(std::string(AppName), Version, userID, std::string(Initiated));
    // Stored before the registration: a session whose registration failed stays.
    SetSession(session);
    return session->RegisterDataClass(AppEvent::Type());
}

AnalyticsLibrary::AnalyticsLibrary() : AnalyticsLibrary(std::make_shared<AnalyticsSessionWrapper>()) {}

AnalyticsLibrary::AnalyticsLibrary(std::shared_ptr<IAnalyticsSessionWrapper> wrapper)
    : sessionWrapperInstance_(std::move(wrapper)) {}

::Velmo::Platform::Semaphore& AnalyticsLibrary::AnaLibLock() {
    // Starts with one free count, so one creation runs at a time across all library objects.
    static auto* lock = new ::Velmo::Platform::Semaphore(1);
    return *lock;
}

bool AnalyticsLibrary::SetAnalyticsSession(const std::optional<std::string>& AppID,
                                           const std::optional<std::string>& Version,
                                           const std::optional<std::string>& userID) {
    // Without the count nothing may change: another creation may be running.
    if (!AnaLibLock().Wait(MaxAnalyticSingletonWaitTime)) return false;
    // Declared only after the wait succeeded, so a timeout never gives back a count it did not
    // take; it also releases when Fail throws.
    struct Release {
        ~Release() { AnaLibLock().Release(); }
    } release;
    try {
        // An existing session wins, and the arguments are then not looked at.
        if (sessionWrapperInstance_->Session()) return true;
        return sessionWrapperInstance_->SetSession(AppID, Version, userID) == AnalyticsResult::Success;
    } catch (...) {
        Fail("QX.AppFramework.Analytics AnalyticsLibrary.StartAnalytics error");
    }
}

void AnalyticsLibrary::DestroyAnalyticsSession() { sessionWrapperInstance_->SetSession(nullptr); }

bool AnalyticsLibrary::SendEvents() {
    try {
        // If the session disappears after this check, the wrapper's own answer is Success, so the
        // result is still true.
        if (!sessionWrapperInstance_->Session()) return true;
        return sessionWrapperInstance_->SendEvents() == AnalyticsResult::Success;
    } catch (...) {
        // The prefix says EndAnalytics, not SendEvents; look for that name when tracing an error
        // text back here.
        Fail("QX.AppFramework.Analytics AnalyticsLibrary.EndAnalytics error");
    }
}

bool AnalyticsLibrary::CollectEvent(const AppEvent& eventClassData) {
    try {
        // The wrapper gives GenericError without a session, so losing it after this check also
        // ends in false.
        if (!sessionWrapperInstance_->Session()) return false;
        return sessionWrapperInstance_->CollectEvent(eventClassData) == AnalyticsResult::Success;
    } catch (...) {
        Fail("QX.AppFramework.Analytics AnalyticsLibrary.TrackEvent error");
    }
}

}  // namespace QX::AppFramework::Analytics
