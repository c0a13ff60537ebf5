/*
 * Keeps the current call in a thread-local pointer, which Scope replaces and later restores;
 * scopes must therefore nest.
 */
#include "platform/core/CallContext.h"

namespace Velmo::Platform {

namespace {
thread_local std::shared_ptr<CallContext> t_current;
}  // namespace

std::shared_ptr<CallContext> CallContext::Current() { return t_current; }

CallContext::Scope::Scope(std::shared_ptr<CallContext> context) : previous_(std::move(t_current)) {
    t_current = std::move(context);
}

CallContext::Scope::~Scope() { t_current = std::move(previous_); }

std::function<void()> CallContext::Bind(std::function<void()> work) {
    if (!t_current) return work;
    // The copy keeps the context alive until the work is destroyed, whichever thread runs it.
    return [context = t_current, work = std::move(work)] {
        Scope scope(context);
        work();
    };
}

}  // namespace Velmo::Platform
