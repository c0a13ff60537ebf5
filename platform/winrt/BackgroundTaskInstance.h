#pragma once
// One run of a background task: what triggered it, its registration, deferrals that keep it alive, and the
// Canceled event. BackgroundTaskInstance is the platform's side: it runs an entry (a task's Run, or the
// application's background activation), ends the task once the entry returned and every deferral is
// complete, and cancels it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/winrt/TypedEvent.h"

namespace Velmo::Platform::WinRT {

class BackgroundTaskRegistration;
class IBackgroundTaskInstance;

enum class BackgroundTaskCancellationReason : std::int32_t {
    Abort = 0,
    Terminating = 1,
    LoggingOff = 2,
    ServicingUpdate = 3,
    IdleTask = 4,
    Uninstall = 5,
    ConditionLoss = 6,
    SystemPolicy = 7,
    QuietHoursEntered = 8,
    ExecutionTimeExceeded = 9,
    ResourceRevocation = 10,
    EnergySaver = 11,
};

// Base of every trigger-details object a task instance may carry.
class ITriggerDetails {
public:
    virtual ~ITriggerDetails() = default;
};

// A cast between platform types that does not hold.
class InvalidCastError : public std::runtime_error {
public:
    InvalidCastError() : std::runtime_error("Specified cast is not valid.") {}
    static constexpr std::int32_t HResult = static_cast<std::int32_t>(0x80004002);
};

namespace Detail {
struct BackgroundTaskState;
}

// Keeps the task alive until completed. Completing it a second time does nothing.
class BackgroundTaskDeferral {
public:
    void Complete();

private:
    friend class BackgroundTaskInstance;
    explicit BackgroundTaskDeferral(std::shared_ptr<Detail::BackgroundTaskState> state) : state_(std::move(state)) {}
    std::shared_ptr<Detail::BackgroundTaskState> state_;
    std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
};

using BackgroundTaskCanceledEvent =
    TypedEvent<const std::shared_ptr<IBackgroundTaskInstance>&, BackgroundTaskCancellationReason>;
using BackgroundTaskCanceledEventHandler = BackgroundTaskCanceledEvent::Handler;

class IBackgroundTaskInstance {
public:
    virtual ~IBackgroundTaskInstance() = default;
    virtual const std::string& InstanceId() const = 0;
    // The registration that started the task; null for a task without one (an app-service activation).
    virtual std::shared_ptr<BackgroundTaskRegistration> Task() const = 0;
    virtual std::shared_ptr<ITriggerDetails> TriggerDetails() const = 0;
    virtual BackgroundTaskDeferral GetDeferral() = 0;
    virtual BackgroundTaskCanceledEvent& Canceled() = 0;
    virtual std::uint32_t Progress() const = 0;
    // Setting progress raises the registration's Progress event.
    virtual void Progress(std::uint32_t value) = 0;
};

// The trigger details of an instance as T, or InvalidCastError when they are something else (or none).
template <class T>
std::shared_ptr<T> TriggerDetailsAs(const IBackgroundTaskInstance& instance) {
    auto details = std::dynamic_pointer_cast<T>(instance.TriggerDetails());
    if (!details) throw InvalidCastError();
    return details;
}

// A task implementation, as a background-task entry point names it.
class IBackgroundTask {
public:
    virtual ~IBackgroundTask() = default;
    virtual void Run(const std::shared_ptr<IBackgroundTaskInstance>& taskInstance) = 0;
};

class BackgroundTaskInstance final : public IBackgroundTaskInstance,
                                     public std::enable_shared_from_this<BackgroundTaskInstance> {
public:
    static std::shared_ptr<BackgroundTaskInstance> Create(std::shared_ptr<BackgroundTaskRegistration> task,
                                                          std::shared_ptr<ITriggerDetails> triggerDetails);
    ~BackgroundTaskInstance() override;

    const std::string& InstanceId() const override { return id_; }
    std::shared_ptr<BackgroundTaskRegistration> Task() const override { return task_; }
    std::shared_ptr<ITriggerDetails> TriggerDetails() const override { return details_; }
    BackgroundTaskDeferral GetDeferral() override;
    BackgroundTaskCanceledEvent& Canceled() override { return canceled_; }
    std::uint32_t Progress() const override { return progress_.load(); }
    void Progress(std::uint32_t value) override;

    // The platform's side. Runs entry with this instance; the task ends when entry has returned and every
    // deferral is complete. An exception from entry ends that hold as well and is rethrown.
    void Run(const std::function<void(const std::shared_ptr<IBackgroundTaskInstance>&)>& entry);
    // The same for a task object, which the platform keeps until the task has ended.
    void Run(const std::shared_ptr<IBackgroundTask>& task);
    // Raises Canceled once while the task runs; later cancellations do nothing.
    void Cancel(BackgroundTaskCancellationReason reason);
    bool IsCompleted() const;
    // Ready once the task has ended.
    std::shared_future<void> Completion() const;

private:
    BackgroundTaskInstance(std::shared_ptr<BackgroundTaskRegistration> task, std::shared_ptr<ITriggerDetails> details);

    std::string id_;
    std::shared_ptr<BackgroundTaskRegistration> task_;
    std::shared_ptr<ITriggerDetails> details_;
    std::shared_ptr<Detail::BackgroundTaskState> state_;
    BackgroundTaskCanceledEvent canceled_;
    std::atomic<std::uint32_t> progress_{0};
    std::atomic<bool> cancelRaised_{false};
};

// A new random identifier in the platform's text form (lower case, hyphens, no braces).
std::string NewGuidText();

}  // namespace Velmo::Platform::WinRT
