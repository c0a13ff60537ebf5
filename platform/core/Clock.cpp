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
        TimerId id = next_++;
        due_.emplace(due, std::make_pair(id, std::move(fn)));
        cv_.notify_one();
        return id;
    }
    bool Cancel(TimerId id) override {
        std::lock_guard lock(mutex_);
        for (auto it = due_.begin(); it != due_.end(); ++it) {
            if (it->second.first == id) {
                due_.erase(it);
                return true;
            }
        }
        return false;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (due_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = due_.begin();
            if (first->first > std::chrono::steady_clock::now()) {
                cv_.wait_until(lock, first->first);
                continue;
            }
            auto fn = std::move(first->second.second);
            due_.erase(first);
            lock.unlock();
            ThreadPool::Default().Submit(std::move(fn));
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    TimerId next_ = 1;
    std::multimap<SteadyTime, std::pair<TimerId, std::function<void()>>> due_;
    std::thread thread_;
};

std::atomic<Clock*> g_current{nullptr};

}  // namespace

Clock& Clock::Real() {
    static RealClock* clock = new RealClock();  // never destroyed: timers may fire during exit
    return *clock;
}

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
    TimerId id = next_++;
    due_.emplace(due, std::make_pair(id, std::move(fn)));
    return id;
}

bool ManualClock::Cancel(TimerId id) {
    std::lock_guard lock(mutex_);
    for (auto it = due_.begin(); it != due_.end(); ++it) {
        if (it->second.first == id) {
            due_.erase(it);
            return true;
        }
    }
    return false;
}

void ManualClock::Advance(Duration by) {
    std::unique_lock lock(mutex_);
    const SteadyTime target = now_ + by;
    // Callbacks may schedule further callbacks; those that fall due within the advance run too.
    while (!due_.empty() && due_.begin()->first <= target) {
        auto first = due_.begin();
        wall_ += first->first - now_ > Duration::zero() ? first->first - now_ : Duration::zero();
        if (first->first > now_) now_ = first->first;
        auto fn = std::move(first->second.second);
        due_.erase(first);
        lock.unlock();
        fn();
        lock.lock();
    }
    wall_ += target - now_;
    now_ = target;
}

void ManualClock::SetWallTime(WallTime wall) {
    std::lock_guard lock(mutex_);
    wall_ = wall;
}

std::size_t ManualClock::PendingCount() const {
    std::lock_guard lock(mutex_);
    return due_.size();
}

Timer::Timer(Clock& clock, Duration delay, std::function<void()> fn)
    : clock_(clock), id_(clock.ScheduleAfter(delay, std::move(fn))) {}

Timer::~Timer() { Cancel(); }

bool Timer::Cancel() { return clock_.Cancel(id_); }

}  // namespace Velmo::Platform
