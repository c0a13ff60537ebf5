#pragma once
// An asynchronous action that completes once, with success or a failure. A continuation added with
// Completed runs once the action is done: on the completing thread, or at once on the caller's thread when
// it is already done. Waiting code continues in a continuation instead of blocking a thread.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Clock.h"

namespace Velmo::Platform::WinRT {

class AsyncAction : public std::enable_shared_from_this<AsyncAction> {
public:
    static std::shared_ptr<AsyncAction> Create();
    // Done already (a successful no-op).
    static std::shared_ptr<AsyncAction> CompletedAction();
    // Runs work on the thread pool; its exception, if any, is the action's failure.
    static std::shared_ptr<AsyncAction> Run(std::function<void()> work);
    // Completes `delay` after now on the clock (a timer, not a waiting thread).
    static std::shared_ptr<AsyncAction> Delay(Duration delay, Clock& clock = Clock::Current());

    // The first of these wins; later calls do nothing.
    void SetCompleted();
    void SetFailed(std::exception_ptr error);

    void Completed(std::function<void()> continuation);
    bool IsDone() const;
    // Rethrows the failure; throws std::logic_error while the action is still running.
    void GetResults() const;
    // For callers outside the system's own flows (tests, the process entry).
    std::shared_future<void> Future() const { return future_; }

private:
    AsyncAction();
    void Finish(std::exception_ptr error);

    mutable std::mutex mutex_;
    bool done_ = false;
    std::exception_ptr error_;
    std::vector<std::function<void()>> continuations_;
    std::promise<void> promise_;
    std::shared_future<void> future_;
};

}  // namespace Velmo::Platform::WinRT
