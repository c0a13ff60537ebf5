#pragma once
// A counting semaphore whose bounded waits are timers on a Clock, so tests advance a ManualClock instead of
// waiting. Waiters are served in arrival order.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/core/Clock.h"

namespace Velmo::Platform {

class Semaphore {
public:
    explicit Semaphore(std::size_t initialCount);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Takes one count, waiting until one is released or until `timeout` has passed on the clock; false when
    // the wait ended without a count (nothing was taken).
    bool Wait(Duration timeout, Clock& clock = Clock::Current());
    // Gives one count back: to the longest waiting caller, else to the semaphore.
    void Release();

private:
    struct Waiter {
        bool granted = false;
        bool timedOut = false;
    };
    // Shared with the timers of the waits, which may still run when a wait has returned.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t count = 0;
        std::deque<std::shared_ptr<Waiter>> waiters;
    };
    std::shared_ptr<State> state_;
};

}  // namespace Velmo::Platform
