#pragma once
// A promise handed to a module method. It settles exactly once, from any thread; later calls do nothing.
// A promise dropped without being settled is rejected, so every call gets an answer.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/react/JSValue.h"

namespace Velmo::Platform::React {

namespace Detail {
struct PromiseState {
    PromiseState(std::function<void(JSValue)> onResolve, std::function<void(const ReactError&)> onReject)
        : resolve(std::move(onResolve)), reject(std::move(onReject)) {}
    ~PromiseState() {
        if (TrySettle() && reject) reject(ReactError{"The promise was dropped without being settled.", nullptr});
    }
    bool TrySettle() {
        bool expected = false;
        return settled.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
    }
    std::atomic<bool> settled{false};
    std::function<void(JSValue)> resolve;
    std::function<void(const ReactError&)> reject;
};
}  // namespace Detail

class ReactPromiseBase {
public:
    explicit ReactPromiseBase(std::shared_ptr<Detail::PromiseState> state) : state_(std::move(state)) {}
    void Reject(const ReactError& error) const {
        if (state_->TrySettle() && state_->reject) state_->reject(error);
    }
    void Reject(const std::string& message) const { Reject(ReactError{message, nullptr}); }
    bool IsSettled() const { return state_->settled.load(std::memory_order_acquire); }

protected:
    void ResolveValue(JSValue v) const {
        if (state_->TrySettle() && state_->resolve) state_->resolve(std::move(v));
    }
    std::shared_ptr<Detail::PromiseState> state_;
};

template <class T>
class ReactPromise : public ReactPromiseBase {
public:
    using ReactPromiseBase::ReactPromiseBase;
    // Shares the settlement of another promise (the host's untyped promise behind a typed method).
    explicit ReactPromise(const ReactPromiseBase& shared) : ReactPromiseBase(shared) {}
    void Resolve(const T& value) const { ResolveValue(ToJSValue(value)); }
};

template <>
class ReactPromise<void> : public ReactPromiseBase {
public:
    using ReactPromiseBase::ReactPromiseBase;
    explicit ReactPromise(const ReactPromiseBase& shared) : ReactPromiseBase(shared) {}
    void Resolve() const { ResolveValue(nullptr); }
};

}  // namespace Velmo::Platform::React
