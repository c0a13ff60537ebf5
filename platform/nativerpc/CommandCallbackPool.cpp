/*
 * Gives callers plain function pointers that each reach one std::function. Every trampoline is
 * tied at compile time to a slot; acquiring takes a slot index off the free list and binds the
 * callback, and destroying the lease unbinds it and returns the index. The pool mutex guards the
 * free list and each slot's mutex guards its callback; the code here takes them one after the
 * other, not nested.
 */
#include "platform/nativerpc/CommandCallbackPool.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace Velmo::Platform::NativeRpc {
namespace {

struct Slot {
    std::mutex mutex;  // held while the callback runs, so unbinding waits for it
    CommandCallbackPool::Callback callback;
};

struct Pool {
    std::array<Slot, CommandCallbackPool::SlotCount> slots;
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<std::size_t> free;
    Pool() {
        // Filled from 63 down to 0, so that pop_back hands out slot 0 first.
        for (std::size_t i = CommandCallbackPool::SlotCount; i-- > 0;) free.push_back(i);
    }
};

Pool& ThePool() {
    static Pool* pool = new Pool;  // never destroyed: a library thread may still hold a trampoline at exit
    return *pool;
}

template <std::size_t I>
void Trampoline(const char16_t* data) {
    Slot& slot = ThePool().slots[I];
    // The mutex is not recursive: a callback that destroys its own lease or calls its own
    // trampoline would deadlock.
    std::lock_guard lock(slot.mutex);
    if (slot.callback) slot.callback(data);
}

template <std::size_t... I>
constexpr std::array<RpcCommandCallback, sizeof...(I)> MakeTrampolines(std::index_sequence<I...>) {
    return {&Trampoline<I>...};
}

constexpr auto kTrampolines = MakeTrampolines(std::make_index_sequence<CommandCallbackPool::SlotCount>{});

void Bind(Pool& pool, std::size_t index, CommandCallbackPool::Callback callback) {
    std::lock_guard lock(pool.slots[index].mutex);
    pool.slots[index].callback = std::move(callback);
}

}  // namespace

CommandCallbackPool::Lease CommandCallbackPool::Acquire(Callback callback) {
    Pool& pool = ThePool();
    std::size_t index;
    {
        std::unique_lock lock(pool.mutex);
        pool.freed.wait(lock, [&] { return !pool.free.empty(); });
        index = pool.free.back();
        pool.free.pop_back();
    }
    Bind(pool, index, std::move(callback));
    return Lease(index);
}

std::optional<CommandCallbackPool::Lease> CommandCallbackPool::TryAcquire(Callback callback) {
    Pool& pool = ThePool();
    std::size_t index;
    {
        std::lock_guard lock(pool.mutex);
        if (pool.free.empty()) return std::nullopt;
        index = pool.free.back();
        pool.free.pop_back();
    }
    Bind(pool, index, std::move(callback));
    return Lease(index);
}

CommandCallbackPool::Lease::~Lease() {
    // A moved-from lease holds SlotCount and owns nothing to give back.
    if (slot_ >= SlotCount) return;
    Pool& pool = ThePool();
    Callback old;
    {
        std::lock_guard lock(pool.slots[slot_].mutex);
        old = std::move(pool.slots[slot_].callback);
        pool.slots[slot_].callback = nullptr;
    }
    {
        // The index is returned only after unbinding; otherwise a new holder could have its fresh
        // callback cleared.
        std::lock_guard lock(pool.mutex);
        pool.free.push_back(slot_);
    }
    pool.freed.notify_one();
}

RpcCommandCallback CommandCallbackPool::Lease::Function() const {
    return slot_ < SlotCount ? kTrampolines[slot_] : nullptr;
}

}  // namespace Velmo::Platform::NativeRpc
