/*
 * Tests the clock, thread, queue, call context and text helpers of the platform core. Most timing
 * tests use a ManualClock, where time passes only through Advance, so delays of seconds cost
 * nothing and both sides of a due time can be checked exactly. Work on other threads reports back
 * through promises, futures and latches, which also make its plain variables visible to the test
 * thread. The text tests compare exact strings, except for the time of day, where only the shape
 * is fixed.
 */
#include <gtest/gtest.h>
#include <cmath>

#include <atomic>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "platform/core/CallContext.h"
#include "platform/core/Clock.h"
#include "platform/core/Dispatcher.h"
#include "platform/core/PendingWork.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"

using namespace Velmo::Platform;
using namespace std::chrono_literals;

TEST(ManualClock, RunsDueCallbacksInOrderOnlyWhenAdvanced) {
    ManualClock clock;
    std::vector<int> fired;
    // The later callback is scheduled first, so running in order of scheduling would give 2, 1 and
    // fail.
    clock.ScheduleAfter(2000ms, [&] { fired.push_back(2); });
    clock.ScheduleAfter(1000ms, [&] { fired.push_back(1); });
    clock.Advance(999ms);
    EXPECT_TRUE(fired.empty());
    clock.Advance(1ms);
    EXPECT_EQ(fired, std::vector<int>{1});
    clock.Advance(5s);
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

TEST(ManualClock, CallbackScheduledDuringAdvanceRunsWhenDueWithinIt) {
    ManualClock clock;
    int chained = 0;
    // The outer callback runs at 1s and must see that time, which makes the inner one due at 2s,
    // just inside the advance. If the clock jumped to 2s before running callbacks, the inner one
    // would be due at 3s.
    clock.ScheduleAfter(1s, [&] { clock.ScheduleAfter(1s, [&] { ++chained; }); });
    clock.Advance(2s);
    EXPECT_EQ(chained, 1);
}

TEST(ManualClock, WallTimeMovesWithSteadyTime) {
    ManualClock clock;
    auto wall = clock.WallNow();
    clock.Advance(90s);
    EXPECT_EQ(clock.WallNow() - wall, 90s);
}

TEST(ManualClock, WaitForPendingReturnsOnceAnotherThreadScheduled) {
    ManualClock clock;
    // With nothing scheduled and no time to wait, the answer is false. The later call returns true
    // only once the thread has scheduled, so Advance cannot come too early and miss the callback.
    EXPECT_FALSE(clock.WaitForPending(1, 0ms));
    std::promise<void> fired;
    std::thread waiter([&] { clock.ScheduleAfter(10s, [&] { fired.set_value(); }); });
    EXPECT_TRUE(clock.WaitForPending(1, 60s));
    clock.Advance(10s);
    fired.get_future().get();
    waiter.join();
}

TEST(Timer, CancelPreventsTheCallbackOnceAndOnlyBeforeItRuns) {
    ManualClock clock;
    int ran = 0;
    {
        Timer t(clock, 5s, [&] { ++ran; });
        EXPECT_TRUE(t.Cancel());
        EXPECT_FALSE(t.Cancel());
    }
    Timer fired(clock, 1s, [&] { ++ran; });
    clock.Advance(1s);
    EXPECT_FALSE(fired.Cancel());
    // Time moves on well past the due time to show that the timer fires once and does not repeat.
    // The final count of 1 also shows that the cancelled timer never ran.
    clock.Advance(10s);
    EXPECT_EQ(ran, 1);
}

TEST(Timer, DestroyingATimerCancelsIt) {
    ManualClock clock;
    int ran = 0;
    {
        Timer t(clock, 1s, [&] { ++ran; });
    }
    clock.Advance(2s);
    EXPECT_EQ(ran, 0);
}

TEST(RealClock, FiresOnThePool) {
    std::promise<void> done;
    Clock::Real().ScheduleAfter(1ms, [&] { done.set_value(); });
    EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
}

TEST(ThreadPool, GrowsWhenEveryWorkerIsBlocked) {
    ThreadPool pool(1);
    constexpr int kBlocked = 6;
    // Each task counts down and then blocks on the gate, so the latch reaches zero only when all
    // six tasks hold a thread at the same moment. The pool starts with one.
    std::latch allRunning(kBlocked);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::vector<std::future<void>> done;
    for (int i = 0; i < kBlocked; ++i)
        done.push_back(pool.Run([&, gate] {
            allRunning.count_down();
            gate.wait();
        }));
    allRunning.wait();  // would hang if the pool did not grow past its core size
    EXPECT_GE(pool.ThreadCount(), static_cast<std::size_t>(kBlocked));
    release.set_value();
    // get() waits for each task and rethrows what it threw. It also keeps the latch, which the
    // tasks use by reference, alive until they are done.
    for (auto& f : done) f.get();
}

TEST(PendingWork, WaitingEndsWithTheLastHoldOrWhenTheBoundPassesOnTheClock) {
    ManualClock clock;
    // The holds are counted for the whole process, not per object, so a hold left over from
    // elsewhere would make this fail. The test therefore releases all of its own and checks for
    // zero.
    EXPECT_TRUE(PendingWork::WaitIdle(30s, clock).empty()) << "nothing held: no wait";

    auto a = PendingWork::Begin("a");
    auto b = PendingWork::Begin("b");
    auto waiting = std::async(std::launch::async, [&] { return PendingWork::WaitIdle(30s, clock); });
    // A hold can be moved to another thread and released there.
    std::thread([a = std::move(a)]() mutable { a.Release(); }).join();
    b = PendingWork::Hold();  // assigning over a hold releases it
    EXPECT_TRUE(waiting.get().empty());
    EXPECT_EQ(PendingWork::Count(), 0u);

    auto first = PendingWork::Begin("the launch request");
    auto second = PendingWork::Begin("another");
    // The wait must have set its timer before the clock moves: an Advance made earlier would not
    // count towards the 30s, and the wait would not end.
    waiting = std::async(std::launch::async, [&] { return PendingWork::WaitIdle(30s, clock); });
    while (clock.PendingCount() == 0) std::this_thread::yield();  // the bound's timer is set
    // Released before the bound passes, so only the name of the hold still open is returned.
    second.Release();
    clock.Advance(30s);
    EXPECT_EQ(waiting.get(), std::vector<std::string>{"the launch request"});
    first.Release();
    EXPECT_EQ(PendingWork::Count(), 0u);
}

TEST(CallContext, WorkHandedToThePoolOrADispatcherGoesOnForItsCall) {
    struct Call : CallContext {
        // Does nothing, since the test only compares which context is current.
        void Abandon() override {}
    };
    ManualClock clock;
    Dispatcher dispatcher("ctx", clock);
    auto call = std::make_shared<Call>();
    std::promise<std::shared_ptr<CallContext>> onPool, posted, delayed, nested;
    std::shared_ptr<CallContext> synced;
    {
        // The call is current only inside this block. Work must take the context along when it is
        // handed over, because it may run after the scope has ended.
        CallContext::Scope scope(call);
        ThreadPool::Default().Submit([&] {
            onPool.set_value(CallContext::Current());
            // One hop further: from the pool to a dispatcher.
            dispatcher.Post([&] { nested.set_value(CallContext::Current()); });
        });
        dispatcher.Post([&] { posted.set_value(CallContext::Current()); });
        dispatcher.PostDelayed(1s, [&] { delayed.set_value(CallContext::Current()); });
        // RunSync returns after the work has run, so a plain variable is enough where the others
        // need promises.
        dispatcher.RunSync([&] { synced = CallContext::Current(); });
    }
    EXPECT_EQ(CallContext::Current(), nullptr) << "the scope restores what was current";
    // The delayed item becomes due only now, outside the scope, and must still see the call that
    // was current when it was posted.
    clock.Advance(1s);
    EXPECT_EQ(onPool.get_future().get(), call);
    EXPECT_EQ(posted.get_future().get(), call);
    EXPECT_EQ(delayed.get_future().get(), call);
    EXPECT_EQ(nested.get_future().get(), call);
    EXPECT_EQ(synced, call);
    std::promise<std::shared_ptr<CallContext>> outside;
    ThreadPool::Default().Submit([&] { outside.set_value(CallContext::Current()); });
    EXPECT_EQ(outside.get_future().get(), nullptr) << "work outside any call has none, even on a reused worker";
}

TEST(ThreadPool, RunCarriesResultsAndExceptions) {
    auto ok = ThreadPool::Default().Run([] { return 42; });
    auto bad = ThreadPool::Default().Run([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_EQ(ok.get(), 42);
    EXPECT_THROW(bad.get(), std::runtime_error);
}

TEST(Dispatcher, RunsInPostOrderOnItsOwnThread) {
    Dispatcher d("test");
    EXPECT_FALSE(d.HasThreadAccess());
    std::vector<int> order;
    std::promise<bool> access;
    for (int i = 0; i < 100; ++i) d.Post([&, i] { order.push_back(i); });
    // Posted last, so its result also signals that the 100 items before it are done and that order
    // can be read without a lock.
    d.Post([&] { access.set_value(d.HasThreadAccess()); });
    EXPECT_TRUE(access.get_future().get());
    ASSERT_EQ(order.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(order[i], static_cast<int>(i));
}

TEST(Dispatcher, PostDelayedWaitsForTheClock) {
    ManualClock clock;
    Dispatcher d("delayed", clock);
    std::promise<void> ran;
    d.PostDelayed(2000ms, [&] { ran.set_value(); });
    auto f = ran.get_future();
    clock.Advance(1999ms);
    // The empty item works as a barrier: had the delayed work been posted too early, it would have
    // run before this one returned.
    d.RunSync([] {});  // everything posted so far has run
    EXPECT_NE(f.wait_for(0ms), std::future_status::ready);
    clock.Advance(1ms);
    EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
}

TEST(Dispatcher, DelayedWorkAfterDestructionIsDropped) {
    ManualClock clock;
    bool ran = false;
    {
        Dispatcher d("gone", clock);
        d.PostDelayed(1s, [&] { ran = true; });
    }
    // The clock outlives the dispatcher and passes the due time, so a callback still registered
    // with it must not reach the destroyed object.
    clock.Advance(2s);
    EXPECT_FALSE(ran);
}

TEST(Dispatcher, RunSyncPropagatesExceptions) {
    Dispatcher d("sync");
    EXPECT_THROW(d.RunSync([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(SerialQueue, RunsItemsOneAtATimeInPostOrderOffTheCallersThread) {
    SerialQueue queue;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> onCaller{false};
    for (int i = 0; i < 50; ++i) {
        queue.Post([&, i, released] {
            if (i == 0) released.wait();  // the rest queue up behind a blocked first item
            // Lowers the count in its destructor, so item 7, which leaves by an exception, does
            // not make later items look overlapped.
            struct Inside {
                std::atomic<int>& n;
                ~Inside() { --n; }
            } inside{running};
            if (running++ != 0) overlapped = true;
            if (std::this_thread::get_id() == caller) onCaller = true;
            // The vector has no lock, as the queue runs one item at a time. Item 7 is added before
            // it throws, so all 50 are expected and the failure must not stop the queue.
            order.push_back(i);
            if (i == 7) throw std::runtime_error("one item fails");
        });
    }
    release.set_value();
    queue.WaitIdle();
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(onCaller);
    EXPECT_FALSE(overlapped);
}

TEST(TextForms, PlatformForms) {
    EXPECT_EQ(Text::Bool(true), "True");
    EXPECT_EQ(Text::Bool(false), "False");
    EXPECT_EQ(Text::Int(-1610612734), "-1610612734");
    struct Case {
        double v;
        const char* text;
    };
    // The pairs mark where the form changes: 15 digits stay plain while 1E+15 takes an exponent,
    // and 0.0001 stays plain while 1E-05 does not. An exponent has a sign and at least two digits.
    for (auto c : {Case{37.5, "37.5"}, Case{2, "2"}, Case{1e20, "1E+20"}, Case{-0.25, "-0.25"}, Case{1e15, "1E+15"},
                   Case{123456789012345.0, "123456789012345"}, Case{0.0001, "0.0001"}, Case{0.00001, "1E-05"},
                   Case{0.1, "0.1"}, Case{1.0 / 3, "0.3333333333333333"}, Case{HUGE_VAL, "Infinity"},
                   Case{-HUGE_VAL, "-Infinity"}, Case{NAN, "NaN"}}) {
        EXPECT_EQ(Text::Double(c.v), c.text) << c.v;
    }
}

TEST(TextForms, CultureFromLocale) {
    // The encoding after "." and the modifier after "@" are dropped, and "_" becomes "-". Names
    // without a language give en-US.
    EXPECT_EQ(Text::CultureFromPosixLocale("de_DE.UTF-8"), "de-DE");
    EXPECT_EQ(Text::CultureFromPosixLocale("C"), "en-US");
    EXPECT_EQ(Text::CultureFromPosixLocale("POSIX"), "en-US");
    EXPECT_EQ(Text::CultureFromPosixLocale(""), "en-US");
    EXPECT_EQ(Text::CultureFromPosixLocale("fr_CA@euro"), "fr-CA");
}

TEST(TextForms, SlotsAndCaseFolding) {
    EXPECT_EQ(Text::FormatSlots("{0}_{1}", {"State", "Running"}), "State_Running");
    EXPECT_EQ(Text::FormatSlots("Error in LaunchUwp {0}", {"x"}), "Error in LaunchUwp x");
    // A slot with no matching argument stays as written and does not throw.
    EXPECT_EQ(Text::FormatSlots("{2} stays", {"a"}), "{2} stays");
    // The sharp s must match two letters, so comparing character by character is not enough. The
    // literal is split because a hex escape takes every hex digit that follows, and the "e" would
    // become part of it.
    EXPECT_TRUE(
        Text::EqualsIgnoreCase("Stra\xC3\x9F"
                               "e",
                               "STRASSE"));
    EXPECT_FALSE(Text::EqualsIgnoreCase("a", "b"));
    EXPECT_TRUE(Text::EqualsIgnoreCase("oobe_COMPLETED", "OOBE_completed"));
    // Invariant upper case: "i" is "I" whatever the culture; letters beyond ASCII are upper-cased too.
    EXPECT_EQ(Text::UpperInvariant("pellix 1d4c_\xC3\xA9"), "PELLIX 1D4C_\xC3\x89");
}

TEST(TextForms, TimeOfDayIsTwoDigitTwentyFourHour) {
    auto t = Text::TimeOfDay(std::chrono::system_clock::now());
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[2], ':');
    EXPECT_EQ(t[5], ':');
}

namespace Velmo::Platform::Sample {
// Sits in a named namespace so that the full text form has a qualified type name to print.
struct SampleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace Velmo::Platform::Sample

TEST(TextForms, FullTextFormNamesEachNestedError) {
    try {
        try {
            throw Velmo::Platform::Sample::SampleError("inner");
        } catch (...) {
            // The thrown object has an unnamed library type derived from runtime_error and
            // nested_exception, yet the text must name std.runtime_error.
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (const std::exception& e) {
        EXPECT_EQ(Text::FullTextForm(e), "std.runtime_error: outer ---> Velmo.Platform.Sample.SampleError: inner");
    }
    EXPECT_EQ(Text::ArgumentNullText("key"), "Value cannot be null. (Parameter 'key')");
}

TEST(Dispatcher, CanBeDestroyedByItsOwnWorkItem) {
    auto* d = new Dispatcher("self");
    std::promise<void> done;
    d->Post([&] {
        // The destructor runs on the dispatcher's own thread, so it cannot wait for that thread to
        // end. The running closure must also outlive the dispatcher, because it still uses done
        // afterwards.
        delete d;
        done.set_value();
    });
    EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
}
