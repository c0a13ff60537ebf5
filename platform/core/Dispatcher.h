#pragma once
// A thread with a work queue: the UI thread and the JavaScript thread are dispatchers. Work runs with the
// CallContext of the code that posted it.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Clock.h"

namespace Velmo::Platform {

class Dispatcher {
public:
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
    // work runs (to post follow-up work to the same thread), never keep it.
    static Dispatcher* Current();
    const std::string& Name() const;

    // Runs work on the dispatcher and waits for it; runs it inline when already on the dispatcher.
    void RunSync(const std::function<void()>& work);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace Velmo::Platform
