#pragma once
// The native library's progress callback is a bare function pointer with no context argument. To let concurrent
// commands each reach their own callback, whatever thread the library calls from, the pool holds a fixed
// set of distinct trampoline functions; a call leases one, binds its callback to it for the call's life,
// and gives it back afterwards. A slot is never shared: when all are leased, the next call waits.
#include <cstddef>
#include <functional>
#include <optional>

#include "platform/nativerpc/NativeRpcClient.h"

namespace Velmo::Platform::NativeRpc {

class CommandCallbackPool {
public:
    static constexpr std::size_t SlotCount = 64;
    using Callback = std::function<void(const char16_t* data)>;

    // One bound trampoline. Destroying it unbinds the callback (waiting for a call of it that is running);
    // a late call of the trampoline afterwards does nothing.
    class Lease {
    public:
        Lease(Lease&& other) noexcept : slot_(other.slot_) { other.slot_ = SlotCount; }
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        ~Lease();
        RpcCommandCallback Function() const;
        std::size_t Slot() const { return slot_; }

    private:
        friend class CommandCallbackPool;
        explicit Lease(std::size_t slot) : slot_(slot) {}
        std::size_t slot_;
    };

    // Binds the callback to a free trampoline, waiting for one when all are leased.
    static Lease Acquire(Callback callback);
    // The same without waiting: nothing when all are leased.
    static std::optional<Lease> TryAcquire(Callback callback);
};

}  // namespace Velmo::Platform::NativeRpc
