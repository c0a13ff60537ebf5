#pragma once
// The call the running code works for: a request of the JavaScript side, say. Work handed to the thread
// pool or to a dispatcher runs with the context of the code that handed it over, so code several hops away
// from its call (a method body on the pool, a continuation on the JavaScript thread) still reaches it.
// Outside any call there is none.
#include <functional>
#include <memory>

namespace Velmo::Platform {

class CallContext {
public:
    virtual ~CallContext() = default;

    // The application ends on this call's behalf before the call can answer (it asked for a restart that
    // was accepted): whoever waits for its answer stops waiting for it.
    virtual void Abandon() = 0;

    static std::shared_ptr<CallContext> Current();

    // Makes `context` current on this thread for the scope's life.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<CallContext> context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<CallContext> previous_;
    };

    // `work`, made to run with the current context (returned as it is when there is none).
    static std::function<void()> Bind(std::function<void()> work);
};

}  // namespace Velmo::Platform
