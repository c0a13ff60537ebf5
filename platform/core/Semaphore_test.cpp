// The semaphore's bounded wait ends with a released count or when its time has passed on the clock.
#include "platform/core/Semaphore.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace Velmo::Platform {
namespace {

using namespace std::chrono_literals;

// Spins until `count` timers are pending, which shows that the other thread's wait has joined the
// queue and set its timer. Advancing the clock earlier would start that timer's time too late.
void WaitForTimer(const ManualClock& clock, std::size_t count) {
    while (clock.PendingCount() < count) std::this_thread::yield();
}

TEST(Semaphore, AFreeCountIsTakenAtOnceAndAWaitEndsWithARelease) {
    ManualClock clock;
    Semaphore semaphore(1);
    EXPECT_TRUE(semaphore.Wait(1000ms, clock));
    EXPECT_FALSE(semaphore.Wait(0ms, clock)) << "nothing free, no time to wait";

    auto waiting = std::async(std::launch::async, [&] { return semaphore.Wait(1000ms, clock); });
    WaitForTimer(clock, 1);
    // One millisecond short of the timeout, so only the release can end this wait.
    clock.Advance(999ms);
    semaphore.Release();
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(clock.PendingCount(), 0u) << "the granted wait's timer is cancelled";
    EXPECT_FALSE(semaphore.Wait(0ms, clock)) << "the released count went to the waiter";
}

TEST(Semaphore, AWaitWhoseTimePassesTakesNothingAndLaterReleasesServeWaitersInOrder) {
    ManualClock clock;
    Semaphore semaphore(0);
    auto timedOut = std::async(std::launch::async, [&] { return semaphore.Wait(1000ms, clock); });
    WaitForTimer(clock, 1);
    clock.Advance(1000ms);
    EXPECT_FALSE(timedOut.get());

    auto first = std::async(std::launch::async, [&] { return semaphore.Wait(5000ms, clock); });
    // The first wait must be queued before the second starts, or the arrival order would be left
    // to the threads.
    WaitForTimer(clock, 1);
    auto second = std::async(std::launch::async, [&] { return semaphore.Wait(10ms, clock); });
    WaitForTimer(clock, 2);
    semaphore.Release();
    EXPECT_TRUE(first.get());
    // The single count went to the first wait, so the second runs out of its 10 ms.
    clock.Advance(10ms);
    EXPECT_FALSE(second.get());
    // The timed-out waiter has left the queue, so this count goes to the semaphore itself.
    semaphore.Release();
    EXPECT_TRUE(semaphore.Wait(0ms, clock)) << "a release without waiters is kept";
}

}  // namespace
}  // namespace Velmo::Platform
