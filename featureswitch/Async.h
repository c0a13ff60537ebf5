#pragma once
// Results that arrive later, continued instead of waited for. An Async<T> completes once, with a value or a
// failure; Then(fn) runs fn with the settled result on the thread that completes it (at once on the calling
// thread when it is already done), so a chain of steps holds no thread while a step's work runs elsewhere.
// fn may return a value or another Async, whose outcome becomes the chain's. Run(fn) starts fn's blocking
// core on the process thread pool. AsyncSemaphore admits one holder at a time; the others wait as
// continuations, not as parked threads.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/SerialQueue.h"
#include "platform/core/ThreadPool.h"

namespace QX::AppFramework::FeatureSwitch {

template <class T>
class Async;
template <class T>
class AsyncSource;

namespace Detail {
struct Nothing {};
template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, Nothing, T>;

template <class T>
struct AsyncState {
    std::mutex mutex;
    std::condition_variable settled;
    bool done = false;
    std::optional<Stored<T>> value;
    std::exception_ptr error;
    std::vector<std::function<void(const Async<T>&)>> continuations;
};

template <class R>
struct AsyncTraits : std::false_type {};
template <class U>
struct AsyncTraits<Async<U>> : std::true_type {
    using Value = U;
};

// Calls fn and completes source with what it returns or throws.
template <class T, class F>
void Complete(const AsyncSource<T>& source, F& fn) noexcept {
    try {
        if constexpr (std::is_void_v<T>) {
            fn();
            source.SetValue();
        } else {
            source.SetValue(fn());
        }
    } catch (...) {
        source.SetError(std::current_exception());
    }
}
}  // namespace Detail

template <class T>
class Async {
public:
    using Value = T;

    // Already done.
    template <class... V>
    static Async FromValue(V&&... value) {
        AsyncSource<T> source;
        source.SetValue(std::forward<V>(value)...);
        return source.Result();
    }
    static Async FromError(std::exception_ptr error) {
        AsyncSource<T> source;
        source.SetError(std::move(error));
        return source.Result();
    }
    // fn's blocking core on the thread pool; its value or exception completes the result.
    template <class F>
    static Async Run(F fn) {
        AsyncSource<T> source;
        ::Velmo::Platform::ThreadPool::Default().Submit(
            [source, fn = std::move(fn)]() mutable { Detail::Complete(source, fn); });
        return source.Result();
    }
    // The same, in the order of the queue's items.
    template <class F>
    static Async RunOn(::Velmo::Platform::SerialQueue& queue, F fn) {
        AsyncSource<T> source;
        queue.Post([source, fn = std::move(fn)]() mutable { Detail::Complete(source, fn); });
        return source.Result();
    }

    bool IsDone() const {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }
    bool HasFailed() const {
        std::lock_guard lock(state_->mutex);
        return state_->done && state_->error;
    }
    // The failure of a failed result; null otherwise.
    std::exception_ptr Error() const {
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }
    // The value of a done result; rethrows its failure. Throws std::logic_error while it is pending.
    const Detail::Stored<T>& Get() const {
        std::lock_guard lock(state_->mutex);
        if (!state_->done) throw std::logic_error("The result is not there yet.");
        if (state_->error) std::rethrow_exception(state_->error);
        return *state_->value;
    }
    // Blocks until done, then a copy of Get(). For tests and process entries only; the system's own flows
    // continue instead.
    Detail::Stored<T> Wait() const {
        {
            std::unique_lock lock(state_->mutex);
            state_->settled.wait(lock, [&] { return state_->done; });
        }
        return Get();
    }

    // Runs fn(settled) once done; see the header. A throw from fn fails the returned result.
    template <class F>
    auto Then(F fn) const {
        using R = std::decay_t<std::invoke_result_t<F&, const Async<T>&>>;
        if constexpr (Detail::AsyncTraits<R>::value) {
            using U = typename Detail::AsyncTraits<R>::Value;
            AsyncSource<U> source;
            OnDone([source, fn = std::move(fn)](const Async<T>& settled) mutable {
                std::optional<Async<U>> next;
                try {
                    next.emplace(fn(settled));
                } catch (...) {
                    source.SetError(std::current_exception());
                    return;
                }
                next->Forward(source);
            });
            return source.Result();
        } else {
            AsyncSource<R> source;
            OnDone([source, fn = std::move(fn)](const Async<T>& settled) mutable {
                auto call = [&]() -> R { return fn(settled); };
                Detail::Complete(source, call);
            });
            return source.Result();
        }
    }

    // Runs fn(settled) once done: on the completing thread, or at once when done already.
    void OnDone(std::function<void(const Async<T>&)> fn) const {
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->done) {
                state_->continuations.push_back(std::move(fn));
                return;
            }
        }
        fn(*this);
    }

    // Completes target with this result's outcome, once it has one.
    void Forward(const AsyncSource<T>& target) const {
        OnDone([target](const Async<T>& settled) {
            if (auto error = settled.Error()) return target.SetError(error);
            if constexpr (std::is_void_v<T>)
                target.SetValue();
            else
                target.SetValue(settled.Get());
        });
    }

private:
    friend class AsyncSource<T>;
    explicit Async(std::shared_ptr<Detail::AsyncState<T>> state) : state_(std::move(state)) {}
    std::shared_ptr<Detail::AsyncState<T>> state_;
};

// The side that completes an Async. The first completion wins; later ones do nothing.
template <class T>
class AsyncSource {
public:
    AsyncSource() : state_(std::make_shared<Detail::AsyncState<T>>()) {}
    Async<T> Result() const { return Async<T>(state_); }

    template <class... V>
    void SetValue(V&&... value) const {
        Finish([&] { state_->value.emplace(std::forward<V>(value)...); });
    }
    void SetError(std::exception_ptr error) const {
        Finish([&] { state_->error = std::move(error); });
    }

private:
    template <class Store>
    void Finish(Store store) const {
        std::vector<std::function<void(const Async<T>&)>> continuations;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->done) return;
            store();
            state_->done = true;
            continuations.swap(state_->continuations);
        }
        state_->settled.notify_all();
        Async<T> settled(state_);
        for (auto& continuation : continuations) continuation(settled);
    }

    std::shared_ptr<Detail::AsyncState<T>> state_;
};

// The Async that fn() starts; a throw from fn becomes a failed result.
template <class F>
auto Start(F fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    static_assert(Detail::AsyncTraits<R>::value, "Start takes a function that starts an Async");
    try {
        return fn();
    } catch (...) {
        return R::FromError(std::current_exception());
    }
}

// Done once every item is: the items' values in their order, or the failure of the first failed item in
// that order.
template <class T>
Async<std::vector<T>> WhenAll(std::vector<Async<T>> items) {
    AsyncSource<std::vector<T>> source;
    if (items.empty()) {
        source.SetValue();
        return source.Result();
    }
    auto all = std::make_shared<const std::vector<Async<T>>>(std::move(items));
    auto remaining = std::make_shared<std::atomic<std::size_t>>(all->size());
    for (const auto& item : *all)
        item.OnDone([all, remaining, source](const Async<T>&) {
            if (remaining->fetch_sub(1, std::memory_order_acq_rel) != 1) return;
            std::vector<T> values;
            values.reserve(all->size());
            for (const auto& done : *all) {
                if (auto error = done.Error()) return source.SetError(error);
                values.push_back(done.Get());
            }
            source.SetValue(std::move(values));
        });
    return source.Result();
}

// A semaphore with one slot, taken by WaitAsync and given back by Release. A waiter's continuation runs on
// the pool once the slot is handed to it.
class AsyncSemaphore {
public:
    Async<void> WaitAsync() {
        std::lock_guard lock(mutex_);
        if (!taken_) {
            taken_ = true;
            return Async<void>::FromValue();
        }
        waiters_.emplace_back();
        return waiters_.back().Result();
    }
    void Release() {
        std::optional<AsyncSource<void>> next;
        {
            std::lock_guard lock(mutex_);
            if (waiters_.empty()) {
                taken_ = false;
                return;
            }
            next = std::move(waiters_.front());
            waiters_.pop_front();
        }
        // Off the releasing thread, so a queue of waiters does not grow one stack.
        ::Velmo::Platform::ThreadPool::Default().Submit([source = std::move(*next)] { source.SetValue(); });
    }
    bool IsTakenForTesting() {
        std::lock_guard lock(mutex_);
        return taken_;
    }

private:
    std::mutex mutex_;
    bool taken_ = false;
    std::deque<AsyncSource<void>> waiters_;
};

}  // namespace QX::AppFramework::FeatureSwitch
