#pragma once
// Work the process must let end before it exits: a request started on the thread pool that nobody awaits
// (a launch asked of a service, say). Whoever starts such work holds a PendingWork::Hold until the work
// has ended; the process entry waits for every hold, up to a bound, before it returns, so the exit never
// cuts such a request off.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Clock.h"

namespace Velmo::Platform {

class PendingWork {
public:
    // One piece of work, held until released or destroyed. Move-only; a default one holds nothing.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept : id_(other.id_) { other.id_ = 0; }
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { Release(); }
        void Release();

    private:
        friend class PendingWork;
        explicit Hold(std::uint64_t id) : id_(id) {}
        std::uint64_t id_ = 0;
    };

    // Begins one piece of work; `what` names it should the process give up waiting for it.
    static Hold Begin(std::string what);
    static std::size_t Count();

    // Waits until nothing is held or until `bound` has passed on the clock (a timer, so tests advance a
    // manual clock). Returns the names of the work still held then, in the order it began; empty when
    // everything ended.
    static std::vector<std::string> WaitIdle(Duration bound, Clock& clock = Clock::Current());
};

}  // namespace Velmo::Platform
