/*
 * Tests trigger validation, the registration list, background access and the life of a task
 * instance, from its creation through deferrals to completion or cancellation. The registration
 * list and the access state belong to the process, so the fixture clears both around each of its
 * tests. Most of those tests register a task through the fixture's helper, create an instance for
 * it and then watch what the registration's or the instance's events report. The two tests of
 * triggers alone need no fixture, as they touch no shared state.
 */
#include <gtest/gtest.h>

#include "platform/winrt/AppServiceActivation.h"
#include "platform/winrt/BackgroundExecutionManager.h"
#include "platform/winrt/BackgroundTaskRegistration.h"

using namespace ::Velmo::Platform::WinRT;

namespace {

class BackgroundTasks : public ::testing::Test {
protected:
    // Resetting before as well as after means a test does not depend on what ran earlier in the
    // process.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        BackgroundTaskRegistration::ResetForTesting();
        BackgroundExecutionManager::ResetForTesting();
    }
    // Register refuses a builder without a trigger, so the helper supplies an arbitrary valid one.
    // With the default null group the task shows up in BackgroundTaskRegistration::AllTasks.
    static std::shared_ptr<BackgroundTaskRegistration> Register(
        const std::string& name, std::shared_ptr<BackgroundTaskRegistrationGroup> group = nullptr) {
        BackgroundTaskBuilder b;
        b.Name(name);
        b.SetTrigger(std::make_shared<SystemTrigger>(SystemTriggerType::TimeZoneChange, false));
        b.TaskGroup(std::move(group));
        return b.Register();
    }
};

// Keeps order and duplicates, so comparisons also check registration order.
std::vector<std::string> Names(const std::vector<std::shared_ptr<BackgroundTaskRegistration>>& tasks) {
    std::vector<std::string> out;
    for (const auto& t : tasks) out.push_back(t->Name());
    return out;
}

}  // namespace

TEST(SystemTriggerType, HasSixteenMembersParsedByExactName) {
    ASSERT_EQ(SystemTriggerTypeMembers.size(), 16u);
    for (std::size_t i = 0; i < SystemTriggerTypeMembers.size(); ++i) {
        const auto& [value, name] = SystemTriggerTypeMembers[i];
        // Each value must equal its index: SystemTrigger uses the table's size as its upper bound,
        // which works only while the values run from 0 without gaps.
        EXPECT_EQ(static_cast<std::size_t>(value), i);
        EXPECT_EQ(ToString(value), name);
        EXPECT_EQ(TryParseSystemTriggerType(name), value);
    }
    EXPECT_EQ(ToString(SystemTriggerType::InternetAvailable), "InternetAvailable");
    EXPECT_EQ(ToString(SystemTriggerType::DefaultSignInAccountChange), "DefaultSignInAccountChange");
    EXPECT_FALSE(TryParseSystemTriggerType("internetavailable"));
    // 6 is the value of InternetAvailable, but only names are parsed, not numbers.
    EXPECT_FALSE(TryParseSystemTriggerType("6"));
    EXPECT_FALSE(TryParseSystemTriggerType(""));
}

TEST(BackgroundTriggers, PlatformRefusesInvalidParameters) {
    EXPECT_THROW(SystemTrigger(SystemTriggerType::Invalid, false), std::invalid_argument);
    // 16 is the first value past the last member, DefaultSignInAccountChange at 15.
    EXPECT_THROW(SystemTrigger(static_cast<SystemTriggerType>(16), false), std::invalid_argument);
    // 14 and 15 sit on either side of the shortest accepted period.
    EXPECT_THROW(TimeTrigger(14, false), std::invalid_argument);
    TimeTrigger t(15, false);
    EXPECT_EQ(t.FreshnessTime(), 15u);
    EXPECT_FALSE(t.OneShot());
}

TEST_F(BackgroundTasks, AllTasksListsUngroupedRegistrationsAndGroupsTheirOwn) {
    auto group = std::make_shared<BackgroundTaskRegistrationGroup>("g1", "Group");
    auto a = Register("A");
    Register("InGroup", group);
    Register("A");  // names need not be unique
    EXPECT_EQ(Names(BackgroundTaskRegistration::AllTasks()), (std::vector<std::string>{"A", "A"}));
    // A fresh group object that shares only the id finds the task, which shows that neither the
    // object nor its name takes part in the match.
    EXPECT_EQ(Names(BackgroundTaskRegistrationGroup("g1").AllTasks()), std::vector<std::string>{"InGroup"});
    EXPECT_NE(a->TaskId(), BackgroundTaskRegistration::AllTasks()[1]->TaskId());
    // The text form of a GUID without braces: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(a->TaskId().size(), 36u);
    a->Unregister(false);
    // The test's own pointer keeps the object alive after it leaves the registry, so it can still
    // be asked.
    EXPECT_FALSE(a->IsRegistered());
    EXPECT_EQ(BackgroundTaskRegistration::AllTasks().size(), 1u);
}

TEST_F(BackgroundTasks, RegistrationNeedsATriggerAndAccess) {
    BackgroundTaskBuilder noTrigger;
    noTrigger.Name("x");
    EXPECT_THROW(noTrigger.Register(), std::invalid_argument);
    for (auto denied : {BackgroundAccessStatus::Denied, BackgroundAccessStatus::DeniedBySystemPolicy,
                        BackgroundAccessStatus::DeniedByUser}) {
        BackgroundExecutionManager::SetAccessStatusForTesting(denied);
        EXPECT_THROW(Register("x"), AccessDeniedError);
    }
    // The refusals come before the registry is touched, so no half-made registration stays behind.
    EXPECT_TRUE(BackgroundTaskRegistration::AllTasks().empty());
}

TEST_F(BackgroundTasks, AccessIsUnspecifiedUntilRequestedAndAgainOnceRemoved) {
    EXPECT_EQ(BackgroundExecutionManager::GetAccessStatus(), BackgroundAccessStatus::Unspecified);
    EXPECT_EQ(BackgroundExecutionManager::RequestAccessAsync().get(),
              BackgroundAccessStatus::AllowedSubjectToSystemPolicy);
    EXPECT_EQ(BackgroundExecutionManager::GetAccessStatus(), BackgroundAccessStatus::AllowedSubjectToSystemPolicy);
    // Sets what the next request will be answered; the current status changes only through the
    // request itself.
    BackgroundExecutionManager::SetRequestAnswerForTesting(BackgroundAccessStatus::DeniedByUser);
    EXPECT_EQ(BackgroundExecutionManager::RequestAccess(), BackgroundAccessStatus::DeniedByUser);
    // The asynchronous and the direct request both count, while reading the status does not.
    EXPECT_EQ(BackgroundExecutionManager::RequestCountForTesting(), 2);
    EXPECT_THROW(Register("x"), AccessDeniedError);

    // The removal is what the status reports and what registrations see from then on.
    BackgroundExecutionManager::RemoveAccess();
    EXPECT_EQ(BackgroundExecutionManager::GetAccessStatus(), BackgroundAccessStatus::Unspecified);
    EXPECT_NO_THROW(Register("x"));
}

// Two instances share one registration: the first ends as soon as its entry returns, the second
// only after both of its deferrals complete.
TEST_F(BackgroundTasks, TaskEndsWhenEntryReturnedAndEveryDeferralIsComplete) {
    auto registration = Register("T");
    int completed = 0;
    std::vector<std::uint32_t> progress;
    registration->Completed.Add([&](const auto&, const BackgroundTaskCompletedEventArgs&) { ++completed; });
    registration->Progress.Add(
        [&](const auto&, const BackgroundTaskProgressEventArgs& p) { progress.push_back(p.Progress); });

    auto plain = BackgroundTaskInstance::Create(registration, nullptr);
    plain->Run([](const auto& self) { self->Progress(42); });
    // No deferral was taken, so the return of the entry is enough to end the task.
    EXPECT_TRUE(plain->IsCompleted());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(progress, std::vector<std::uint32_t>{42});

    auto held = BackgroundTaskInstance::Create(registration, nullptr);
    // Kept outside the entry so that the deferrals can be completed after Run has returned.
    std::optional<BackgroundTaskDeferral> first, second;
    held->Run([&](const auto& self) {
        first = self->GetDeferral();
        second = self->GetDeferral();
    });
    // A deferral completed twice counts once: the other one still keeps the task.
    first->Complete();
    first->Complete();
    EXPECT_FALSE(held->IsCompleted());
    second->Complete();
    EXPECT_TRUE(held->IsCompleted());
    held->Completion().get();
    // One event per instance: the first raised the count to 1, the held one raises it to 2.
    EXPECT_EQ(completed, 2);
}

TEST_F(BackgroundTasks, EndOfAnAppServiceTaskClosesItsConnection) {
    auto activation = AppServiceActivation::Create("svc", "Caller_1");
    std::optional<BackgroundTaskDeferral> deferral;
    activation.TaskInstance->Run([&](const auto& self) { deferral = self->GetDeferral(); });
    // Run has returned, but the open deferral keeps the task going and with it the caller's
    // connection.
    EXPECT_FALSE(activation.CallerConnection->IsClosed());
    deferral->Complete();
    EXPECT_TRUE(activation.CallerConnection->IsClosed());
    // An instance created with null for both arguments has no trigger details to convert, and this
    // is reported as a failed cast.
    EXPECT_THROW(TriggerDetailsAs<AppServiceTriggerDetails>(*BackgroundTaskInstance::Create(nullptr, nullptr)),
                 InvalidCastError);
}

// The instance is never run, yet Unregister reaches it and cancels it.
TEST_F(BackgroundTasks, CancelRaisesOnceAndUnregisterCancelsRunningInstances) {
    auto registration = Register("T");
    auto instance = BackgroundTaskInstance::Create(registration, nullptr);
    std::vector<BackgroundTaskCancellationReason> reasons;
    instance->Canceled().Add(
        [&](const std::shared_ptr<IBackgroundTaskInstance>& sender, BackgroundTaskCancellationReason r) {
            EXPECT_EQ(sender.get(), instance.get());
            reasons.push_back(r);
        });
    auto deferral = instance->GetDeferral();
    registration->Unregister(true);
    // A second cancellation with another reason raises nothing, so the list still holds just
    // Abort.
    instance->Cancel(BackgroundTaskCancellationReason::Terminating);
    EXPECT_EQ(reasons, std::vector<BackgroundTaskCancellationReason>{BackgroundTaskCancellationReason::Abort});
    deferral.Complete();
}
