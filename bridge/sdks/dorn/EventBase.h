#pragma once
// A subscription to one BIOS event that the WMI service forwards. Register starts listening for the
// event (a pool task nobody waits for) and adds the handler; UnRegister removes the handler and stops
// listening. The service's event texts reach WmiNotificationHandler on the RPC client's thread, which
// decodes them and calls the handlers one after the other with this object and the payload.
//
// Handlers compare by identity: a copy of a Handler is the same handler, a new one made from the same
// function is not. The handler list is guarded and each event walks a snapshot, so Register and UnRegister
// may race events. One object's starts and stops go out in call order: a stop after the start has gone
// out, a start after the stop before it was answered. An object dropped while subscribed sends no stop;
// its listening callback holds the object's state weakly and drops the events that arrive later. A class
// deriving from EventBase calls Detach() first in its destructor, so no event reaches a half-destroyed
// object.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "bridge/RpcClient.h"
#include "bridge/sdks/dorn/DornEventArgs.h"

namespace Qx::Bridge::Client::SDKs::DornSDK {

namespace Detail {

// One object's starts and stops of listening, sent in call order from the thread pool without any pool
// task waiting for another: each request, once it has gone out (a start) or been answered (a stop), hands
// the next one to the pool.
class ListeningRequests : public std::enable_shared_from_this<ListeningRequests> {
public:
    void Start(std::int32_t eventId, RpcProgressCallback callback);
    void Stop(std::int32_t eventId);
    // Blocks until every stop requested so far was answered and every start has gone out.
    void WaitUntilSent();

private:
    struct Request {
        bool start;
        std::int32_t eventId;
        RpcProgressCallback callback;
    };
    void Add(Request request);
    void RunNext();
    void Done();

    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<Request> queue_;
    bool busy_ = false;
};

// Lets events reach an object only while it lives: Run calls in while attached; Detach ends that and
// waits for the calls in progress on other threads.
class EventDelivery {
public:
    bool Run(const std::function<void()>& deliver);
    void Detach();

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool attached_ = true;
    std::vector<std::thread::id> running_;
};

}  // namespace Detail

template <class T>
class EventBase {
public:
    class Handler {
    public:
        using Function = std::function<void(EventBase<T>& sender, const DornEventArgs<T>& e)>;
        Handler() = default;  // no handler: Register adds nothing
        template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Handler> &&
                                                    std::is_invocable_v<F&, EventBase<T>&, const DornEventArgs<T>&>>>
        Handler(F f) : function_(std::make_shared<const Function>(std::move(f))) {}

        explicit operator bool() const { return function_ && *function_; }
        void operator()(EventBase<T>& sender, const DornEventArgs<T>& e) const { (*function_)(sender, e); }
        friend bool operator==(const Handler& a, const Handler& b) { return a.function_ == b.function_; }

    private:
        std::shared_ptr<const Function> function_;
    };

    virtual ~EventBase() { Detach(); }
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

    // False, with nothing changed, when a subscription is in force.
    bool Register(Handler eventHandler) {
        std::lock_guard lock(mutex_);
        if (bIsWmiEventRegistered) return false;
        requests_->Start(nEventId, ListeningCallback());
        if (eventHandler) handlers_.push_back(std::move(eventHandler));
        bIsWmiEventRegistered = true;
        return true;
    }

    // False, with nothing changed, when none is in force. Listening stops even when other handlers remain,
    // and a handler that is not in the list leaves the list as it is.
    bool UnRegister(const Handler& eventHandler) {
        std::lock_guard lock(mutex_);
        if (!bIsWmiEventRegistered) return false;
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            if (*it == eventHandler) {
                handlers_.erase(std::next(it).base());
                break;
            }
        }
        requests_->Stop(nEventId);
        bIsWmiEventRegistered = false;
        return true;
    }

    // One event text of the service; raises the handlers when it is this object's event.
    virtual void WmiNotificationHandler(const std::string& szData) = 0;

    std::int32_t EventId() const { return nEventId; }
    bool IsRegistered() const {
        std::lock_guard lock(mutex_);
        return bIsWmiEventRegistered;
    }
    // Blocks until this object's stops so far were answered and its starts have gone out (a tool that
    // exits after UnRegister waits here).
    void WaitUntilSent() { requests_->WaitUntilSent(); }

protected:
    explicit EventBase(std::int32_t eventId) : nEventId(eventId) {}

    // Ends the delivery of events to this object; waits for deliveries in progress on other threads.
    void Detach() { delivery_->Detach(); }

    // Calls the handlers of the moment with this object and the payload; a handler's exception ends the
    // calls of this event and reaches the caller.
    void Raise(T data) {
        std::vector<Handler> handlers;
        {
            std::lock_guard lock(mutex_);
            handlers = handlers_;
        }
        if (handlers.empty()) return;
        const DornEventArgs<T> args(std::move(data));
        for (const auto& handler : handlers) handler(*this, args);
    }

    const std::int32_t nEventId;

private:
    RpcProgressCallback ListeningCallback() {
        return [delivery = std::weak_ptr<Detail::EventDelivery>(delivery_), self = this](const std::string& text) {
            if (auto d = delivery.lock()) d->Run([&] { self->WmiNotificationHandler(text); });
        };
    }

    mutable std::mutex mutex_;
    bool bIsWmiEventRegistered = false;
    std::vector<Handler> handlers_;
    std::shared_ptr<Detail::ListeningRequests> requests_ = std::make_shared<Detail::ListeningRequests>();
    std::shared_ptr<Detail::EventDelivery> delivery_ = std::make_shared<Detail::EventDelivery>();
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK
