// Results continued instead of waited for: chains, gathering, and the one-slot semaphore.
#include "featureswitch/Async.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace QX::AppFramework::FeatureSwitch {
namespace {

// Wraps the text in an exception that SetError can take without anything being thrown in the test.
std::exception_ptr Failure(const char* text) { return std::make_exception_ptr(std::runtime_error(text)); }

// Rethrowing is the way to reach the text inside an exception_ptr. The pointer must hold an error,
// since rethrowing a null one is undefined.
std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(Async, AChainRunsOnTheCompletingThreadAndCarriesValuesInnerResultsAndFailures) {
    AsyncSource<int> source;
    std::thread::id ranOn;
    AsyncSource<std::string> inner;
    // The second step returns a result rather than a value. The third step receives the inner
    // string itself, so the chain ends only once inner completes.
    auto chained = source.Result()
                       .Then([&](const Async<int>& v) {
                           ranOn = std::this_thread::get_id();
                           return v.Get() + 1;
                       })
                       .Then([&](const Async<int>&) { return inner.Result(); })
                       .Then([](const Async<std::string>& s) { return s.Get() + "!"; });
    EXPECT_FALSE(chained.IsDone());
    // The join makes the write to ranOn visible here before it is compared at the end.
    std::thread([&] { source.SetValue(41); }).join();
    EXPECT_FALSE(chained.IsDone()) << "waits for the inner result";
    inner.SetValue("done");
    EXPECT_EQ(chained.Get(), "done!");
    EXPECT_NE(ranOn, std::this_thread::get_id());

    auto failed = Async<int>::FromValue(1).Then([](const Async<int>&) -> int { throw std::runtime_error("step"); });
    // This step does run: v.Get() rethrows the earlier failure, which becomes the failure of its
    // own result.
    auto skipped = failed.Then([](const Async<int>& v) { return v.Get() * 2; });
    EXPECT_EQ(MessageOf(skipped.Error()), "step");
    // The function throws before it has a result to return, and Start turns that into a failed
    // result.
    EXPECT_EQ(MessageOf(Start([]() -> Async<int> { throw std::runtime_error("start"); }).Error()), "start");
    EXPECT_EQ(Async<int>::Run([] { return 7; }).Wait(), 7);
}

TEST(Async, WhenAllWaitsForEveryItemAndFailsWithTheFirstFailureInTheItemsOrder) {
    AsyncSource<int> first, second, third;
    auto all = WhenAll<int>({first.Result(), second.Result(), third.Result()});
    // The last item fails first in time, yet "first" must be reported below, because position in
    // the list decides.
    third.SetError(Failure("third"));
    second.SetValue(2);
    EXPECT_FALSE(all.IsDone());
    first.SetError(Failure("first"));
    EXPECT_EQ(MessageOf(all.Error()), "first");
    EXPECT_EQ(WhenAll<int>({Async<int>::FromValue(1), Async<int>::FromValue(2)}).Get(), (std::vector<int>{1, 2}));
    // With no items there is nothing to wait for, so the result is an empty vector at once.
    EXPECT_TRUE(WhenAll<int>({}).Get().empty());
}

TEST(AsyncSemaphore, AdmitsOneHolderAndHandsTheSlotToTheWaitersInOrderOffTheReleasingThread) {
    AsyncSemaphore lock;
    EXPECT_TRUE(lock.WaitAsync().IsDone());
    auto second = lock.WaitAsync();
    auto third = lock.WaitAsync();
    EXPECT_FALSE(second.IsDone());
    std::thread::id continuedOn;
    // Attached while second is still pending, so the release below is what sets it running.
    auto continued = second.Then([&](const Async<void>&) { continuedOn = std::this_thread::get_id(); });
    lock.Release();
    continued.Wait();
    EXPECT_NE(continuedOn, std::this_thread::get_id());
    // One release admits one waiter: second now holds the slot and third still waits.
    EXPECT_FALSE(third.IsDone());
    lock.Release();
    third.Wait();
    // Three admissions need three releases before the slot is free again.
    lock.Release();
    EXPECT_FALSE(lock.IsTakenForTesting());
}

}  // namespace
}  // namespace QX::AppFramework::FeatureSwitch
