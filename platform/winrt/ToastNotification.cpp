/*
 * Turns each toast into a flat record, which Record traces when the provider is enabled and then
 * appends to the process-wide history. Scheduled toasts take the same path at the moment they are
 * added, after their delivery time has been checked, so a refused one leaves neither event nor
 * entry. The manager hands out the notifiers, asking the identifier check first if one is set.
 * That check and the history share one mutex.
 */
#include "platform/winrt/ToastNotification.h"

#include <deque>
#include <mutex>
#include <stdexcept>

#include "platform/core/Clock.h"
#include "platform/etw/EventProvider.h"
#include "platform/winrt/DateTimeParse.h"

namespace Velmo::Platform::WinRT {

namespace {

constexpr std::size_t HistoryLimit = 1000;

struct ToastState {
    std::mutex mutex;
    std::deque<ToastRecord> history;
    std::function<bool(std::string_view)> applicationIdCheck;
};

ToastState& State() {
    static ToastState* s = new ToastState();  // never destroyed: a toast may be shown during exit
    return *s;
}

// Kept for the life of the process like State(), because a toast shown during exit is traced too.
const Etw::EventProvider& Trace() {
    static const Etw::EventProvider* p =
        new Etw::EventProvider("Velmo-Platform-Toasts", "4d2741a9-2ad8-4835-ac44-53dfaf7620ef");
    return *p;
}

// A missing date is written as null, so the key is present either way.
Json DateOrNull(const std::optional<DateTimeOffset>& d) { return d ? Json(RoundTripText(*d)) : Json(nullptr); }

void Record(ToastRecord record) {
    // The payload is built only when someone listens. This happens before the lock is taken, so
    // with several threads the order of events can differ from the order of the history.
    if (Trace().IsEnabled()) {
        Json payload = Json::object();
        payload["applicationId"] = record.applicationId;
        payload["group"] = record.group;
        payload["tag"] = record.tag;
        payload["expirationTime"] = DateOrNull(record.expirationTime);
        payload["suppressPopup"] = record.suppressPopup;
        if (record.kind == ToastRecord::Kind::Scheduled) payload["deliveryTime"] = DateOrNull(record.deliveryTime);
        payload["xml"] = record.xml;
        bool shown = record.kind == ToastRecord::Kind::Shown;
        Trace().Write(shown ? 1 : 2, Etw::Level::Informational, shown ? "ToastShown" : "ToastScheduled",
                      std::move(payload));
    }
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.history.push_back(std::move(record));
    // One toast adds one record, so dropping one is enough: the 1001st pushes out the first.
    if (s.history.size() > HistoryLimit) s.history.pop_front();
}

}  // namespace

ToastNotification::ToastNotification(std::shared_ptr<const XmlDocument> content) : content_(std::move(content)) {
    // Tests the member, as the parameter is already moved from and null here. Content() relies on
    // the pointer being set.
    if (!content_) throw std::invalid_argument("A toast needs its content document.");
}

ScheduledToastNotification::ScheduledToastNotification(std::shared_ptr<const XmlDocument> content,
                                                       DateTimeOffset deliveryTime)
    : content_(std::move(content)), delivery_(deliveryTime) {
    if (!content_) throw std::invalid_argument("A toast needs its content document.");
}

void ToastNotifier::Show(const ToastNotification& toast) const {
    ToastRecord r;
    r.kind = ToastRecord::Kind::Shown;
    r.applicationId = applicationId_;
    // Takes the text now, so later changes to the document do not reach the record.
    r.xml = toast.Content().GetXml();
    r.group = toast.Group();
    r.tag = toast.Tag();
    r.expirationTime = toast.ExpirationTime();
    r.suppressPopup = toast.SuppressPopup();
    Record(std::move(r));
}

void ToastNotifier::AddToSchedule(const ScheduledToastNotification& toast) const {
    // Compares the UTC time, so the offset plays no part. A delivery time equal to now is refused
    // as well.
    if (toast.DeliveryTime().UtcTime <= Clock::Current().WallNow())
        throw std::invalid_argument("The delivery time of a scheduled toast must lie in the future.");
    ToastRecord r;
    r.kind = ToastRecord::Kind::Scheduled;
    r.applicationId = applicationId_;
    r.xml = toast.Content().GetXml();
    r.group = toast.Group();
    r.tag = toast.Tag();
    r.expirationTime = toast.ExpirationTime();
    r.suppressPopup = toast.SuppressPopup();
    r.deliveryTime = toast.DeliveryTime();
    Record(std::move(r));
}

// The empty identifier stands for the application itself. The other overload refuses it, so the
// two cannot be confused in the history.
ToastNotifier ToastNotificationManager::CreateToastNotifier() { return ToastNotifier(""); }

ToastNotifier ToastNotificationManager::CreateToastNotifier(std::string_view applicationId) {
    if (applicationId.empty()) throw std::invalid_argument("The application identifier is empty.");
    std::function<bool(std::string_view)> check;
    {
        // The check is copied under the lock and called after its release. It may therefore use
        // the manager or the history itself without a deadlock, and it stays alive if another
        // thread replaces it meanwhile.
        std::lock_guard lock(State().mutex);
        check = State().applicationIdCheck;
    }
    if (check && !check(applicationId))
        throw std::runtime_error("No notifier can be created for that application identifier: it is not known.");
    return ToastNotifier(std::string(applicationId));
}

void ToastNotificationManager::SetApplicationIdCheck(std::function<bool(std::string_view)> check) {
    std::lock_guard lock(State().mutex);
    State().applicationIdCheck = std::move(check);
}

std::vector<ToastRecord> ToastHistory::Entries() {
    std::lock_guard lock(State().mutex);
    return {State().history.begin(), State().history.end()};
}

void ToastHistory::Clear() {
    std::lock_guard lock(State().mutex);
    State().history.clear();
}

}  // namespace Velmo::Platform::WinRT
