/*
 * Answers update queries from a process-wide list and failure text. Contexts hold nothing of their
 * own, so a change shows through all of them at once. One mutex guards both values; a non-empty
 * failure text wins over the list, which stays in place behind it.
 */
#include "platform/winrt/StoreContext.h"

#include <mutex>
#include <stdexcept>

namespace Velmo::Platform::WinRT {

namespace {
std::mutex mutex;
std::vector<StorePackageUpdate> pending;
std::string failure;
}  // namespace

std::shared_ptr<StoreContext> StoreContext::GetDefault() { return std::make_shared<StoreContext>(); }

std::vector<StorePackageUpdate> StoreContext::GetAppAndOptionalStorePackageUpdates() const {
    std::lock_guard lock(mutex);
    if (!failure.empty()) throw std::runtime_error(failure);
    return pending;
}

void StoreContext::SetPendingUpdates(std::vector<StorePackageUpdate> updates) {
    std::lock_guard lock(mutex);
    pending = std::move(updates);
}

void StoreContext::SetFailure(std::string message) {
    std::lock_guard lock(mutex);
    failure = std::move(message);
}

void StoreContext::ResetForTesting() {
    std::lock_guard lock(mutex);
    pending.clear();
    failure.clear();
}

}  // namespace Velmo::Platform::WinRT
