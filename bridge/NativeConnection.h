#pragma once
// The connection scheme both native clients share (the endpoints' RpcClient and the programmable-key
// client): two pointer-size handle cells that the library's open fills, allocated at the first open and
// released at every close; the open flag that a zero status sets and every close clears; and the lock
// that serialises open, close and the reading of the handles. The libraries' open and close are called here
// only: both tables have them with the same parameters in the same order.
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>

namespace Qx::Bridge::Client {

class NativeConnection {
public:
    NativeConnection() = default;
    ~NativeConnection() { Release(); }
    NativeConnection(const NativeConnection&) = delete;
    NativeConnection& operator=(const NativeConnection&) = delete;

    // Under the lock: allocates the cells that are missing (none when memory is short: nothing is called),
    // then gives 0 at once when open; otherwise the status of the library's OpenRpcConnection(endpoint,
    // clientId, serverInfoSize, serverInfo, bindingCell, contextCell), after which opened(status) runs,
    // still under the lock, and the connection is open when the status is 0.
    template <class Library, class Opened>
    std::optional<std::int32_t> Connect(const Library& library, const char16_t* endpoint, const char16_t* clientId,
                                        std::int32_t serverInfoSize, char16_t* serverInfo, Opened&& opened) {
        std::lock_guard lock(lock_);
        if (!binding_) binding_ = new (std::nothrow) void*(nullptr);
        if (!context_) context_ = new (std::nothrow) void*(nullptr);
        if (!binding_ || !context_) return std::nullopt;
        if (open_) return 0;
        std::int32_t status =
            library.OpenRpcConnection(endpoint, clientId, serverInfoSize, serverInfo, binding_, context_);
        opened(status);
        open_ = status == 0;
        return status;
    }

    // Under the lock: when open, the status of the library's CloseRpcConnection(bindingCell, contextCell) and
    // the connection is closed whatever it says; 0 otherwise. The cells are released in every case.
    template <class Library>
    std::int32_t Disconnect(const Library& library) {
        std::lock_guard lock(lock_);
        std::int32_t status = 0;
        if (open_) {
            status = library.CloseRpcConnection(binding_, context_);
            open_ = false;
        }
        Release();
        return status;
    }

    // The context handle for a command: none unless open.
    std::optional<void*> OpenContext() const {
        std::lock_guard lock(lock_);
        if (!open_) return std::nullopt;
        return *context_;
    }
    // The context handle as it is now, open or not (0 before the first open and after a close).
    void* Context() const {
        std::lock_guard lock(lock_);
        return context_ ? *context_ : nullptr;
    }

    // Runs f under the lock, for state the client keeps with the connection.
    template <class F>
    auto Locked(F&& f) const {
        std::lock_guard lock(lock_);
        return f();
    }

private:
    void Release() {
        delete binding_;
        delete context_;
        binding_ = nullptr;
        context_ = nullptr;
    }

    mutable std::mutex lock_;
    void** binding_ = nullptr;
    void** context_ = nullptr;
    bool open_ = false;
};

}  // namespace Qx::Bridge::Client
