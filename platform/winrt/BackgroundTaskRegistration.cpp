/*
 * Keeps the process-wide list of background task registrations and passes on the progress,
 * completion and cancellation of their instances. A builder checks its trigger and the access
 * status, fills a registration and appends it to the list; the two listings filter that list by
 * group, and Unregister takes entries out. The registry's mutex guards the list, while each
 * registration's own mutex guards its weak references to instances. Events and cancellations go
 * out after those locks are released, so a handler can call back into these methods.
 */
#include "platform/winrt/BackgroundTaskRegistration.h"

#include <algorithm>

#include "platform/winrt/BackgroundExecutionManager.h"

namespace Velmo::Platform::WinRT {

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<BackgroundTaskRegistration>> tasks;
};
// Built on first use; C++ makes that initialisation happen once even when several threads arrive
// together.
Registry& TheRegistry() {
    static Registry* r = new Registry();  // never destroyed: registrations live for the process
    return *r;
}
}  // namespace

std::vector<std::shared_ptr<BackgroundTaskRegistration>> BackgroundTaskRegistration::AllTasks() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<std::shared_ptr<BackgroundTaskRegistration>> out;
    for (const auto& t : r.tasks)
        if (!t->TaskGroup()) out.push_back(t);
    return out;
}

// Compares ids by value, so a different group object with the same id lists the same
// registrations.
std::vector<std::shared_ptr<BackgroundTaskRegistration>> BackgroundTaskRegistrationGroup::AllTasks() const {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<std::shared_ptr<BackgroundTaskRegistration>> out;
    for (const auto& t : r.tasks)
        if (t->TaskGroup() && t->TaskGroup()->Id() == id_) out.push_back(t);
    return out;
}

void BackgroundTaskRegistration::ResetForTesting() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.tasks.clear();
}

bool BackgroundTaskRegistration::IsRegistered() const {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return std::any_of(r.tasks.begin(), r.tasks.end(), [this](const auto& t) { return t.get() == this; });
}

// The caller needs its own shared_ptr for the duration of the call, since the erase drops the one
// the registry holds.
void BackgroundTaskRegistration::Unregister(bool cancelTask) {
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        std::erase_if(r.tasks, [this](const auto& t) { return t.get() == this; });
    }
    if (!cancelTask) return;
    // Strong references are collected under the lock and used after it: a Canceled handler may
    // finish its task and reach RaiseCompleted, which takes the same non-recursive mutex.
    std::vector<std::shared_ptr<BackgroundTaskInstance>> running;
    {
        std::lock_guard lock(mutex_);
        for (const auto& w : running_)
            if (auto i = w.lock()) running.push_back(i);
    }
    for (const auto& i : running) i->Cancel(BackgroundTaskCancellationReason::Abort);
}

void BackgroundTaskRegistration::AddRunning(const std::shared_ptr<BackgroundTaskInstance>& instance) {
    std::lock_guard lock(mutex_);
    // Dropping dead references on each add keeps the list from growing with every instance ever
    // started.
    std::erase_if(running_, [](const auto& w) { return w.expired(); });
    running_.push_back(instance);
}

void BackgroundTaskRegistration::RaiseProgress(const std::string& instanceId, std::uint32_t progress) {
    Progress.Raise(shared_from_this(), BackgroundTaskProgressEventArgs{instanceId, progress});
}

void BackgroundTaskRegistration::RaiseCompleted(const std::string& instanceId) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(running_, [](const auto& w) { return w.expired(); });
    }
    Completed.Raise(shared_from_this(), BackgroundTaskCompletedEventArgs{instanceId});
}

std::shared_ptr<BackgroundTaskRegistration> BackgroundTaskBuilder::Register() {
    if (!trigger_) throw std::invalid_argument(ParameterIncorrectText);
    if (IsDenied(BackgroundExecutionManager::GetAccessStatus())) throw AccessDeniedError();
    // The constructor is private, so make_shared could not call it; shared ownership is still
    // required, because the Raise methods use shared_from_this.
    std::shared_ptr<BackgroundTaskRegistration> registration(new BackgroundTaskRegistration());
    registration->taskId_ = NewGuidText();
    registration->name_ = name_;
    registration->entryPoint_ = entryPoint_;
    registration->trigger_ = trigger_;
    registration->group_ = group_;
    registration->conditions_ = conditions_;
    registration->cancelOnConditionLoss_ = cancelOnConditionLoss_;
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.tasks.push_back(registration);
    return registration;
}

}  // namespace Velmo::Platform::WinRT
