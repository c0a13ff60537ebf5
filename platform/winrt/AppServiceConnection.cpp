/*
 * Carries request and response messages between two linked connection ends inside one process.
 * Both ends share a channel, which records whether either side has closed and which requests still
 * wait. SendMessage registers a request there, raises RequestReceived on the other end and blocks
 * until the request is settled by a response, by the last hold being released, or by a close. A
 * connection must be opened or created as a linked pair before it can send. Connection and channel
 * mutexes are taken one after the other, not nested, and none is held while handlers run.
 */
#include "platform/winrt/AppServiceConnection.h"

#include <algorithm>
#include <vector>

#include "platform/core/ThreadPool.h"
#include "platform/winrt/AppServiceCatalog.h"

namespace Velmo::Platform::WinRT {

namespace Detail {

// One message on its way: the sender waits on `answer`, the receiving end settles it once.
struct AppServiceRequestState {
    explicit AppServiceRequestState(ValueSet m) : message(std::move(m)) {}
    ValueSet message;
    std::mutex mutex;
    // Example: a handler takes a deferral, raising this to 2; the raise ends, leaving 1, and the
    // sender keeps waiting; Complete brings it to 0 and settles the request.
    int holds = 1;  // the raise of RequestReceived, until every handler returned
    bool settled = false;
    std::promise<AppServiceResponse> answer;

    bool Settle(AppServiceResponseStatus status, std::optional<ValueSet> reply) {
        {
            std::lock_guard lock(mutex);
            // The first outcome wins. A promise accepts one value only, so a second set_value
            // would throw.
            if (settled) return false;
            settled = true;
        }
        // Set after unlocking, so the woken sender does not meet a held mutex.
        answer.set_value(AppServiceResponse(status, std::move(reply)));
        return true;
    }
    void Hold() {
        std::lock_guard lock(mutex);
        ++holds;
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            if (--holds > 0 || settled) return;
        }
        // The lock is free again because Settle takes it. Should a response slip in between,
        // Settle returns false and that response stands.
        Settle(AppServiceResponseStatus::Success, std::nullopt);
    }
};

// One object for both directions: closing either end ends the requests sent from both. The list
// holds weak references, so it does not keep finished requests alive.
struct AppServiceChannel {
    std::mutex mutex;
    bool closed = false;
    std::vector<std::weak_ptr<AppServiceRequestState>> pending;
};

}  // namespace Detail

namespace {
template <class T>
std::future<T> Ready(T value) {
    // The value is set before the future is handed out, so get() on it returns at once.
    std::promise<T> p;
    p.set_value(std::move(value));
    return p.get_future();
}
}  // namespace

std::string ToString(AppServiceConnectionStatus status) {
    switch (status) {
        case AppServiceConnectionStatus::Success:
            return "Success";
        case AppServiceConnectionStatus::AppNotInstalled:
            return "AppNotInstalled";
        case AppServiceConnectionStatus::AppUnavailable:
            return "AppUnavailable";
        case AppServiceConnectionStatus::AppServiceUnavailable:
            return "AppServiceUnavailable";
        case AppServiceConnectionStatus::Unknown:
            return "Unknown";
        case AppServiceConnectionStatus::RemoteSystemUnavailable:
            return "RemoteSystemUnavailable";
        case AppServiceConnectionStatus::RemoteSystemNotSupportedByApp:
            return "RemoteSystemNotSupportedByApp";
        case AppServiceConnectionStatus::NotAuthorized:
            return "NotAuthorized";
        case AppServiceConnectionStatus::AuthenticationError:
            return "AuthenticationError";
        case AppServiceConnectionStatus::NetworkNotAvailable:
            return "NetworkNotAvailable";
        case AppServiceConnectionStatus::DisabledByPolicy:
            return "DisabledByPolicy";
        case AppServiceConnectionStatus::WebServiceUnavailable:
            return "WebServiceUnavailable";
    }
    // Reached only by a value outside the enumerators, which is printed as its number.
    return std::to_string(static_cast<std::int32_t>(status));
}

std::string ToString(AppServiceResponseStatus status) {
    switch (status) {
        case AppServiceResponseStatus::Success:
            return "Success";
        case AppServiceResponseStatus::Failure:
            return "Failure";
        case AppServiceResponseStatus::ResourceLimitsExceeded:
            return "ResourceLimitsExceeded";
        case AppServiceResponseStatus::Unknown:
            return "Unknown";
        case AppServiceResponseStatus::RemoteSystemUnavailable:
            return "RemoteSystemUnavailable";
        case AppServiceResponseStatus::MessageSizeTooLarge:
            return "MessageSizeTooLarge";
    }
    return std::to_string(static_cast<std::int32_t>(status));
}

AppServiceDeferral::AppServiceDeferral(std::shared_ptr<Detail::AppServiceRequestState> state)
    : state_(std::move(state)) {
    // Take the deferral while the handler is still running. Once the raise has released the last
    // hold, the request is settled and a new hold cannot reopen it.
    state_->Hold();
}

void AppServiceDeferral::Complete() {
    // A repeated Complete must not release twice, or it would use up the hold of another deferral.
    // A deferral never completed leaves the sender waiting until a response or a close.
    std::call_once(*once_, [this] { state_->Release(); });
}

const ValueSet& AppServiceRequest::Message() const { return state_->message; }

AppServiceResponseStatus AppServiceRequest::SendResponse(const ValueSet& message) const {
    // Failure means the request was settled earlier, by another response, by the last release or
    // by a close.
    return state_->Settle(AppServiceResponseStatus::Success, message) ? AppServiceResponseStatus::Success
                                                                      : AppServiceResponseStatus::Failure;
}

std::future<AppServiceResponseStatus> AppServiceRequest::SendResponseAsync(ValueSet message) const {
    // Delivering a response never waits: it hands the answer to the waiting sender.
    return Ready(SendResponse(message));
}

AppServiceDeferral AppServiceRequestReceivedEventArgs::GetDeferral() const { return AppServiceDeferral(state_); }

std::shared_ptr<AppServiceConnection> AppServiceConnection::Create() {
    // Ownership by shared_ptr is required from the start, since opening and the asynchronous calls
    // use shared_from_this.
    return std::shared_ptr<AppServiceConnection>(new AppServiceConnection());
}

std::pair<std::shared_ptr<AppServiceConnection>, std::shared_ptr<AppServiceConnection>>
AppServiceConnection::CreatePair(const std::string& appServiceName, const std::string& packageFamilyName) {
    auto caller = Create();
    auto service = Create();
    // Written without locking, as nobody else can reach the new objects yet.
    caller->name_ = service->name_ = appServiceName;
    caller->familyName_ = service->familyName_ = packageFamilyName;
    Link(caller, service);
    return {caller, service};
}

void AppServiceConnection::Link(const std::shared_ptr<AppServiceConnection>& a,
                                const std::shared_ptr<AppServiceConnection>& b) {
    auto channel = std::make_shared<Detail::AppServiceChannel>();
    {
        // The first lock is dropped before the second is taken, so two links naming the same ends
        // in opposite order cannot deadlock.
        std::lock_guard lock(a->mutex_);
        a->channel_ = channel;
        a->peer_ = b;
        a->state_ = State::Open;
    }
    std::lock_guard lock(b->mutex_);
    b->channel_ = channel;
    b->peer_ = a;
    b->state_ = State::Open;
}

// Unlike Close, this leaves the object reusable. It does not mark the channel closed, so the
// caller has to close the other end itself.
void AppServiceConnection::Unlink() {
    std::lock_guard lock(mutex_);
    state_ = State::Unopened;
    channel_.reset();
    peer_.reset();
}

// Dropping the last reference to an end therefore fails its waiting requests instead of leaving
// their senders blocked.
AppServiceConnection::~AppServiceConnection() { Close(); }

std::string AppServiceConnection::AppServiceName() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void AppServiceConnection::AppServiceName(std::string name) {
    std::lock_guard lock(mutex_);
    // The catalog reads the name when opening; a change after that does not redirect the
    // connection.
    name_ = std::move(name);
}

std::string AppServiceConnection::PackageFamilyName() const {
    std::lock_guard lock(mutex_);
    return familyName_;
}

void AppServiceConnection::PackageFamilyName(std::string familyName) {
    std::lock_guard lock(mutex_);
    familyName_ = std::move(familyName);
}

AppServiceConnectionStatus AppServiceConnection::Open() {
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Closed) throw ObjectClosedError();
        if (state_ == State::Open) throw IllegalMethodCallError();
    }
    // Called unlocked, because Connect reads the names and links the ends, which locks this mutex
    // again.
    return AppServiceCatalog::Connect(shared_from_this());
}

std::future<AppServiceConnectionStatus> AppServiceConnection::OpenAsync() {
    auto self = shared_from_this();
    return ThreadPool::Default().Run([self] { return self->Open(); });
}

AppServiceResponse AppServiceConnection::SendMessage(const ValueSet& message) {
    std::shared_ptr<Detail::AppServiceChannel> channel;
    std::shared_ptr<AppServiceConnection> peer;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Unopened) throw IllegalMethodCallError();
        if (state_ == State::Closed) throw ObjectClosedError();
        channel = channel_;
        // Empty when the other end has been destroyed; the send then returns Failure.
        peer = peer_.lock();
    }
    auto request = std::make_shared<Detail::AppServiceRequestState>(message);
    {
        std::lock_guard lock(channel->mutex);
        // The closed check and the registration share one lock. A concurrent Close either is seen
        // here or finds the request in the list, so no sender is missed.
        if (channel->closed || !peer) return AppServiceResponse(AppServiceResponseStatus::Failure, std::nullopt);
        std::erase_if(channel->pending, [](const auto& w) { return w.expired(); });
        channel->pending.push_back(request);
    }
    auto answer = request->answer.get_future();
    try {
        peer->RequestReceived.Raise(peer, AppServiceRequestReceivedEventArgs(request));
    } catch (...) {
        // A failing handler ends its part of the request; the platform keeps the connection.
    }
    request->Release();
    // The wait must not keep the other end alive: if its owner lets go of it meanwhile, its
    // destructor closes the channel and wakes this sender with Failure.
    peer.reset();
    return answer.get();
}

std::future<AppServiceResponse> AppServiceConnection::SendMessageAsync(ValueSet message) {
    auto self = shared_from_this();
    // The captured pointer keeps the connection alive until the answer arrives. The pool's task
    // blocks for that whole time.
    return ThreadPool::Default().Run([self, message = std::move(message)] { return self->SendMessage(message); });
}

void AppServiceConnection::Close() {
    std::shared_ptr<Detail::AppServiceChannel> channel;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        // Only this end becomes Closed. The other stays Open, so its next send returns Failure,
        // whereas a send from here throws ObjectClosedError.
        channel = channel_;
    }
    // An end that was never opened has no channel and no waiting requests.
    if (!channel) return;
    std::vector<std::weak_ptr<Detail::AppServiceRequestState>> pending;
    {
        std::lock_guard lock(channel->mutex);
        channel->closed = true;
        pending.swap(channel->pending);
    }
    // Settled outside the channel's lock. Requests already answered ignore the Failure, and
    // expired ones are skipped.
    for (const auto& w : pending)
        if (auto request = w.lock()) request->Settle(AppServiceResponseStatus::Failure, std::nullopt);
}

bool AppServiceConnection::IsClosed() const {
    std::shared_ptr<Detail::AppServiceChannel> channel;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Closed) return true;
        channel = channel_;
    }
    // An unopened connection counts as not closed; a linked one counts as closed once either end
    // has closed.
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    return channel->closed;
}

}  // namespace Velmo::Platform::WinRT
