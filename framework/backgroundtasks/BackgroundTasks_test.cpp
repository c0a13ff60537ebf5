#include <gtest/gtest.h>

#include "framework/backgroundtasks/BackgroundTaskManager.h"
#include "framework/backgroundtasks/Migrate.h"
#include "framework/backgroundtasks/MigrationCheck.h"
#include "framework/backgroundtasks/SampleManager.h"
#include "platform/winrt/AppServiceActivation.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/BackgroundExecutionManager.h"
#include "platform/winrt/PackageTestScope.h"

using namespace QX::AppFramework::AppLifecycle::BackgroundTasks;
using namespace ::Velmo::Platform::WinRT;

namespace {

class Tasks : public ::testing::Test {
protected:
    Testing::PackageTestScope package;
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        BackgroundTaskRegistration::ResetForTesting();
        BackgroundExecutionManager::ResetForTesting();
    }
    static std::shared_ptr<IBackgroundTrigger> Every(std::uint32_t minutes) {
        return std::make_shared<TimeTrigger>(minutes, false);
    }
};

}  // namespace

TEST_F(Tasks, RegisteringAnExistingNameReturnsTheRegistrationUnchanged) {
    auto first = BackgroundTaskManager::RegisterBackgroundTask("Entry.A", "T", Every(15), nullptr, nullptr);
    auto again = BackgroundTaskManager::RegisterBackgroundTask(
        "Entry.B", "T", std::make_shared<SystemTrigger>(SystemTriggerType::UserAway, false), nullptr, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(BackgroundTaskRegistration::AllTasks().size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<TimeTrigger>(again->Trigger()), nullptr);
    EXPECT_EQ(again->TaskEntryPoint(), "Entry.A");
    EXPECT_GE(BackgroundExecutionManager::RequestCountForTesting(), 1);  // access was asked for
}

TEST_F(Tasks, ConditionAndGroupShapeTheRegistration) {
    auto condition = std::make_shared<SystemCondition>(SystemConditionType::InternetAvailable);
    auto plain = BackgroundTaskManager::RegisterBackgroundTask("E", "Plain", Every(30), nullptr, nullptr);
    auto conditioned = BackgroundTaskManager::RegisterBackgroundTask("E", "Conditioned", Every(30), condition, nullptr);
    EXPECT_FALSE(plain->CancelOnConditionLoss());
    EXPECT_TRUE(conditioned->CancelOnConditionLoss());
    EXPECT_EQ(conditioned->Conditions().size(), 1u);

    auto group = std::make_shared<BackgroundTaskRegistrationGroup>("group-1");
    auto grouped = BackgroundTaskManager::RegisterBackgroundTask("E", "Grouped", Every(30), nullptr, group);
    EXPECT_EQ(grouped->TaskGroup(), group);
    EXPECT_EQ(group->AllTasks().size(), 1u);
    EXPECT_EQ(BackgroundTaskRegistration::AllTasks().size(), 2u);
}

TEST_F(Tasks, ANewRegistrationRemovesTheStaleSettingOfItsName) {
    auto values = ApplicationData::Current()->LocalSettings().Values();
    values.Insert("T", PropertyValue::CreateString("stale status"));
    values.Insert("Other", PropertyValue::CreateBoolean(true));
    BackgroundTaskManager::RegisterBackgroundTask("E", "T", Every(15), nullptr, nullptr);
    EXPECT_FALSE(values.HasKey("T"));
    EXPECT_TRUE(values.HasKey("Other"));
}

TEST_F(Tasks, UnregisteringByNameCancelsRunningInstances) {
    auto group = std::make_shared<BackgroundTaskRegistrationGroup>("group-1");
    auto a1 = BackgroundTaskManager::RegisterBackgroundTask("E", "A", Every(15), nullptr, nullptr);
    // A second registration of the same name, and one in a group, made directly.
    for (auto g : {std::shared_ptr<BackgroundTaskRegistrationGroup>(), group}) {
        BackgroundTaskBuilder b;
        b.Name("A");
        b.SetTrigger(Every(15));
        b.TaskGroup(g);
        b.Register();
    }
    BackgroundTaskManager::RegisterBackgroundTask("E", "B", Every(15), nullptr, nullptr);

    auto running = BackgroundTaskInstance::Create(a1, nullptr);
    auto deferral = running->GetDeferral();
    std::optional<BackgroundTaskCancellationReason> reason;
    running->Canceled().Add([&](const auto&, BackgroundTaskCancellationReason r) { reason = r; });

    BackgroundTaskManager::UnregisterBackgroundTasks("nothing", nullptr);
    EXPECT_EQ(BackgroundTaskRegistration::AllTasks().size(), 3u);
    BackgroundTaskManager::UnregisterBackgroundTasks("A", nullptr);
    ASSERT_EQ(BackgroundTaskRegistration::AllTasks().size(), 1u);
    EXPECT_EQ(BackgroundTaskRegistration::AllTasks()[0]->Name(), "B");
    EXPECT_EQ(reason, BackgroundTaskCancellationReason::Abort);
    EXPECT_EQ(group->AllTasks().size(), 1u);  // the group's own registration stays
    BackgroundTaskManager::UnregisterBackgroundTasks("A", group);
    EXPECT_TRUE(group->AllTasks().empty());
    deferral.Complete();
}

TEST_F(Tasks, RunTasksCompletes) {
    BackgroundTaskManager::Initiate();
    BackgroundTaskManager::RunTasks().get();
}

TEST_F(Tasks, MigrationCheckAnswersOneQueryWithNotSupportedAndEnds) {
    EXPECT_FALSE(Features::Migration::Migrate().CheckMigrationSupported({{"ready", "?"}}, "Other_1"));

    auto activation = AppServiceActivation::Create("MigrationCheck", "Other_1");
    auto task = std::make_shared<Features::Migration::MigrationCheck>();
    activation.TaskInstance->Run(task);
    EXPECT_EQ(task->CallerPFN(), "Other_1");
    EXPECT_FALSE(activation.TaskInstance->IsCompleted());

    auto reply = activation.CallerConnection->SendMessage({{"version", 3}, {"migrate", true}});
    EXPECT_EQ(reply.Status(), AppServiceResponseStatus::Success);
    ASSERT_TRUE(reply.Message());
    EXPECT_EQ(reply.Message()->ToJsonText(), R"({"Message":"Migration not supported"})");
    EXPECT_TRUE(activation.TaskInstance->IsCompleted());
    // The task has ended: a second query finds the connection gone.
    EXPECT_EQ(activation.CallerConnection->SendMessage({}).Status(), AppServiceResponseStatus::Failure);
}

TEST_F(Tasks, SampleTaskRunsOncePerRegistration) {
    Features::Sample::SampleManager manager;
    manager.Start();
    auto tasks = BackgroundTaskRegistration::AllTasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->Name(), "SampleTask");
    EXPECT_EQ(tasks[0]->TaskEntryPoint(), "QX.AppFramework.AppLifecycle.BackgroundTasks.Features.Sample.SampleTask");
    auto trigger = std::dynamic_pointer_cast<TimeTrigger>(tasks[0]->Trigger());
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->FreshnessTime(), 15u);
    EXPECT_FALSE(trigger->OneShot());

    auto instance = BackgroundTaskInstance::Create(tasks[0], nullptr);
    instance->Run(std::make_shared<Features::Sample::SampleTask>());
    EXPECT_TRUE(instance->IsCompleted());
    EXPECT_TRUE(BackgroundTaskRegistration::AllTasks().empty());
}

TEST_F(Tasks, SampleStartIgnoresADeniedRegistration) {
    BackgroundExecutionManager::SetAccessStatusForTesting(BackgroundAccessStatus::DeniedByUser);
    BackgroundExecutionManager::SetRequestAnswerForTesting(BackgroundAccessStatus::DeniedByUser);
    EXPECT_NO_THROW(Features::Sample::SampleManager().Start());
    EXPECT_TRUE(BackgroundTaskRegistration::AllTasks().empty());
}
