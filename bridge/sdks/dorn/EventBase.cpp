/*
 * Sends one object's start and stop requests one at a time, and gates event delivery against the
 * object's destruction. Add queues a request and starts a chain of pool tasks if none is running;
 * each RunNext sends the front request, then Done submits the next task or marks the queue idle.
 * EventDelivery separately tracks which threads are inside a delivery, so that Detach can close
 * the gate and wait for them.
 */
#include "bridge/sdks/dorn/EventBase.h"

#include <algorithm>

#include "bridge/sdks/wmi/WMIHelper.h"
#include "platform/core/ThreadPool.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Detail {

using WMISDK::WMIHelper;

void ListeningRequests::Start(std::int32_t eventId, RpcProgressCallback callback) {
    Add({true, eventId, std::move(callback)});
}

void ListeningRequests::Stop(std::int32_t eventId) { Add({false, eventId, {}}); }

void ListeningRequests::Add(Request request) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(request));
    // At most one RunNext is pending or running while busy_ is set, which is what keeps the call
    // order.
    if (busy_) return;
    busy_ = true;
    ::Velmo::Platform::ThreadPool::Default().Submit([self = shared_from_this()] { self->RunNext(); });
}

void ListeningRequests::RunNext() {
    Request request;
    {
        std::lock_guard lock(mutex_);
        request = std::move(queue_.front());
        queue_.pop_front();
    }
    // The service's answers are not looked at: a failure leaves the object registered and silent.
    try {
        if (request.start)
            // Opens here and sends the registration from the pool; it runs until its stop, and nobody waits.
            WMIHelper::StartBiosEventListeningAsync<std::int32_t>(std::move(request.callback), request.eventId);
        else
            WMIHelper::StopBiosEventListeningAsync<std::int32_t>.Run(request.eventId);
    } catch (...) {}
    // Reached after an exception too; otherwise busy_ would stay set and WaitUntilSent would block
    // forever.
    Done();
}

void ListeningRequests::Done() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) {
        busy_ = false;
        idle_.notify_all();
        return;
    }
    ::Velmo::Platform::ThreadPool::Default().Submit([self = shared_from_this()] { self->RunNext(); });
}

void ListeningRequests::WaitUntilSent() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !busy_; });
}

bool EventDelivery::Run(const std::function<void()>& deliver) {
    {
        std::lock_guard lock(mutex_);
        if (!attached_) return false;
        // Recorded under the same lock as the check, so Detach either stops this call or sees its
        // entry.
        running_.push_back(std::this_thread::get_id());
    }
    struct Finish {
        EventDelivery& d;
        ~Finish() {
            std::lock_guard lock(d.mutex_);
            // Removes a single entry, since a nested delivery lists the same thread twice.
            d.running_.erase(std::find(d.running_.begin(), d.running_.end(), std::this_thread::get_id()));
            d.done_.notify_all();
        }
    } finish{*this};
    deliver();
    return true;
}

void EventDelivery::Detach() {
    std::unique_lock lock(mutex_);
    attached_ = false;
    // A handler that drops its own event object must not wait for itself.
    const auto self = std::this_thread::get_id();
    done_.wait(lock,
               [&] { return std::all_of(running_.begin(), running_.end(), [&](auto id) { return id == self; }); });
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Detail
