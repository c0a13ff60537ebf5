/*
 * Runs the module inside a host and uses it as a script would: methods are called by name with
 * JSON arguments, and results, error texts and emitted events are compared. The test scope
 * supplies the peers on the other end and the clock that decides when a request expires. Where the
 * handlers' own tests check single steps, these follow a request, an answer or a trigger through
 * the whole channel, including the prefixes that the layers add to an error.
 */
#include <gtest/gtest.h>

#include "framework/appservice/AppServiceModule.h"
#include "framework/appservice/AppServiceTestScope.h"
#include "testing/HostHarness.h"

using namespace QX::AppFramework::AppService;
using namespace ::Velmo::Platform::WinRT;
using namespace std::chrono_literals;
using QX::AppFramework::AppService::Testing::AppServiceTestScope;
using ::Velmo::Platform::Json;

namespace {

class Module : public ::testing::Test {
protected:
    AppServiceTestScope scope;  // before the host: its clock and identity outlive the module
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};

    // Lets the bridge and the JavaScript thread finish with the last call before the host goes away.
    void TearDown() override {
        // The bridge is emptied first; the empty call then has to wait for its turn on the
        // JavaScript thread, so it returns once that thread has reached it.
        host.Bridge().WaitIdle();
        host.Instance().Context().JSDispatcher().RunSync([] {});
    }

    ::Velmo::Testing::Answer Call(const std::string& method, Json args) {
        return host.Call("AppServiceModule", method, std::move(args));
    }
};

}  // namespace

TEST_F(Module, PublishesEverySystemTriggerTypeAsAConstant) {
    // Built from the platform's list, so the names and values are compared one by one. The fixed
    // 16 and 15 below guard the list itself: a type added, dropped or renumbered there would
    // otherwise go unnoticed.
    Json expected = Json::object();
    for (const auto& [value, name] : SystemTriggerTypeMembers)
        expected["SystemTriggerType_" + std::string(name)] = static_cast<int>(value);
    const Json constants = host.Constants("AppServiceModule");
    EXPECT_EQ(constants, expected);
    EXPECT_EQ(constants.size(), 16u);
    EXPECT_EQ(constants["SystemTriggerType_DefaultSignInAccountChange"], 15);
}

TEST_F(Module, ARequestReachesTheJavaScriptAndItsAnswerReachesThePeer) {
    EXPECT_EQ(*Call("registerAppServiceEventHandler", {"svc"}).result, true);
    auto peer = scope.Connect("svc", "Peer_1");
    // Carries the answer out of the handler, whichever thread that runs on. A promise can be set
    // once, so a second delivery would throw.
    std::promise<ValueSet> answerSeen;
    // Attached before the request goes out, so the handler is in place when the answer arrives.
    peer.CallerConnection->RequestReceived.Add([&](const auto&, const AppServiceRequestReceivedEventArgs& a) {
        answerSeen.set_value(a.Request().Message());
        a.Request().SendResponse({{"received", true}});
    });
    peer.CallerConnection->SendMessage({{"question", "ready?"}});

    auto events = host.WaitForEvents("appServiceEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].emitter, "RCTDeviceEventEmitter");
    // The peer's message travels as JSON text inside the event, not as a nested object, so a
    // script has to parse it.
    EXPECT_EQ(events[0].args, Json::array({{{"PFN", "Peer_1"}, {"message", R"({"question":"ready?"})"}}}));

    // Within the limit of 5000 ms, so the request can still be answered.
    scope.Clock().Advance(4000ms);
    auto answer = Call("sendResponseToAppService", {"svc", {{"ready", true}, {"n", 2.5}}, false});
    ASSERT_TRUE(answer.ok()) << *answer.error;
    // The reply keeps its boolean, while the answer sent to the peer is turned into texts: true
    // becomes "true" and 2.5 becomes "2.5".
    EXPECT_EQ(*answer.result, Json({{"Status", 0}, {"Payload", R"({"received":true})"}}));
    EXPECT_EQ(answerSeen.get_future().get().ToJsonText(), R"({"ready":"true","n":"2.5"})");
    // The answer was sent with false for closing, so the connection is still there. The empty
    // family asks about the stored connection.
    EXPECT_EQ(*Call("appServiceAvailable", {"svc", ""}).result, true);
}

TEST_F(Module, WithoutAnAnswerTheConnectionIsClosedAfter5000msAndTheNameStays) {
    Call("registerAppServiceEventHandler", {"svc"});
    auto peer = scope.Connect("svc", "Peer_1");
    peer.CallerConnection->SendMessage({{"question", "ready?"}});
    // Waits until the request has reached the script's side, so the clock moves after the event
    // and not before it.
    host.WaitForEvents("appServiceEvent");
    scope.Clock().Advance(5000ms);
    EXPECT_TRUE(peer.CallerConnection->IsClosed());
    EXPECT_TRUE(AppServiceTestScope::IsPlaceholder("svc"));
    // The app's own family name is treated like an empty one, so this looks at the stored name,
    // which has no connection now.
    EXPECT_EQ(*Call("appServiceAvailable", {"svc", scope.OwnFamilyName()}).result, false);

    auto late = Call("sendResponseToAppService", {"svc", Json::object(), false});
    // The text shows its path from the outside in: the module's prefix, the manager's prefix, the
    // exception's type and then the message.
    EXPECT_EQ(*late.error,
              "QX.AppFramework.AppService AppServiceModule.SendResponseToAppService error: "
              "QX.AppFramework.AppService AppServiceConnectionManager.SendResponseToAppService error: "
              "QX.AppFramework.AppService.AppServiceException: Connection was closed because response took more than "
              "5000ms or you are not calling this method as a response to an app service event.");
    // The placeholder left by the expiry still occupies the name, so it has to be removed before
    // it can be registered again.
    EXPECT_EQ(*Call("registerAppServiceEventHandler", {"svc"}).error,
              "QX.AppFramework.AppService AppServiceModule.RegisterAppServiceEventHandler error: App service handler "
              "already registered.");
    EXPECT_EQ(*Call("removeAppServiceEventHandler", {"svc"}).result, true);
    EXPECT_EQ(*Call("removeAppServiceEventHandler", {"svc"}).result, false);
}

TEST_F(Module, SendMessageToAnotherPackagesAppService) {
    AppServiceCatalog::RegisterAnsweringPeer("Other_1", "weather", [](const ValueSet& m) {
        // The city is dereferenced without a check, so a message sent to this peer must contain
        // it. The number 21 comes back as a number, since the reply isn't turned into texts.
        return std::optional<ValueSet>(ValueSet{{"city", *m.LookupText("city")}, {"degrees", 21}});
    });
    auto reply = Call("sendMessageToAppService", {"weather", {{"city", "Oslo"}}, "Other_1"});
    ASSERT_TRUE(reply.ok()) << *reply.error;
    EXPECT_EQ(*reply.result, Json({{"Status", 0}, {"Payload", R"({"city":"Oslo","degrees":21})"}}));
    EXPECT_EQ(*Call("appServiceAvailable", {"weather", "Other_1"}).result, true);
    EXPECT_EQ(*Call("appServiceAvailable", {"weather", "Nobody_1"}).result, false);

    EXPECT_EQ(*Call("sendMessageToAppService", {"weather", Json::object(), "Nobody_1"}).error,
              "QX.AppFramework.AppService AppServiceModule.SendMessageToAppService error: "
              "QX.AppFramework.AppService AppServiceConnectionManager.SendMessageToAppService error: "
              "QX.AppFramework.AppService.AppServiceException: Could not open app service connection. Status: "
              "AppUnavailable");
    auto stored = Call("sendMessageToAppService", {"weather", Json::object(), ""});
    // Comparing rfind from position 0 with 0 tests that the error starts with the module's prefix;
    // the message itself is looked for separately.
    EXPECT_EQ(stored.error->rfind("QX.AppFramework.AppService AppServiceModule.SendMessageToAppService error: ", 0),
              0u);
    EXPECT_NE(stored.error->find("No internal app service connection to send message to."), std::string::npos);
    // Only an empty pfn selects the stored connection: the own family name opens a connection.
    EXPECT_NE(Call("sendMessageToAppService", {"weather", Json::object(), scope.OwnFamilyName()})
                  .error->find("Status: AppUnavailable"),
              std::string::npos);
}

TEST_F(Module, SystemTriggersAreRegisteredAndTheirTasksBecomeSystemEvents) {
    // The value 0 is the invalid trigger type and is turned down by the handlers, so the error
    // carries their prefix behind the module's.
    EXPECT_NE(Call("registerSystemEventHandler", {0}).error->find("Invalid trigger type."), std::string::npos);
    EXPECT_EQ(Call("registerSystemEventHandler", {0})
                  .error->rfind("QX.AppFramework.AppService AppServiceModule.RegisterSystemEventHandler error: "
                                "AppServiceInternalHandlers.RegisterSystemEventHandler error: ",
                                0),
              0u);
    EXPECT_EQ(*Call("registerSystemEventHandler", {6}).result, true);
    // Repeating the registration succeeds as well but adds no second task, as the count below
    // shows.
    EXPECT_EQ(*Call("registerSystemEventHandler", {6}).result, true);
    auto tasks = BackgroundTaskRegistration::AllTasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->Name(), "InternetAvailable");

    // Plays the system's part: an instance of the registered task is handed to the manager, which
    // raises the event that the module forwards with the trigger's number, 6.
    AppServiceConnectionManager::Instance().HandleInboundSystemEvent(BackgroundTaskInstance::Create(tasks[0], nullptr));
    auto events = host.WaitForEvents("systemEvent");
    EXPECT_EQ(events[0].args[0]["triggerType"], 6);

    EXPECT_EQ(*Call("removeSystemEventHandler", {6}).result, true);
    EXPECT_TRUE(BackgroundTaskRegistration::AllTasks().empty());
    // A text where the enum's number belongs also ends as a rejected call with the module's
    // prefix.
    EXPECT_NE(Call("registerSystemEventHandler", {"six"})
                  .error->find("QX.AppFramework.AppService AppServiceModule.RegisterSystemEventHandler error: "),
              std::string::npos);
}

TEST_F(Module, AModuleThatIsGoneNoLongerListens) {
    // Taken as a starting value, because the fixture's own host may already have a listener here;
    // the test looks at the difference.
    const auto before = AppServiceConnectionManager::Instance().AppServiceEvent.Count();
    {
        ::Velmo::Testing::HostHarness second{{MakeReactPackageProvider()}};
        // Once the constants have come back, the second host's module has been built and its
        // subscription counts.
        second.Constants("AppServiceModule");
        EXPECT_EQ(AppServiceConnectionManager::Instance().AppServiceEvent.Count(), before + 1);
    }
    EXPECT_EQ(AppServiceConnectionManager::Instance().AppServiceEvent.Count(), before);
    // Raised after the second module has gone: the remaining module must still receive the event,
    // and an empty object arrives as an empty object.
    AppServiceConnectionManager::Instance().AppServiceEvent.Raise(Json::object());
    EXPECT_EQ(host.WaitForEvents("appServiceEvent")[0].args, Json::array({Json::object()}));
}
