/*
 * Raises events towards JavaScript and reaches the host's shared services through one state block
 * that copied contexts share. EmitJSEvent tests liveness on the caller's thread, then posts a task
 * that tests it again under sinkMutex before calling the sink. Invalidate clears the flag under
 * that mutex, so an event already queued is dropped too. The property bag lives outside this
 * liveness scheme and guards its map with its own lock.
 */
#include "platform/react/ReactContext.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace Velmo::Platform::React {

std::any ReactPropertyBag::Get(const ReactPropertyName& name) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
    // The value is copied out under the lock. An absent name gives an empty any, just as a stored
    // empty any would.
    return it == values_.end() ? std::any{} : it->second;
}

void ReactPropertyBag::Set(const ReactPropertyName& name, std::any value) {
    std::lock_guard lock(mutex_);
    values_[name] = std::move(value);
}

void ReactPropertyBag::Remove(const ReactPropertyName& name) {
    std::lock_guard lock(mutex_);
    values_.erase(name);
}

struct ReactContext::State {
    EventSink sink;
    std::shared_ptr<ReactPropertyBag> properties;
    std::shared_ptr<Dispatcher> ui;
    std::shared_ptr<Dispatcher> js;
    std::atomic<bool> alive{true};
    // Held while an event is handed to the sink, and by Invalidate: once Invalidate has returned, no event
    // reaches the sink, so its owner may go even while a module (and this state) lives on.
    std::recursive_mutex sinkMutex;
};

ReactContext::ReactContext(EventSink sink, std::shared_ptr<ReactPropertyBag> properties, std::shared_ptr<Dispatcher> ui,
                           std::shared_ptr<Dispatcher> js)
    : state_(std::make_shared<State>()) {
    state_->sink = std::move(sink);
    state_->properties = std::move(properties);
    state_->ui = std::move(ui);
    state_->js = std::move(js);
}

bool ReactContext::IsAlive() const { return state_ && state_->alive.load(std::memory_order_acquire); }

void ReactContext::Invalidate() const {
    if (!state_) return;
    // Waits for a sink call running on another thread. The mutex is recursive, so the sink itself
    // may call Invalidate.
    std::lock_guard lock(state_->sinkMutex);
    state_->alive.store(false, std::memory_order_release);
}

void ReactContext::EmitJSEvent(std::string_view emitter, std::string_view eventName, JSValue args) const {
    if (!IsAlive()) return;
    // A lone value 5 becomes [5], while an array passes as it is.
    if (!args.is_array()) args = JSValue::array({std::move(args)});
    // The task owns the state and copies of both strings, because the context and the viewed text
    // may be gone when it runs.
    auto state = state_;
    state->js->Post([state, emitter = std::string(emitter), name = std::string(eventName), args = std::move(args)] {
        std::lock_guard lock(state->sinkMutex);
        if (state->alive.load(std::memory_order_acquire) && state->sink) state->sink(emitter, name, args);
    });
}

ReactPropertyBag& ReactContext::Properties() const {
    if (!state_) throw std::logic_error("The React context is not set.");
    return *state_->properties;
}

Dispatcher& ReactContext::UIDispatcher() const {
    if (!state_) throw std::logic_error("The React context is not set.");
    return *state_->ui;
}

Dispatcher& ReactContext::JSDispatcher() const {
    if (!state_) throw std::logic_error("The React context is not set.");
    return *state_->js;
}

}  // namespace Velmo::Platform::React
