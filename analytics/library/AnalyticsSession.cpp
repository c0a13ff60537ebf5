/*
 * Keeps one session record and a list of already serialized events, and exchanges them with the
 * agent through a data emitter. CollectEvent validates an instance and stores its JSON text;
 * SendEvents wraps the record and the stored texts into one batch, then either starts a new period
 * with RefreshSession or puts the events back. One non-recursive mutex guards the record, the
 * events and the custom end time, and it is released before the emitter is called for a batch. A
 * session built from a bare emitter needs InitAppSession before its first exchange, since that
 * call sets the application name and the record.
 */
#include "analytics/library/AnalyticsSession.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "analytics/library/AnalyticsExceptions.h"
#include "analytics/library/DataClassSerializers.h"
#include "analytics/library/DataClassValidators.h"
#include "platform/core/Clock.h"
#include "platform/core/Text.h"
#include "platform/winrt/AnalyticsInfo.h"
#include "platform/winrt/BackgroundTaskInstance.h"

namespace QX::Analytics::Session {

using R = AnalyticsResult;
namespace chrono = std::chrono;

// Built on first use and shared afterwards. The field ids become the JSON keys of the record in a
// batch, so "4" carries the duration; changing an id changes what the agent receives.
const DataClassType& AppSession::Type() {
    static const DataClassType type{
        "QX.Analytics.Session.AppSession",
        DataClassInfo{std::nullopt, std::nullopt, "2.0"},
        &BaseDataClass::Type(),
        {Member("AppName", &AppSession::AppName, DataClassFieldInfo{.Id = "1"}),
         Member("AppVersion", &AppSession::AppVersion, DataClassFieldInfo{.Id = "2"}),
         Member("SessionId", &AppSession::SessionId, DataClassFieldInfo{.Id = "3"}),
         Member("SessionDuration", &AppSession::SessionDuration, DataClassFieldInfo{.Id = "4"}),
         Member("UserId", &AppSession::UserId, DataClassFieldInfo{.Id = "5"}),
         Member("OperatingSystem", &AppSession::OperatingSystem, DataClassFieldInfo{.Id = "6"}),
         Member("TestFlag", &AppSession::TestFlag, DataClassFieldInfo{.Id = "7"}),
         Member("Initiated", &AppSession::Initiated, DataClassFieldInfo{.Id = "8"})}};
    return type;
}

std::string OperatingSystemVersion() {
    auto parts = ::Velmo::Platform::WinRT::AnalyticsInfo::VersionInfo().DeviceFamilyVersionParts();
    return ::Velmo::Platform::Text::FormatSlots(
        "{0}.{1}.{2}.{3}",
        {std::to_string(parts[0]), std::to_string(parts[1]), std::to_string(parts[2]), std::to_string(parts[3])});
}

std::string NewGuid() { return ::Velmo::Platform::WinRT::NewGuidText(); }

namespace {

// Goes through the platform's current clock, so a test that installs a manual clock controls the
// session's times.
LocalDateTime Now() { return ::Velmo::Platform::Clock::Current().WallNow(); }

// Empty text is refused, so an empty group cannot pass as hexadecimal. The cast matters because
// isxdigit is undefined for negative char values.
bool Hex(std::string_view text) {
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return !text.empty();
}

// The runtime's GUID forms: 32 digits, hyphenated 8-4-4-4-12, and the hyphenated form in braces or
// parentheses; surrounding white space is ignored.
bool IsGuid(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // After trimming, the length picks the form: 32 is bare digits, 38 loses its brackets and
    // becomes 36, and any other length fails.
    if (text.size() == 32) return Hex(text);
    // Mismatched brackets such as "{...)" are not stripped, so the text stays at 38 characters and
    // the next length test refuses it.
    if (text.size() == 38 &&
        ((text.front() == '{' && text.back() == '}') || (text.front() == '(' && text.back() == ')')))
        text = text.substr(1, 36);
    if (text.size() != 36) return false;
    // The hyphens sit at 8, 13, 18 and 23, which puts the digit groups at 0, 9, 14, 19 and 24.
    for (std::size_t at : {8u, 13u, 18u, 23u})
        if (text[at] != '-') return false;
    return Hex(text.substr(0, 8)) && Hex(text.substr(9, 4)) && Hex(text.substr(14, 4)) && Hex(text.substr(19, 4)) &&
           Hex(text.substr(24, 12));
}

// Absent and empty text raise the same exception, carrying the parameter's name.
void RequireText(const std::optional<std::string>& value, std::string_view name) {
    if (!value || value->empty()) throw ArgumentNullException(name);
}

// Whole seconds from `from` to `to`, truncated towards zero and kept within 32 bits.
std::int64_t WholeSeconds(LocalDateTime from, LocalDateTime to) {
    // 75.5 seconds give 75, and half a second backwards gives 0, not -1; SetEndTime relies on the
    // latter.
    return chrono::duration_cast<chrono::seconds>(to - from).count();
}

}  // namespace

// The order decides which error a caller sees: the names are checked first, then the emitter kind,
// and the user id last, inside InitAppSession.
AnalyticsSession::AnalyticsSession(std::optional<std::string> appName, std::optional<std::string> appVersion,
                                   DataEmitterType kind, std::optional<std::string> userID,
                                   std::optional<std::string> initiated) {
    RequireText(appName, "appName");
    RequireText(appVersion, "appVersion");
    dataEmitter_ = MakeDataEmitter(kind);
    InitAppSession(std::move(appName), std::move(appVersion), std::move(userID), std::move(initiated));
}

// No record is made here: until InitAppSession runs, appName_ is absent and exchanges go out under
// an empty application name.
AnalyticsSession::AnalyticsSession(std::unique_ptr<AbstractDataEmitter> emitter) : dataEmitter_(std::move(emitter)) {}

// The return value tells whether the caller supplied a user: empty text means "make a random one",
// whereas an absent value throws just as malformed text does.
bool AnalyticsSession::ValidateUserIdIsGuid(const std::optional<std::string>& userID) {
    if (userID && userID->empty()) return false;
    if (userID && IsGuid(*userID)) return true;
    throw ArgumentException("UserID must be a GUID");
}

// The user id is checked and the record completed before the lock is taken, so an exception leaves
// the previous record, name and user flag untouched.
void AnalyticsSession::InitAppSession(std::optional<std::string> appName, std::optional<std::string> appVersion,
                                      std::optional<std::string> userID, std::optional<std::string> initiated) {
    bool provided = ValidateUserIdIsGuid(userID);
    AppSession record;
    // Copied here because the same text is moved into appName_ at the end.
    record.AppName = appName;
    record.AppVersion = std::move(appVersion);
    record.SessionId = NewGuid();
    record.UserId = provided ? *userID : NewGuid();
    record.OperatingSystem = OperatingSystemVersion();
    record.TestFlag = "Production";
    record.DateTime = Now();
    record.Initiated = std::move(initiated);
    record.SessionDuration = 0;
    std::lock_guard lock(mutex_);
    customUserIdProvided_ = provided;
    appSession_ = std::move(record);
    appName_ = std::move(appName);
}

// An empty list passes, so registering no classes still reaches the emitter.
bool AnalyticsSession::AreTypesValid(const std::vector<const DataClassType*>& types) {
    for (const DataClassType* type : types)
        if (!type || !type->IsDataClass()) return false;
    return true;
}

const std::optional<DataClassInfo>& AnalyticsSession::GetClassInfo(const DataClassType& type) { return type.Info(); }

AnalyticsResult AnalyticsSession::RegisterDataClass(const std::vector<const DataClassType*>* dataClassTypes) {
    if (!dataClassTypes || !AreTypesValid(*dataClassTypes)) return R::ArgumentError;
    try {
        // Every class is validated and serialized before anything is sent; a bad class in the
        // middle of the list therefore registers none of them.
        std::vector<std::string> registrations;
        for (const DataClassType* type : *dataClassTypes) {
            DataClassValidators::ValidateMetaData(*type);
            registrations.push_back(DataClassTypeJsonSerializer::ToJson(*type));
        }
        return dataEmitter_->SendRegistration(appName_.value_or(""), registrations);
    } catch (...) {
        // The validators report by throwing; callers get a status instead, so no exception from
        // this block reaches them.
        return ExceptionToErrorCode::Map(std::current_exception());
    }
}

AnalyticsResult AnalyticsSession::RegisterDataClass(const DataClassType& dataClassType) {
    std::vector<const DataClassType*> one{&dataClassType};
    return RegisterDataClass(&one);
}

// A class with id "10.52" gives {"10.52":{...}}; a class without info or id gets an empty key.
std::string AnalyticsSession::GetEventData(const BaseDataClass& instance) {
    const auto& info = instance.ClassType().Info();
    return "{\"" + (info ? info->Id.value_or("") : std::string()) + "\":" + DataClassJsonSerializer::ToJson(instance) +
           "}";
}

AnalyticsResult AnalyticsSession::CollectEvent(const BaseDataClass* eventClassData) {
    if (!eventClassData) return R::ArgumentError;
    try {
        // Validation and serialization run before the lock, which keeps it short. The stored text
        // is a snapshot: later changes to the instance do not alter the collected event.
        DataClassValidators::ValidateEventInstance(*eventClassData);
        std::string text = GetEventData(*eventClassData);
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(text));
        return R::Success;
    } catch (...) {
        return ExceptionToErrorCode::Map(std::current_exception());
    }
}

// The result is a key and its value without surrounding braces, not a complete JSON document.
std::string AnalyticsSession::GetAppSession() const {
    std::lock_guard lock(mutex_);
    return "\"appsession\":" + DataClassJsonSerializer::ToJson(appSession_);
}

AnalyticsResult AnalyticsSession::SendEvents() {
    std::vector<std::string> taken;
    // Puts the batch's events back ahead of any collected since.
    auto restore = [&] {
        std::lock_guard lock(mutex_);
        // `taken` holds the older events, so the newer ones are appended to it: [a, b] taken and
        // [c] collected meanwhile become [a, b, c].
        taken.insert(taken.end(), std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
        events_ = std::move(taken);
    };
    try {
        std::string batch;
        {
            std::lock_guard lock(mutex_);
            // The period runs from DT to the end set by SetEndTime, or to the present when none is
            // set.
            std::int64_t seconds = WholeSeconds(appSession_.DateTime, customSessionEndTime_.value_or(Now()));
            // Clamped before the narrowing cast, so a span of 3,000,000,000 seconds is sent as
            // 2147483647 and does not wrap to a negative number.
            seconds = std::clamp<std::int64_t>(seconds, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max());
            appSession_.SessionDuration = static_cast<std::int32_t>(seconds);
            // Serializing the record can throw, for example on an empty Initiated. It happens
            // before the events are moved out, so they are still in place then.
            batch = "{\"events\":[{\"appsession\":" + DataClassJsonSerializer::ToJson(appSession_) + ",\"data\":[";
            for (std::size_t i = 0; i < events_.size(); ++i) {
                if (i > 0) batch += ',';
                batch += events_[i];
            }
            batch += "]}]}";
            taken = std::move(events_);
            // A moved-from vector has an unspecified content; clearing it makes the list
            // definitely empty for new events.
            events_.clear();
        }
        // Called without the lock, so other threads can go on collecting while the exchange runs.
        R status = dataEmitter_->SendEvents(appName_.value_or(""), batch);
        if (status != R::Success) {
            restore();
            return status;
        }
        // RefreshSession takes the mutex itself, so it must not be called from inside a locked
        // block.
        RefreshSession();
        return status;
    } catch (...) {
        // The lock of the batch block is already released by unwinding when this handler runs, so
        // restore can take the mutex again.
        restore();
        return R::GenericError;
    }
}

// Dropping the custom end makes the next duration run to the present again, until SetEndTime is
// called anew.
void AnalyticsSession::RefreshSession() {
    std::lock_guard lock(mutex_);
    appSession_.DateTime = Now();
    appSession_.SessionDuration = 0;
    customSessionEndTime_.reset();
    appSession_.SessionId = NewGuid();
    if (!customUserIdProvided_) appSession_.UserId = NewGuid();
}

AnalyticsResult AnalyticsSession::SetStartTime(LocalDateTime start) {
    // A start equal to the present is accepted.
    if (start > Now()) return R::FutureSessionStartNotAllowed;
    std::lock_guard lock(mutex_);
    appSession_.DateTime = start;
    return R::Success;
}

AnalyticsResult AnalyticsSession::SetEndTime(LocalDateTime end) {
    std::lock_guard lock(mutex_);
    // Compared in whole truncated seconds: an end 500 ms before DT counts as 0 and is accepted,
    // one second before gives -1 and is refused.
    if (WholeSeconds(appSession_.DateTime, end) < 0) return R::NegativeSessionDurationError;
    customSessionEndTime_ = end;
    return R::Success;
}

void AnalyticsSession::SetAppSessionInitiated(std::optional<std::string> initiated) {
    std::lock_guard lock(mutex_);
    appSession_.Initiated = std::move(initiated);
}

// On failure the caller's object is emptied, so no older consent survives. Success with an empty
// object is possible too, when the agent's text cannot be read, so callers must test both.
AnalyticsResult AnalyticsSession::GetConsent(std::optional<Consent::ConsentObject>& consent) {
    std::string text;
    R status = dataEmitter_->GetConsent(appName_.value_or(""), text);
    consent = status == R::Success ? Consent::ConsentObject::FromJson(text) : std::nullopt;
    return status;
}

AnalyticsResult AnalyticsSession::SetConsent(const Consent::ProcessingPermissions& permissions) {
    return dataEmitter_->SetConsent(appName_.value_or(""), permissions);
}

// Follows GetConsent: the output is replaced on every return, and a success status does not
// promise that documents are present.
AnalyticsResult AnalyticsSession::GetPrivacyDocuments(std::optional<Consent::PrivacyDocuments>& documents) {
    std::string text;
    R status = dataEmitter_->GetPrivacyDocuments(appName_.value_or(""), text);
    documents = status == R::Success ? Consent::PrivacyDocuments::FromJson(text) : std::nullopt;
    return status;
}

// Returns a copy made under the lock, so the caller can read it while other threads change the
// session.
AppSession AnalyticsSession::Record() const {
    std::lock_guard lock(mutex_);
    return appSession_;
}

std::vector<std::string> AnalyticsSession::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

}  // namespace QX::Analytics::Session
