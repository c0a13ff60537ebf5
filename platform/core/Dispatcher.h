#pragma once
// A thread with a work queue: the UI thread and the JavaScript thread are dispatchers. Work runs with the
// CallContext of the code that posted it.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Clock.h"

namespace Velmo::Platform {

class Dispatcher {
    struct State;

public:
    // Posts work to one dispatcher's thread. A copyable handle that may outlive the dispatcher: once it has
    // shut down, posting queues nothing. What asynchronous work keeps to come back to the thread it began on.
    class Handle {
    public:
        Handle() = default;
        explicit operator bool() const { return !state_.expired(); }
        // Queues the work with the CallContext of the poster; false when the dispatcher is gone.
        bool TryPost(std::function<void()> work) const;

    private:
        friend class Dispatcher;
        explicit Handle(std::weak_ptr<State> state) : state_(std::move(state)) {}
        std::weak_ptr<State> state_;
    };

    explicit Dispatcher(std::string name, Clock& clock = Clock::Current());
    ~Dispatcher();  // runs what is queued, then joins the thread; delayed work not yet due is dropped
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    void Post(std::function<void()> work);
    // Post that says whether the work was queued (false: the dispatcher has shut down).
    bool TryPost(std::function<void()> work);
    void PostDelayed(Duration delay, std::function<void()> work);
    bool HasThreadAccess() const;
    // The dispatcher whose thread runs the caller, or null on any other thread. Use it while the caller's
    // work runs (to post follow-up work to the same thread), never keep it: keep its GetHandle() instead.
    static Dispatcher* Current();
    const std::string& Name() const;

    // Runs work on the dispatcher and waits for it; runs it inline when already on the dispatcher.
    void RunSync(const std::function<void()>& work);

    Handle GetHandle() const { return Handle(state_); }
    // The calling thread's dispatcher as a handle; an empty handle on a thread that is no dispatcher's.
    static Handle CurrentHandle() {
        auto* current = Current();
        return current ? current->GetHandle() : Handle();
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace Velmo::Platform
