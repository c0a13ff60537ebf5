#pragma once
// An asynchronous operation that completes once with a result or a failure. A continuation added with
// Completed runs once the operation is done: on the completing thread, or at once on the caller's thread
// when it is already done. Code that waits for it continues in a continuation instead of blocking a thread.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Velmo::Platform::WinRT {

template <class T>
class AsyncOperation : public std::enable_shared_from_this<AsyncOperation<T>> {
public:
    using Continuation = std::function<void(AsyncOperation& operation)>;

    static std::shared_ptr<AsyncOperation> Create() { return std::shared_ptr<AsyncOperation>(new AsyncOperation()); }
    static std::shared_ptr<AsyncOperation> FromResult(T value) {
        auto op = Create();
        op->SetResult(std::move(value));
        return op;
    }

    // The first of these wins; later calls do nothing.
    void SetResult(T value) { Finish(std::move(value), nullptr); }
    void SetFailed(std::exception_ptr error) { Finish(std::nullopt, std::move(error)); }

    void Completed(Continuation continuation) {
        {
            std::lock_guard lock(mutex_);
            if (!done_) {
                continuations_.push_back(std::move(continuation));
                return;
            }
        }
        continuation(*this);
    }
    bool IsDone() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    // The result; rethrows the failure; throws std::logic_error while the operation is still running.
    T GetResults() const {
        std::lock_guard lock(mutex_);
        if (!done_) throw std::logic_error("The operation has not completed.");
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }
    // For callers outside the system's own flows (tests, the process entry).
    std::shared_future<T> Future() const { return future_; }

private:
    AsyncOperation() : future_(promise_.get_future().share()) {}
    void Finish(std::optional<T> value, std::exception_ptr error) {
        std::vector<Continuation> continuations;
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
            value_ = std::move(value);
            error_ = error;
            continuations.swap(continuations_);
            if (error_) {
                promise_.set_exception(error_);
            } else {
                promise_.set_value(*value_);
            }
        }
        for (auto& c : continuations) c(*this);
    }

    mutable std::mutex mutex_;
    bool done_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
    std::vector<Continuation> continuations_;
    std::promise<T> promise_;
    std::shared_future<T> future_;
};

template <class T>
using AsyncOperationPtr = std::shared_ptr<AsyncOperation<T>>;

}  // namespace Velmo::Platform::WinRT
