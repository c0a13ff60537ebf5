/*
 * Drives the process-wide connection manager through simulated peers, then checks the registry,
 * the raised events and both ends of the connection. A typical test registers a name through the
 * handlers, connects a peer with scope.Connect, and then sends, cancels or advances the clock.
 * Registration has to come before an outside peer connects, or its connection is closed instead of
 * stored. Manager and registry are shared by the whole process, so entries and subscribers do not
 * belong to one test object.
 */
#include <gtest/gtest.h>

#include "framework/appservice/AppServiceInternalHandlers.h"
#include "framework/appservice/AppServiceTestScope.h"

using namespace QX::AppFramework::AppService;
using namespace ::Velmo::Platform::WinRT;
using namespace std::chrono_literals;
using QX::AppFramework::AppService::Testing::AppServiceTestScope;
using QX::AppFramework::AppService::Testing::EventRecorder;
using ::Velmo::Platform::Json;

namespace {

// `handlers` is a plain member, not owned by a shared_ptr, so its *Async forms cannot be used
// here: their shared_from_this() would throw. The tests call the blocking cores instead.
class Manager : public ::testing::Test {
protected:
    // Declared first, so it is built before the handlers and destroyed after them.
    AppServiceTestScope scope;
    AppServiceConnectionManager& manager = AppServiceConnectionManager::Instance();
    AppServiceInternalHandlers handlers;

    // Returns the text of a std::exception thrown by `f`. The fixed "(no error)" lets a missing
    // exception show up as a readable mismatch in the caller's expectation.
    static std::string ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
};

// rfind with position 0 can match at the start and nowhere else, so a prefix found later in the
// text does not count.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TEST_F(Manager, OutsidePackageUnderANameNobodyRegisteredIsClosedAtOnce) {
    auto peer = scope.Connect("svc", "Peer_1");
    EXPECT_TRUE(peer.CallerConnection->IsClosed());
    EXPECT_TRUE(peer.TaskInstance->IsCompleted());
    // Zero entries: the refused connection did not even leave a placeholder behind.
    EXPECT_EQ(AppServiceConnectionManager::AppServiceConnections().Count(), 0u);
    // Its cancellation no longer reaches the manager: a name registered since is left alone.
    handlers.RegisterAppServiceEventHandler("svc");
    auto other = scope.Connect("svc", "Peer_2");
    peer.TaskInstance->Cancel(BackgroundTaskCancellationReason::Abort);
    EXPECT_TRUE(scope.IsLive("svc"));
    EXPECT_FALSE(other.CallerConnection->IsClosed());
}

TEST_F(Manager, APlaceholderTakesOneOutsideConnectionAndKeepsIt) {
    handlers.RegisterAppServiceEventHandler("svc");
    auto first = scope.Connect("svc", "Peer_1");
    // The name now holds a live entry rather than a placeholder, so there is nothing for this
    // connection to fill.
    auto second = scope.Connect("svc", "Peer_2");
    EXPECT_TRUE(scope.IsLive("svc"));
    // The second connection is neither stored nor closed.
    EXPECT_FALSE(second.CallerConnection->IsClosed());
    EXPECT_FALSE(second.TaskInstance->IsCompleted());
    EventRecorder events(manager.AppServiceEvent);
    first.CallerConnection->SendMessage({{"q", "1"}});
    // The family name tells which connection is stored: "Peer_1" shows that the second one did not
    // take over the first one's entry.
    EXPECT_EQ(events.Received().at(0)["PFN"], "Peer_1");
    // Cancelling the unstored task leaves the stored connection alone.
    second.TaskInstance->Cancel(BackgroundTaskCancellationReason::Terminating);
    EXPECT_TRUE(scope.IsLive("svc"));
    EXPECT_FALSE(first.CallerConnection->IsClosed());
}

TEST_F(Manager, OwnPackageConnectionsFillOnlyAbsentNames) {
    const std::string own = scope.OwnFamilyName();
    auto first = scope.Connect("DesktopExtension", own);
    auto second = scope.Connect("DesktopExtension", own);
    EXPECT_TRUE(scope.IsLive("DesktopExtension"));
    EXPECT_FALSE(second.CallerConnection->IsClosed());
    // The answer names its connection, so the payload below proves that the message went to the
    // first one and that the second did not replace it.
    first.CallerConnection->RequestReceived.Add([](const auto&, const AppServiceRequestReceivedEventArgs& a) {
        a.Request().SendResponse({{"from", "first"}});
    });
    EXPECT_EQ(manager.SendMessageToAppService("DesktopExtension", {{"command", "x"}}).Payload, R"({"from":"first"})");

    // After the name became a placeholder, own-package connections are not stored until it is removed.
    first.TaskInstance->Cancel(BackgroundTaskCancellationReason::Abort);
    // A placeholder still counts as an entry, and own-package connections need the name to be
    // absent; that is why the third one below is not stored.
    EXPECT_TRUE(AppServiceTestScope::IsPlaceholder("DesktopExtension"));
    auto third = scope.Connect("DesktopExtension", own);
    EXPECT_TRUE(AppServiceTestScope::IsPlaceholder("DesktopExtension"));
    // True although no connection was live: the result tells whether the name was there, and a
    // placeholder is enough.
    EXPECT_TRUE(handlers.RemoveAppServiceEventHandler("DesktopExtension"));
    auto fourth = scope.Connect("DesktopExtension", own);
    EXPECT_TRUE(scope.IsLive("DesktopExtension"));
}

TEST_F(Manager, RequestBecomesAnEventAndWithoutAnswerTheConnectionIsDroppedAfter5000ms) {
    handlers.RegisterAppServiceEventHandler("svc");
    auto peer = scope.Connect("svc", "Peer_1");
    EventRecorder events(manager.AppServiceEvent);
    // One text and one number, to show that the event's message keeps JSON types and member order:
    // "n" arrives as 2, not "2".
    auto response = peer.CallerConnection->SendMessage({{"q", "1"}, {"n", 2}});
    // The request itself gets no answer: the JavaScript side answers later with a new message.
    EXPECT_EQ(response.Status(), AppServiceResponseStatus::Success);
    EXPECT_FALSE(response.Message().has_value());
    ASSERT_EQ(events.Received().size(), 1u);
    // The service's end carried the running package's family name: the caller's replaced it.
    EXPECT_EQ(events.Received()[0], Json({{"PFN", "Peer_1"}, {"message", R"({"q":"1","n":2})"}}));

    // The limit is tested from both sides: at 4999 ms the connection is still open, and one more
    // millisecond reaches 5000 and closes it.
    scope.Clock().Advance(4999ms);
    EXPECT_FALSE(peer.CallerConnection->IsClosed());
    scope.Clock().Advance(1ms);
    EXPECT_TRUE(peer.CallerConnection->IsClosed());
    EXPECT_TRUE(peer.TaskInstance->IsCompleted());
    EXPECT_TRUE(AppServiceTestScope::IsPlaceholder("svc"));
    // The name is still registered, but a placeholder has no connection to send over, so it is
    // reported as unavailable.
    EXPECT_FALSE(handlers.AppServiceAvailable("svc"));

    // The name takes a new connection from then on.
    auto again = scope.Connect("svc", "Peer_1");
    EXPECT_TRUE(scope.IsLive("svc"));
}

TEST_F(Manager, CancellationDropsTheConnectionAndCompletesItsDeferralOnce) {
    handlers.RegisterAppServiceEventHandler("svc");
    auto peer = scope.Connect("svc", "Peer_1");
    // A deferral of its own beside the manager's: the task must outlive the manager's completion.
    auto extra = peer.TaskInstance->GetDeferral();
    peer.TaskInstance->Cancel(BackgroundTaskCancellationReason::Abort);
    EXPECT_TRUE(AppServiceTestScope::IsPlaceholder("svc"));
    EXPECT_TRUE(peer.CallerConnection->IsClosed());
    // The manager has completed its own deferral, yet the task stays open while `extra` is
    // outstanding.
    EXPECT_FALSE(peer.TaskInstance->IsCompleted());
    extra.Complete();
    EXPECT_TRUE(peer.TaskInstance->IsCompleted());
}

TEST_F(Manager, SendMessageToAppServiceUsesOnlyLiveStoredConnections) {
    handlers.RegisterAppServiceEventHandler("svc");
    const std::string prefix = "QX.AppFramework.AppService AppServiceConnectionManager.SendMessageToAppService error: ";
    // "svc" is a placeholder here and "absent" below has no entry at all; both must fail with the
    // same operation text.
    auto error = ErrorOf([&] { manager.SendMessageToAppService("svc", {}); });
    EXPECT_TRUE(StartsWith(error, prefix)) << error;
    EXPECT_NE(error.find("No internal app service connection to send message to."), std::string::npos) << error;
    EXPECT_TRUE(StartsWith(ErrorOf([&] { manager.SendMessageToAppService("absent", {}); }), prefix));

    auto peer = scope.Connect("svc", "Peer_1");
    bool answer = false;
    // `answer` is captured by reference, so one handler covers both cases: silent for the first
    // message, replying once the flag is set.
    peer.CallerConnection->RequestReceived.Add([&](const auto&, const AppServiceRequestReceivedEventArgs& a) {
        if (answer) a.Request().SendResponse({{"ok", true}});
    });
    auto silent = manager.SendMessageToAppServiceAsync("svc", {{"a", "1"}}).get();
    EXPECT_EQ(silent.Status, AppServiceResponseStatus::Success);
    // A reply without a message is still a success; its payload is the JSON text "null", not an
    // empty string.
    EXPECT_EQ(silent.Payload, "null");
    answer = true;
    auto reply = manager.SendMessageToAppService("svc", {{"a", "1"}});
    EXPECT_EQ(reply.Payload, R"({"ok":true})");
    EXPECT_EQ(reply.ToJson(), Json({{"Status", 0}, {"Payload", R"({"ok":true})"}}));
    EXPECT_FALSE(peer.CallerConnection->IsClosed());  // sending does not close
}

TEST_F(Manager, SystemTriggerTaskBecomesASystemEvent) {
    EventRecorder events(manager.SystemEvent);
    // The registration is named after its trigger type, which is how the manager finds the type
    // again when the task runs.
    PlatformHelpers().RegisterTrigger("InternetAvailable", SystemTriggerType::InternetAvailable);
    auto registration = BackgroundTaskRegistration::AllTasks().at(0);
    manager.HandleInboundSystemEvent(BackgroundTaskInstance::Create(registration, nullptr));
    ASSERT_EQ(events.Received().size(), 1u);
    EXPECT_EQ(events.Received()[0]["triggerType"], 6);
    // The event's message is JSON held as text inside JSON, so it has to be parsed a second time.
    auto message = Json::parse(events.Received()[0]["message"].get<std::string>());
    EXPECT_EQ(message["Name"], "InternetAvailable");
    EXPECT_EQ(message["TaskId"], registration->TaskId());

    BackgroundTaskBuilder other;
    // "Nightly" is no trigger type name, so the lookup fails, and the unchanged event count below
    // shows that nothing was raised.
    other.Name("Nightly");
    other.SetTrigger(std::make_shared<TimeTrigger>(15, false));
    auto error =
        ErrorOf([&] { manager.HandleInboundSystemEvent(BackgroundTaskInstance::Create(other.Register(), nullptr)); });
    EXPECT_TRUE(StartsWith(error, "QX.AppFramework.AppService AppServiceConnectionManager.HandleInboundSystemEvent "))
        << error;
    EXPECT_NE(error.find("Requested value 'Nightly' was not found."), std::string::npos) << error;
    EXPECT_EQ(events.Received().size(), 1u);
}

TEST_F(Manager, FailuresAreWrappedWithTheOperationsText) {
    // Built from two nulls, the task offers no app-service details, so the cast to them fails. The
    // full message is compared to pin down both the operation text and the inserted error.
    auto noAppService = BackgroundTaskInstance::Create(nullptr, nullptr);
    auto error = ErrorOf([&] { manager.AddAppServiceConnection(noAppService, "Peer_1"); });
    EXPECT_EQ(error,
              "QX.AppFramework.AppService AppServiceConnectionManager.AddAppServiceConnection "
              "Velmo.Platform.WinRT.InvalidCastError: Specified cast is not valid.");
}

TEST_F(Manager, AFailingRequestStillEndsSoTheSenderIsNotLeftWaiting) {
    handlers.RegisterAppServiceEventHandler("svc");
    auto peer = scope.Connect("svc", "Peer_1");
    auto token = manager.AppServiceEvent.Add([](const Json&) { throw std::runtime_error("subscriber failed"); });
    auto response = peer.CallerConnection->SendMessageAsync({{"q", "1"}}).get();
    // The manager outlives the test, so a throwing subscriber left attached would also break
    // requests in later tests.
    manager.AppServiceEvent.Remove(token);
    EXPECT_EQ(response.Status(), AppServiceResponseStatus::Success);
    EXPECT_FALSE(response.Message().has_value());
    // The failure came before the timer started: nothing expires, and no answer is expected.
    scope.Clock().Advance(1h);
    EXPECT_TRUE(scope.IsLive("svc"));
}
