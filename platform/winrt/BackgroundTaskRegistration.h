#pragma once
// The platform's registry of background tasks: registrations made with BackgroundTaskBuilder, listed by
// BackgroundTaskRegistration::AllTasks (tasks outside any group) or by their group, until unregistered.
// Registrations live for the process.
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/winrt/BackgroundTaskInstance.h"
#include "platform/winrt/BackgroundTrigger.h"
#include "platform/winrt/PlatformErrors.h"
#include "platform/winrt/TypedEvent.h"

namespace Velmo::Platform::WinRT {

class BackgroundTaskRegistration;

class BackgroundTaskRegistrationGroup {
public:
    explicit BackgroundTaskRegistrationGroup(std::string id, std::string name = "")
        : id_(std::move(id)), name_(std::move(name)) {}
    const std::string& Id() const { return id_; }
    const std::string& Name() const { return name_; }
    // The registrations made with this group (matched by Id), in registration order.
    std::vector<std::shared_ptr<BackgroundTaskRegistration>> AllTasks() const;

private:
    std::string id_;
    std::string name_;
};

struct BackgroundTaskProgressEventArgs {
    std::string InstanceId;
    std::uint32_t Progress = 0;
};

struct BackgroundTaskCompletedEventArgs {
    std::string InstanceId;
};

class BackgroundTaskRegistration : public std::enable_shared_from_this<BackgroundTaskRegistration> {
public:
    using ProgressEvent =
        TypedEvent<const std::shared_ptr<BackgroundTaskRegistration>&, const BackgroundTaskProgressEventArgs&>;
    using CompletedEvent =
        TypedEvent<const std::shared_ptr<BackgroundTaskRegistration>&, const BackgroundTaskCompletedEventArgs&>;

    const std::string& TaskId() const { return taskId_; }
    const std::string& Name() const { return name_; }
    const std::shared_ptr<IBackgroundTrigger>& Trigger() const { return trigger_; }
    const std::shared_ptr<BackgroundTaskRegistrationGroup>& TaskGroup() const { return group_; }
    // What the builder was given, kept for inspection.
    const std::string& TaskEntryPoint() const { return entryPoint_; }
    const std::vector<std::shared_ptr<IBackgroundCondition>>& Conditions() const { return conditions_; }
    bool CancelOnConditionLoss() const { return cancelOnConditionLoss_; }

    // Removes the registration; with cancelTask its running instances are cancelled (reason Abort).
    void Unregister(bool cancelTask);
    bool IsRegistered() const;

    ProgressEvent Progress;
    CompletedEvent Completed;

    // The registrations outside any group, in registration order (a snapshot).
    static std::vector<std::shared_ptr<BackgroundTaskRegistration>> AllTasks();
    // Test hook: forgets every registration.
    static void ResetForTesting();

private:
    friend class BackgroundTaskBuilder;
    friend class BackgroundTaskInstance;
    friend class BackgroundTaskRegistrationGroup;
    BackgroundTaskRegistration() = default;

    void AddRunning(const std::shared_ptr<BackgroundTaskInstance>& instance);
    void RaiseProgress(const std::string& instanceId, std::uint32_t progress);
    void RaiseCompleted(const std::string& instanceId);

    std::string taskId_;
    std::string name_;
    std::string entryPoint_;
    std::shared_ptr<IBackgroundTrigger> trigger_;
    std::shared_ptr<BackgroundTaskRegistrationGroup> group_;
    std::vector<std::shared_ptr<IBackgroundCondition>> conditions_;
    bool cancelOnConditionLoss_ = false;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<BackgroundTaskInstance>> running_;
};

class BackgroundTaskBuilder {
public:
    void Name(std::string name) { name_ = std::move(name); }
    const std::string& Name() const { return name_; }
    // Empty: the task runs in the application's own process, reached through background activation.
    void TaskEntryPoint(std::string entryPoint) { entryPoint_ = std::move(entryPoint); }
    const std::string& TaskEntryPoint() const { return entryPoint_; }
    void SetTrigger(std::shared_ptr<IBackgroundTrigger> trigger) { trigger_ = std::move(trigger); }
    void AddCondition(std::shared_ptr<IBackgroundCondition> condition) { conditions_.push_back(std::move(condition)); }
    void CancelOnConditionLoss(bool value) { cancelOnConditionLoss_ = value; }
    bool CancelOnConditionLoss() const { return cancelOnConditionLoss_; }
    void TaskGroup(std::shared_ptr<BackgroundTaskRegistrationGroup> group) { group_ = std::move(group); }
    const std::shared_ptr<BackgroundTaskRegistrationGroup>& TaskGroup() const { return group_; }

    // Registers a new task (names need not be unique). Without a trigger: std::invalid_argument; when the
    // background access status denies it: AccessDeniedError.
    std::shared_ptr<BackgroundTaskRegistration> Register();

private:
    std::string name_;
    std::string entryPoint_;
    std::shared_ptr<IBackgroundTrigger> trigger_;
    std::vector<std::shared_ptr<IBackgroundCondition>> conditions_;
    bool cancelOnConditionLoss_ = false;
    std::shared_ptr<BackgroundTaskRegistrationGroup> group_;
};

}  // namespace Velmo::Platform::WinRT
