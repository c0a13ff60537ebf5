/*
 * Drives an action from pending to done through a single function, Finish, which records the
 * outcome, settles the future and runs the waiting continuations. Pool work and clock timers both
 * hold a shared pointer to the action, so it survives until they complete it even if the caller
 * drops it.
 */
#include "platform/winrt/AsyncAction.h"

#include <stdexcept>

#include "platform/core/ThreadPool.h"

namespace Velmo::Platform::WinRT {

AsyncAction::AsyncAction() : future_(promise_.get_future().share()) {}

std::shared_ptr<AsyncAction> AsyncAction::Create() { return std::shared_ptr<AsyncAction>(new AsyncAction()); }

std::shared_ptr<AsyncAction> AsyncAction::CompletedAction() {
    auto a = Create();
    a->SetCompleted();
    return a;
}

std::shared_ptr<AsyncAction> AsyncAction::Run(std::function<void()> work) {
    auto a = Create();
    ThreadPool::Default().Submit([a, work = std::move(work)] {
        try {
            work();
            a->SetCompleted();
        } catch (...) {
            a->SetFailed(std::current_exception());
        }
    });
    return a;
}

std::shared_ptr<AsyncAction> AsyncAction::Delay(Duration delay, Clock& clock) {
    auto a = Create();
    clock.ScheduleAfter(delay, [a] { a->SetCompleted(); });
    return a;
}

void AsyncAction::SetCompleted() { Finish(nullptr); }

void AsyncAction::SetFailed(std::exception_ptr error) {
    // Finish reads a null error as success, so a null passed here is replaced by a real exception.
    Finish(error ? error : std::make_exception_ptr(std::runtime_error("The operation failed.")));
}

void AsyncAction::Finish(std::exception_ptr error) {
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(mutex_);
        if (done_) return;
        done_ = true;
        error_ = error;
        // Taking the list under the lock that sets done_ means a continuation is either in this
        // batch or sees done_ in Completed and runs there; none is lost or run twice.
        run.swap(continuations_);
    }
    if (error) {
        promise_.set_exception(error);
    } else {
        promise_.set_value();
    }
    // Runs unlocked and after the future is settled, so a continuation can call GetResults or
    // Completed on this action.
    for (auto& c : run) c();
}

void AsyncAction::Completed(std::function<void()> continuation) {
    {
        std::lock_guard lock(mutex_);
        if (!done_) {
            continuations_.push_back(std::move(continuation));
            return;
        }
    }
    continuation();
}

bool AsyncAction::IsDone() const {
    std::lock_guard lock(mutex_);
    return done_;
}

void AsyncAction::GetResults() const {
    std::lock_guard lock(mutex_);
    if (!done_) throw std::logic_error("The operation has not completed yet.");
    if (error_) std::rethrow_exception(error_);
}

}  // namespace Velmo::Platform::WinRT
