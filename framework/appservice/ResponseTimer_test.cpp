/*
 * Checks that a pending answer timer either is stopped or expires, never both. The single-threaded
 * tests move a manual clock by exact amounts around the 5000 ms limit, so no real waiting is
 * involved. The last two tests let two threads act at once for many rounds and count the rounds in
 * which the number of winners is not one. The fixture gives each test its own timer instead of the
 * process-wide one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "framework/appservice/ResponseTimer.h"
#include "testing/TestSupport.h"

using namespace QX::AppFramework::AppService;
using namespace std::chrono_literals;

namespace {

// A timer of its own on a manual process clock; the timer goes before the clock.
class ResponseTimerTest : public ::testing::Test {
protected:
    ::Velmo::Testing::ManualClockScope clock;
    std::unique_ptr<ResponseTimer> timer = std::make_unique<ResponseTimer>();
    std::vector<std::string> expired;
    ResponseTimer::Handler Record() {
        return [this](const std::string& name) { expired.push_back(name); };
    }
    // Starts from true so that a false result proves StopTimer wrote the flag.
    bool Stop(const std::string& name) {
        bool hasTimer = true;
        timer->StopTimer(name, hasTimer);
        return hasTimer;
    }
    // Destroys the timer while the clock and the expired list still exist. Left to member order,
    // the list, declared after the timer, would go first.
    void TearDown() override { timer.reset(); }
};

}  // namespace

TEST_F(ResponseTimerTest, AnswerWithinTheTimeStopsTheTimer) {
    timer->StartTimer("svc", Record());
    clock->Advance(4999ms);
    EXPECT_TRUE(Stop("svc"));
    // Goes far past the deadline to show that the stopped timer does not fire late.
    clock->Advance(1h);
    EXPECT_TRUE(expired.empty());
    EXPECT_FALSE(Stop("svc"));
}

TEST_F(ResponseTimerTest, WithoutAnAnswerTheActionRunsOnceAfter5000ms) {
    timer->StartTimer("svc", Record());
    clock->Advance(4999ms);
    EXPECT_TRUE(expired.empty());
    // 4999 + 1 reaches exactly 5000 ms, so the deadline itself already counts as expired.
    clock->Advance(1ms);
    EXPECT_EQ(expired, std::vector<std::string>{"svc"});
    EXPECT_FALSE(Stop("svc"));
    clock->Advance(1h);
    EXPECT_EQ(expired.size(), 1u);
}

TEST_F(ResponseTimerTest, ASecondRequestKeepsTheFirstDeadlineAndOnlyOneAnswerPasses) {
    timer->StartTimer("svc", Record());
    clock->Advance(3000ms);
    timer->StartTimer("svc", Record());
    // 3000 + 2000 = 5000 ms after the first start. Had the second start moved the deadline, it
    // would be at 8000 ms and nothing would have expired yet.
    clock->Advance(2000ms);
    EXPECT_EQ(expired, std::vector<std::string>{"svc"});

    // Expiry removed the name, so this start makes a new timer; the one after it is ignored, which
    // is why just one of the two stops succeeds.
    timer->StartTimer("svc", Record());
    timer->StartTimer("svc", Record());
    EXPECT_TRUE(Stop("svc"));
    EXPECT_FALSE(Stop("svc"));
    clock->Advance(1h);
    EXPECT_EQ(expired.size(), 1u);
}

TEST_F(ResponseTimerTest, NamesAreSeparateAndEmptyNamesAreRefused) {
    EXPECT_FALSE(Stop("never"));
    timer->StartTimer("a", Record());
    timer->StartTimer("A", Record());  // ordinal, case-sensitive
    EXPECT_TRUE(Stop("A"));
    clock->Advance(5s);
    EXPECT_EQ(expired, std::vector<std::string>{"a"});
    bool hasTimer = false;
    EXPECT_THROW(timer->StartTimer("", Record()), std::invalid_argument);
    EXPECT_THROW(timer->StopTimer("", hasTimer), std::invalid_argument);
}

TEST_F(ResponseTimerTest, AFailingActionIsDiscardedAndLeavesTheTimerUsable) {
    timer->StartTimer("svc", [](const std::string&) { throw std::runtime_error("boom"); });
    EXPECT_NO_THROW(clock->Advance(5s));
    // The entry is erased before the action runs, so the exception leaves nothing behind. A
    // leftover entry would make this start a no-op.
    timer->StartTimer("svc", Record());
    EXPECT_TRUE(Stop("svc"));
}

namespace {
// Runs `rounds` rounds in which two threads act at once; `check` sees each round's outcome.
template <class Setup, class A, class B, class Check>
void Race(int rounds, Setup setup, A a, B b, Check check) {
    // Three parties: the two workers and the calling thread. A round passes the barrier twice,
    // first to release the workers together and then to wait until both are done. Setup and check
    // therefore run while no action is in progress and may use plain variables.
    std::barrier sync(3);
    std::atomic<bool> stop{false};
    std::thread ta([&] {
        for (;;) {
            sync.arrive_and_wait();
            if (stop) return;
            a();
            sync.arrive_and_wait();
        }
    });
    std::thread tb([&] {
        for (;;) {
            sync.arrive_and_wait();
            if (stop) return;
            b();
            sync.arrive_and_wait();
        }
    });
    for (int i = 0; i < rounds; ++i) {
        setup();
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        check(i);
    }
    // Both workers are waiting at the start of a round here. The flag is set before the barrier
    // releases them, so they return without acting; without that last arrival the joins would wait
    // forever.
    stop = true;
    sync.arrive_and_wait();
    ta.join();
    tb.join();
}
}  // namespace

TEST_F(ResponseTimerTest, ExpiryAndAnswerRacingEachOtherExactlyOneWins) {
    std::atomic<int> expiries{0};
    std::atomic<bool> answered{false};
    int bad = 0;
    // Setup starts a fresh timer before the workers are released, so the advance of 5000 ms
    // reaches its deadline exactly while the other thread tries to stop it.
    Race(
        10000, [&] { timer->StartTimer("svc", [&](const std::string&) { ++expiries; }); },
        [&] { clock->Advance(5000ms); },
        [&] {
            bool hasTimer = false;
            timer->StopTimer("svc", hasTimer);
            answered = hasTimer;
        },
        [&](int) {
            // A sum of 1 is one winner: 1 + 0 when the stop came first, 0 + 1 when the expiry did.
            // 2 would mean both won and 0 that neither did. The exchange also zeroes the count for
            // the next round.
            if ((answered ? 1 : 0) + expiries.exchange(0) != 1) ++bad;
        });
    EXPECT_EQ(bad, 0);
}

TEST_F(ResponseTimerTest, StartAndAnswerRacingEachOtherExactlyOneWins) {
    std::atomic<int> expiries{0};
    std::atomic<bool> answered{false};
    int bad = 0;
    Race(
        10000, [] {}, [&] { timer->StartTimer("svc", [&](const std::string&) { ++expiries; }); },
        [&] {
            bool hasTimer = false;
            timer->StopTimer("svc", hasTimer);
            answered = hasTimer;
        },
        [&](int) {
            // If the stop ran before the start, it found nothing and the timer is still pending;
            // this advance fires it, giving 0 + 1. If the start ran first, the stop removed it,
            // giving 1 + 0. Either way the next round begins without a pending entry.
            clock->Advance(5000ms);  // whatever is still pending expires now
            if ((answered ? 1 : 0) + expiries.exchange(0) != 1) ++bad;
        });
    EXPECT_EQ(bad, 0);
}
