#pragma once
// An asynchronous operation that completes once with a result of type T, or with a failure. It is an
// AsyncAction (the same continuation rules) that also carries the result.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/ThreadPool.h"
#include "platform/winrt/AsyncAction.h"

namespace Velmo::Platform::WinRT {

template <class T>
class AsyncOperation {
public:
    static std::shared_ptr<AsyncOperation> Create() { return std::shared_ptr<AsyncOperation>(new AsyncOperation()); }
    // Runs work on the thread pool; its value or exception completes the operation.
    template <class F>
    static std::shared_ptr<AsyncOperation> Run(F work) {
        auto op = Create();
        ThreadPool::Default().Submit([op, work = std::move(work)]() mutable {
            try {
                op->SetResult(work());
            } catch (...) {
                op->SetFailed(std::current_exception());
            }
        });
        return op;
    }

    // The first of these wins; later calls do nothing.
    void SetResult(T value) {
        {
            std::lock_guard lock(mutex_);
            if (settled_) return;
            settled_ = true;
            result_ = std::move(value);
        }
        action_->SetCompleted();
    }
    void SetFailed(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (settled_) return;
            settled_ = true;
        }
        action_->SetFailed(error);
    }

    // Runs once the operation is done: on the completing thread, or at once when it is done already.
    void Completed(std::function<void()> continuation) { action_->Completed(std::move(continuation)); }
    bool IsDone() const { return action_->IsDone(); }
    // The result; rethrows the failure; throws std::logic_error while the operation is still running.
    T GetResults() const {
        action_->GetResults();
        std::lock_guard lock(mutex_);
        return *result_;
    }
    // For callers outside the system's own flows (tests, the process entry).
    std::shared_future<void> Future() const { return action_->Future(); }

private:
    AsyncOperation() : action_(AsyncAction::Create()) {}
    mutable std::mutex mutex_;
    bool settled_ = false;
    std::optional<T> result_;
    std::shared_ptr<AsyncAction> action_;
};

}  // namespace Velmo::Platform::WinRT
