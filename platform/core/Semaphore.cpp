/*
 * Passes released counts straight to waiting callers. A queued Waiter ends in one of two ways,
 * both decided under the state's mutex: Release grants it, or its timer marks it timed out. Either
 * one takes it off the queue, and the waiting thread then reads the outcome.
 */
#include "platform/core/Semaphore.h"

#include <algorithm>

namespace Velmo::Platform {

Semaphore::Semaphore(std::size_t initialCount) : state_(std::make_shared<State>()) { state_->count = initialCount; }

bool Semaphore::Wait(Duration timeout, Clock& clock) {
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count > 0 && state_->waiters.empty()) {
            --state_->count;
            return true;
        }
        if (timeout <= Duration::zero()) return false;
        state_->waiters.push_back(waiter);
    }
    // The timer is set outside the lock: its callback takes it.
    Timer timer(clock, timeout, [state = state_, waiter] {
        {
            std::lock_guard lock(state->mutex);
            // The grant came first and stands; timing out now would lose the count.
            if (waiter->granted) return;
            waiter->timedOut = true;
            state->waiters.erase(std::remove(state->waiters.begin(), state->waiters.end(), waiter),
                                 state->waiters.end());
        }
        state->changed.notify_all();
    });
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return waiter->granted || waiter->timedOut; });
    return waiter->granted;
}

void Semaphore::Release() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->waiters.empty()) {
            ++state_->count;
            return;
        }
        state_->waiters.front()->granted = true;
        state_->waiters.pop_front();
    }
    // All waits share one condition variable, so waking a single thread might pick one that was
    // not granted.
    state_->changed.notify_all();
}

}  // namespace Velmo::Platform
