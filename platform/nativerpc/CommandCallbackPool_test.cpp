// The progress trampolines: each leased slot reaches only its own callback, and a released one nobody.
#include "platform/nativerpc/CommandCallbackPool.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace Velmo::Platform::NativeRpc {
namespace {

// Needs all 64 slots of the process-wide pool, so it fails if another lease is alive while it
// runs.
TEST(CommandCallbackPool, SlotsAreNeverSharedAndAWaitingCallerGetsTheNextFreeOne) {
    std::vector<CommandCallbackPool::Lease> leases;
    std::vector<int> hits(CommandCallbackPool::SlotCount, 0);
    for (std::size_t i = 0; i < CommandCallbackPool::SlotCount; ++i) {
        auto lease = CommandCallbackPool::TryAcquire([&hits, i](const char16_t*) { ++hits[i]; });
        ASSERT_TRUE(lease.has_value());
        // The move leaves SlotCount in the optional's lease, so its destructor at the end of the
        // pass does not free the slot still in use.
        leases.push_back(std::move(*lease));
    }
    EXPECT_FALSE(CommandCallbackPool::TryAcquire([](const char16_t*) {}).has_value());
    for (auto& l : leases) l.Function()(u"x");
    EXPECT_EQ(hits, std::vector<int>(CommandCallbackPool::SlotCount, 1)) << "each trampoline reaches its own callback";

    std::promise<void> called;
    auto waiting = std::async(std::launch::async, [&] {
        auto lease = CommandCallbackPool::Acquire([&](const char16_t*) { called.set_value(); });
        lease.Function()(u"y");
    });
    // A zero wait only looks: with no slot free, the other thread cannot have finished.
    EXPECT_NE(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // The pointer is fetched first because pop_back destroys the lease that supplies it.
    RpcCommandCallback released = leases.back().Function();
    leases.pop_back();
    released(u"late");  // a late call of a released trampoline reaches nobody
    waiting.get();
    called.get_future().get();
    EXPECT_EQ(hits.back(), 1);
}

}  // namespace
}  // namespace Velmo::Platform::NativeRpc
