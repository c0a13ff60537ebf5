#pragma once
// Injectable time source. Everything that waits (response timers, suspension holds, auto-launch waits)
// schedules its continuation on a Clock instead of parking a thread, so tests drive time with ManualClock.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace Velmo::Platform {

using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

namespace ClockInternal {
// Callbacks ordered by due time, with ids for cancellation. Not locked: its owner locks.
class DueList {
public:
    std::uint64_t Add(SteadyTime due, std::function<void()> fn);
    bool Remove(std::uint64_t id);
    bool Empty() const { return due_.empty(); }
    std::size_t Size() const { return due_.size(); }
    SteadyTime Earliest() const { return due_.begin()->first; }
    std::function<void()> PopEarliest();

private:
    std::uint64_t next_ = 1;
    std::multimap<SteadyTime, std::pair<std::uint64_t, std::function<void()>>> due_;
};
}  // namespace ClockInternal

class Clock {
public:
    using TimerId = std::uint64_t;
    virtual ~Clock() = default;
    virtual SteadyTime Now() const = 0;
    virtual WallTime WallNow() const = 0;
    // Runs fn once at or after `due`. The returned id is never 0.
    virtual TimerId ScheduleAt(SteadyTime due, std::function<void()> fn) = 0;
    // True when the callback was removed before it started; false when it ran, is running or is unknown.
    virtual bool Cancel(TimerId id) = 0;

    TimerId ScheduleAfter(Duration delay, std::function<void()> fn) { return ScheduleAt(Now() + delay, std::move(fn)); }

    static Clock& Real();
    // The process clock used by components that are not handed one. Tests replace it (see testing/).
    static Clock& Current();
    static void SetCurrent(Clock* clock);  // nullptr restores the real clock
};

// Test clock: time moves only through Advance; due callbacks run on the advancing thread, in due order.
class ManualClock final : public Clock {
public:
    ManualClock();
    SteadyTime Now() const override;
    WallTime WallNow() const override;
    TimerId ScheduleAt(SteadyTime due, std::function<void()> fn) override;
    bool Cancel(TimerId id) override;
    void Advance(Duration by);
    void SetWallTime(WallTime wall);
    std::size_t PendingCount() const;
    // Blocks until at least `count` callbacks are pending or `realTimeout` of real time has passed; true in
    // the first case. For tests whose code under test waits on this clock on another thread.
    bool WaitForPending(std::size_t count, std::chrono::milliseconds realTimeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable scheduled_;
    SteadyTime now_;
    WallTime wall_;
    ClockInternal::DueList due_;
};

// Cancellable one-shot timer on a clock. Destroying it cancels it.
class Timer {
public:
    Timer(Clock& clock, Duration delay, std::function<void()> fn);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    // True when the callback was prevented from running.
    bool Cancel();

private:
    Clock& clock_;
    Clock::TimerId id_;
};

}  // namespace Velmo::Platform
