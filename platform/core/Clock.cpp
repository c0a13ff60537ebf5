/*
 * Runs callbacks at due times, on real time or on time a test moves by hand. Both clocks keep
 * their callbacks in a DueList guarded by their own mutex, and both release it before handing a
 * callback on, so a callback can schedule or cancel without deadlock. RealClock passes due
 * callbacks to the thread pool from one timer thread, while ManualClock runs them inside Advance.
 * Timer ties one scheduled callback to an object's lifetime.
 */
#include "platform/core/Clock.h"

#include <atomic>
#include <condition_variable>
#include <thread>
#include <vector>

#include "platform/core/ThreadPool.h"

namespace Velmo::Platform {
namespace {

// Real time: one timer thread keeps the due list and hands each due callback to the thread pool.
class RealClock final : public Clock {
public:
    RealClock() : thread_([this] { Run(); }) { thread_.detach(); }
    SteadyTime Now() const override { return std::chrono::steady_clock::now(); }
    WallTime WallNow() const override { return std::chrono::system_clock::now(); }
    TimerId ScheduleAt(SteadyTime due, std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        TimerId id = due_.Add(due, std::move(fn));
        // Wakes the timer thread because the new callback may be due before the one it is sleeping
        // towards.
        cv_.notify_one();
        return id;
    }
    // Once Run has taken a callback off the list this returns false, and the callback still goes
    // to the pool.
    bool Cancel(TimerId id) override {
        std::lock_guard lock(mutex_);
        return due_.Remove(id);
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        // Each wait is followed by a fresh look at the list, since a wake-up may be spurious or
        // the list may have changed meanwhile.
        for (;;) {
            if (due_.Empty()) {
                cv_.wait(lock);
                continue;
            }
            if (due_.Earliest() > std::chrono::steady_clock::now()) {
                cv_.wait_until(lock, due_.Earliest());
                continue;
            }
            auto fn = due_.PopEarliest();
            lock.unlock();
            ThreadPool::Default().Submit(std::move(fn));
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    ClockInternal::DueList due_;
    // Declared last so that the mutex, the condition variable and the list are constructed before
    // the thread starts using them.
    std::thread thread_;
};

std::atomic<Clock*> g_current{nullptr};

}  // namespace

namespace ClockInternal {
std::uint64_t DueList::Add(SteadyTime due, std::function<void()> fn) {
    std::uint64_t id = next_++;
    // A multimap keeps equal due times in the order they were added, so such callbacks are popped
    // first come, first served.
    due_.emplace(due, std::make_pair(id, std::move(fn)));
    return id;
}

// Searches by id through the whole list, as it is sorted by due time; the cost grows with the
// number pending.
bool DueList::Remove(std::uint64_t id) {
    for (auto it = due_.begin(); it != due_.end(); ++it) {
        if (it->second.first == id) {
            due_.erase(it);
            return true;
        }
    }
    return false;
}

// The list must not be empty. The callback is moved out before its entry is erased.
std::function<void()> DueList::PopEarliest() {
    auto first = due_.begin();
    auto fn = std::move(first->second.second);
    due_.erase(first);
    return fn;
}
}  // namespace ClockInternal

Clock& Clock::Real() {
    static RealClock* clock = new RealClock();  // never destroyed: timers may fire during exit
    return *clock;
}

// The caller keeps ownership of a replacement clock, which must outlive its use here.
Clock& Clock::Current() {
    Clock* c = g_current.load(std::memory_order_acquire);
    return c ? *c : Real();
}

void Clock::SetCurrent(Clock* clock) { g_current.store(clock, std::memory_order_release); }

ManualClock::ManualClock() : now_(SteadyTime{} + std::chrono::hours(1)), wall_(std::chrono::system_clock::now()) {}

SteadyTime ManualClock::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

WallTime ManualClock::WallNow() const {
    std::lock_guard lock(mutex_);
    return wall_;
}

Clock::TimerId ManualClock::ScheduleAt(SteadyTime due, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    auto id = due_.Add(due, std::move(fn));
    scheduled_.notify_all();
    return id;
}

bool ManualClock::Cancel(TimerId id) {
    std::lock_guard lock(mutex_);
    return due_.Remove(id);
}

// Steps from one due time to the next, so each callback sees its own due time as Now. Advancing 10
// s with callbacks due after 3 s and 7 s stops at 3, 7 and then 10.
void ManualClock::Advance(Duration by) {
    std::unique_lock lock(mutex_);
    const SteadyTime target = now_ + by;
    // Callbacks may schedule further callbacks; those that fall due within the advance run too.
    while (!due_.Empty() && due_.Earliest() <= target) {
        // A callback scheduled for a past time runs without turning the clock back.
        if (due_.Earliest() > now_) {
            wall_ += due_.Earliest() - now_;
            now_ = due_.Earliest();
        }
        auto fn = due_.PopEarliest();
        lock.unlock();
        fn();
        lock.lock();
    }
    wall_ += target - now_;
    now_ = target;
}

void ManualClock::SetWallTime(WallTime wall) {
    std::lock_guard lock(mutex_);
    // Changes wall time alone; steady time and due callbacks are unaffected.
    wall_ = wall;
}

std::size_t ManualClock::PendingCount() const {
    std::lock_guard lock(mutex_);
    return due_.Size();
}

bool ManualClock::WaitForPending(std::size_t count, std::chrono::milliseconds realTimeout) const {
    std::unique_lock lock(mutex_);
    return scheduled_.wait_for(lock, realTimeout, [&] { return due_.Size() >= count; });
}

Timer::Timer(Clock& clock, Duration delay, std::function<void()> fn)
    : clock_(clock), id_(clock.ScheduleAfter(delay, std::move(fn))) {}

Timer::~Timer() { Cancel(); }

// Repeating this is harmless: ids are not reused, so a second call finds nothing and returns
// false.
bool Timer::Cancel() { return clock_.Cancel(id_); }

}  // namespace Velmo::Platform
