/*
 * Keeps one process-wide table of named holds and lets a caller wait until it is empty. Begin
 * enters a name under a fresh id and the returned Hold erases it on release. WaitIdle sleeps on a
 * condition variable that both releases and its own timer signal.
 */
#include "platform/core/PendingWork.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace Velmo::Platform {

namespace {
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t next = 1;
    std::map<std::uint64_t, std::string> held;  // ids grow, so the map keeps the order of beginning
};
Registry& TheRegistry() {
    static Registry* r = new Registry();  // never destroyed: holds may end during the process's exit
    return *r;
}
}  // namespace

PendingWork::Hold& PendingWork::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        // The work held so far ends here; its entry would otherwise stay in the table with no
        // owner.
        Release();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void PendingWork::Hold::Release() {
    // Ids start at 1, so 0 marks a default, moved-from or already released hold.
    if (id_ == 0) return;
    auto& r = TheRegistry();
    {
        std::lock_guard lock(r.mutex);
        r.held.erase(id_);
    }
    id_ = 0;
    r.changed.notify_all();
}

PendingWork::Hold PendingWork::Begin(std::string what) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::uint64_t id = r.next++;
    r.held.emplace(id, std::move(what));
    return Hold(id);
}

std::size_t PendingWork::Count() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.held.size();
}

std::vector<std::string> PendingWork::WaitIdle(Duration bound, Clock& clock) {
    auto& r = TheRegistry();
    auto expired = std::make_shared<bool>(false);  // guarded by the registry's mutex
    Timer timer(clock, bound, [expired, &r] {
        {
            std::lock_guard lock(r.mutex);
            *expired = true;
        }
        r.changed.notify_all();
    });
    std::unique_lock lock(r.mutex);
    // Both conditions change under this mutex, so neither can slip in between the check and the
    // sleep.
    r.changed.wait(lock, [&] { return r.held.empty() || *expired; });
    std::vector<std::string> still;
    for (const auto& [id, what] : r.held) still.push_back(what);
    return still;
}

}  // namespace Velmo::Platform
