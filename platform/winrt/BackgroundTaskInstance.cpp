/*
 * Runs a background task and decides when it has ended by counting holds: one for the running
 * entry and one per open deferral. The count lives in a state object shared by the instance and
 * its deferrals, so a deferral can end the task without owning the instance. The release that
 * brings the count to zero runs the completion callback and then makes the completion future
 * ready.
 */
#include "platform/winrt/BackgroundTaskInstance.h"

#include <cstdio>
#include <random>

#include "platform/winrt/AppServiceTriggerDetails.h"
#include "platform/winrt/BackgroundTaskRegistration.h"

namespace Velmo::Platform::WinRT {

namespace Detail {
// Counts what keeps the task alive: an entry that is running and each deferral not yet complete.
struct BackgroundTaskState {
    std::mutex mutex;
    int holds = 0;
    bool completed = false;
    std::promise<void> done;
    // Initialised from done, so it must stay declared after it.
    std::shared_future<void> future = done.get_future().share();
    std::function<void()> onCompleted;  // released once it ran, so nothing it holds outlives the task
    std::shared_ptr<void> keepAlive;    // the task object while it runs

    void Hold() {
        std::lock_guard lock(mutex);
        ++holds;
    }
    void Release() {
        std::function<void()> finish;
        std::shared_ptr<void> task;
        {
            std::lock_guard lock(mutex);
            // An entry that takes one deferral brings holds to 2; its return leaves 1 and the task
            // goes on, and completing the deferral reaches 0 and ends it. Once completed, further
            // releases do nothing.
            if (completed || --holds > 0) return;
            completed = true;
            finish = std::move(onCompleted);
            onCompleted = nullptr;
            task = std::move(keepAlive);
        }
        // Called outside the lock, since handlers it reaches may query this state. It precedes
        // set_value so that whoever waits on Completion finds the connection closed and the
        // registration told.
        if (finish) finish();
        done.set_value();
    }
};
}  // namespace Detail

void BackgroundTaskDeferral::Complete() {
    // Copies of a deferral share done_, so completing several of them releases the single hold
    // once.
    if (!state_ || done_->exchange(true)) return;
    state_->Release();
}

std::string NewGuidText() {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::uint64_t hi, lo;
    {
        // The engine is shared by all threads and is not safe for concurrent use.
        std::lock_guard lock(mutex);
        hi = engine();
        lo = engine();
    }
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant 1
    // 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return text;
}

BackgroundTaskInstance::BackgroundTaskInstance(std::shared_ptr<BackgroundTaskRegistration> task,
                                               std::shared_ptr<ITriggerDetails> details)
    : id_(NewGuidText()),
      task_(std::move(task)),
      details_(std::move(details)),
      state_(std::make_shared<Detail::BackgroundTaskState>()) {
    // When the task ends, the platform closes the app-service connection it carried and tells the
    // registration.
    state_->onCompleted = [task = task_, details = details_, id = id_] {
        if (auto appService = std::dynamic_pointer_cast<AppServiceTriggerDetails>(details))
            if (auto connection = appService->AppServiceConnection()) connection->Close();
        if (task) task->RaiseCompleted(id);
    };
}

std::shared_ptr<BackgroundTaskInstance> BackgroundTaskInstance::Create(
    std::shared_ptr<BackgroundTaskRegistration> task, std::shared_ptr<ITriggerDetails> triggerDetails) {
    std::shared_ptr<BackgroundTaskInstance> instance(
        new BackgroundTaskInstance(std::move(task), std::move(triggerDetails)));
    // Needs the finished shared pointer, so it cannot move into the constructor.
    if (instance->task_) instance->task_->AddRunning(instance);
    return instance;
}

BackgroundTaskInstance::~BackgroundTaskInstance() = default;

BackgroundTaskDeferral BackgroundTaskInstance::GetDeferral() {
    state_->Hold();
    return BackgroundTaskDeferral(state_);
}

void BackgroundTaskInstance::Progress(std::uint32_t value) {
    // Stored before the event, so a handler reading Progress sees the new value.
    progress_.store(value);
    if (task_) task_->RaiseProgress(id_, value);
}

void BackgroundTaskInstance::Run(const std::function<void(const std::shared_ptr<IBackgroundTaskInstance>&)>& entry) {
    // This hold keeps the task from ending while entry still runs, even if entry completes its own
    // deferral early.
    state_->Hold();
    try {
        entry(shared_from_this());
    } catch (...) {
        state_->Release();
        throw;
    }
    state_->Release();
}

void BackgroundTaskInstance::Run(const std::shared_ptr<IBackgroundTask>& task) {
    {
        std::lock_guard lock(state_->mutex);
        // Release is what drops keepAlive, so an object stored after completion would stay for as
        // long as the state does.
        if (!state_->completed) state_->keepAlive = task;
    }
    Run([&task](const std::shared_ptr<IBackgroundTaskInstance>& self) { task->Run(self); });
}

void BackgroundTaskInstance::Cancel(BackgroundTaskCancellationReason reason) {
    // Cancelling only notifies: the task still ends when its holds are released.
    if (IsCompleted() || cancelRaised_.exchange(true)) return;
    std::shared_ptr<IBackgroundTaskInstance> self = shared_from_this();
    canceled_.Raise(self, reason);
}

bool BackgroundTaskInstance::IsCompleted() const {
    std::lock_guard lock(state_->mutex);
    return state_->completed;
}

std::shared_future<void> BackgroundTaskInstance::Completion() const { return state_->future; }

}  // namespace Velmo::Platform::WinRT
