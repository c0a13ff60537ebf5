/*
 * Checks how connections are wrapped and how system-trigger tasks are registered, recognised and
 * removed. The wrapper tests build their connections directly, as in-memory pairs or by name. The
 * helper tests open a scope first, because they need a package identity and process-wide
 * registrations that start empty and are cleared again afterwards.
 */
#include <gtest/gtest.h>

#include "framework/appservice/AppServiceTestScope.h"
#include "framework/appservice/ConnectionWrapperCreator.h"
#include "framework/appservice/PlatformHelpers.h"

using namespace QX::AppFramework::AppService;
using namespace ::Velmo::Platform::WinRT;
using Scope = QX::AppFramework::AppService::Testing::AppServiceTestScope;

TEST(ConnectionWrapperCreator, InboundConnectionGetsTheCallersFamilyNameInsteadOfItsOwn) {
    ConnectionWrapperCreator creator;
    // With an empty starting name, replacing and appending give the same result. The second value
    // tells them apart: appending would give "QX.Velmo_abcPeer_1" instead of "Peer_1".
    for (std::string before : {"", "QX.Velmo_abc"}) {
        auto [caller, service] = AppServiceConnection::CreatePair("svc", before);
        auto task = BackgroundTaskInstance::Create(
            nullptr, std::make_shared<AppServiceTriggerDetails>("svc", "Peer_1", service));
        // Declared inside the loop so both counts start at zero for each starting name; the
        // handlers capture them by reference.
        int canceled = 0, requests = 0;
        auto wrapper = creator.CreateConnectionWrapper(
            task, "Peer_1", [&](const auto&, BackgroundTaskCancellationReason) { ++canceled; },
            [&](const auto&, const AppServiceRequestReceivedEventArgs&) { ++requests; });
        EXPECT_EQ(wrapper->PackageFamilyName(), "Peer_1") << "was '" << before << "'";
        // Read from the platform object as well, to show that the name was recorded on the shared
        // connection and not just in the wrapper.
        EXPECT_EQ(service->PackageFamilyName(), "Peer_1");
        EXPECT_EQ(wrapper->AppServiceName(), "svc");
        // A send from the other end of the pair drives the request handler, and the cancel below
        // drives the other one. The counts are read straight afterwards, so the test relies on
        // both handlers having run when these calls return.
        caller->SendMessage({});
        task->Cancel(BackgroundTaskCancellationReason::Abort);
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(canceled, 1);
    }
    // Handlers are optional; trigger details of another kind are refused.
    auto [caller, service] = AppServiceConnection::CreatePair("svc", "");
    auto task =
        BackgroundTaskInstance::Create(nullptr, std::make_shared<AppServiceTriggerDetails>("svc", "P", service));
    EXPECT_NO_THROW(creator.CreateConnectionWrapper(task, "P", nullptr, nullptr));
    // Null trigger details count as the wrong kind too.
    EXPECT_THROW(
        creator.CreateConnectionWrapper(BackgroundTaskInstance::Create(nullptr, nullptr), "P", nullptr, nullptr),
        InvalidCastError);
}

TEST(ConnectionWrapperCreator, IdentityOverloadAndOutboundConnections) {
    ConnectionWrapperCreator creator;
    std::shared_ptr<IConnectionWrapper> wrapper = std::make_shared<ConnectionWrapper>();
    EXPECT_EQ(creator.CreateConnectionWrapper(wrapper), wrapper);
    // The null is typed so that it selects the identity overload.
    EXPECT_EQ(creator.CreateConnectionWrapper(std::shared_ptr<IConnectionWrapper>()), nullptr);
    EXPECT_THROW(wrapper->AppServiceName(), std::logic_error);  // no connection
    EXPECT_NO_THROW(wrapper->Dispose());

    auto outbound = creator.CreateConnectionWrapper("svc", "Nobody_1");
    EXPECT_EQ(outbound->AppServiceName(), "svc");
    EXPECT_EQ(outbound->PackageFamilyName(), "Nobody_1");
    // Creating the wrapper for an unknown package succeeds; the failure appears as a status when
    // it is opened, not as an exception.
    EXPECT_EQ(outbound->OpenAsync().get(), AppServiceConnectionStatus::AppUnavailable);
}

TEST(PlatformHelpers, SystemTriggerRegistrationsAreFoundByTheirTypeName) {
    Scope scope;
    PlatformHelpers helpers;
    helpers.RegisterTrigger("TimeZoneChange", SystemTriggerType::TimeZoneChange);
    EXPECT_TRUE(helpers.IsSystemEventRegistered("TimeZoneChange"));
    // The scope cleared earlier registrations, so index 0 is the one made above. The pointer is
    // kept because the object is used again after it has been unregistered.
    auto registration = BackgroundTaskRegistration::AllTasks().at(0);
    EXPECT_TRUE(registration->TaskEntryPoint().empty());
    auto trigger = std::dynamic_pointer_cast<SystemTrigger>(registration->Trigger());
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->TriggerType(), SystemTriggerType::TimeZoneChange);
    EXPECT_FALSE(trigger->OneShot());

    // Starts as Invalid so that the check below proves the call wrote the type.
    auto type = SystemTriggerType::Invalid;
    EXPECT_TRUE(helpers.IsSystemEventRegistered(BackgroundTaskInstance::Create(registration, nullptr), type));
    EXPECT_EQ(type, SystemTriggerType::TimeZoneChange);

    helpers.Unregister("TimeZoneChange");
    helpers.Unregister("TimeZoneChange");  // nothing left: no error
    EXPECT_FALSE(helpers.IsSystemEventRegistered("TimeZoneChange"));
    // Still named after a member, but no longer registered.
    EXPECT_FALSE(helpers.IsSystemEventRegistered(BackgroundTaskInstance::Create(registration, nullptr), type));

    // A time trigger under a name that is no SystemTriggerType member: the lookup throws although
    // the task is registered, because the name is parsed first.
    BackgroundTaskBuilder other;
    other.Name("NotATrigger");
    other.SetTrigger(std::make_shared<TimeTrigger>(15, false));
    auto foreign = other.Register();
    EXPECT_THROW(helpers.IsSystemEventRegistered(BackgroundTaskInstance::Create(foreign, nullptr), type),
                 std::invalid_argument);
}

TEST(PlatformHelpers, InternalMeansExactlyTheOwnFamilyName) {
    Scope scope;
    PlatformHelpers helpers;
    const std::string own = scope.OwnFamilyName();
    EXPECT_TRUE(helpers.IsInternalAppService(own));
    std::string lower = own;
    // The cast to unsigned char is needed because std::tolower has undefined behaviour for
    // negative char values.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Guards the next check: if the own name had no upper-case letter, the lowered copy would
    // equal it and say nothing about case.
    ASSERT_NE(lower, own);
    EXPECT_FALSE(helpers.IsInternalAppService(lower));
    EXPECT_FALSE(helpers.IsInternalAppService(""));
    // Waiting with get() keeps the local helpers object alive while the pool runs the request on
    // it.
    EXPECT_EQ(helpers.RequestAccessAsync().get(), BackgroundAccessStatus::AllowedSubjectToSystemPolicy);
    EXPECT_EQ(helpers.GetAccessStatus(), BackgroundAccessStatus::AllowedSubjectToSystemPolicy);
}
