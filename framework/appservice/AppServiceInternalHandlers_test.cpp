/*
 * Checks the internal handlers behind the app-service channel, using peers, a clock and a package
 * identity that belong to a test scope. The fixture passes connection creation through a recording
 * creator, so a test can see how many outbound connections were made and whether they were
 * disposed. Inbound tests register a name, connect a peer and send a request, then move the clock
 * to put the answer before or after the 5000 ms limit. The last test lets that limit and an answer
 * run against each other on two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "framework/appservice/AppServiceInternalHandlers.h"
#include "framework/appservice/AppServiceTestScope.h"

using namespace QX::AppFramework::AppService;
using namespace ::Velmo::Platform::WinRT;
using namespace std::chrono_literals;
using QX::AppFramework::AppService::Testing::AppServiceTestScope;
using QX::AppFramework::AppService::Testing::EventRecorder;
using ::Velmo::Platform::Json;

namespace {

// The default creator, recording every wrapper it makes and whether it was disposed.
class RecordingCreator final : public IConnectionWrapperCreator {
public:
    // Stands between the handlers and the real wrapper and passes calls on unchanged. Disposals
    // are counted rather than flagged, so a second Dispose shows up as 2 and fails the tests that
    // expect exactly 1.
    struct Recorded final : IConnectionWrapper {
        explicit Recorded(std::shared_ptr<IConnectionWrapper> w) : inner(std::move(w)) {}
        std::string AppServiceName() const override { return inner->AppServiceName(); }
        std::string PackageFamilyName() const override { return inner->PackageFamilyName(); }
        void PackageFamilyName(std::string f) override { inner->PackageFamilyName(std::move(f)); }
        // The count rises before the call goes on, so a disposal is recorded even if the inner one
        // throws.
        void Dispose() override {
            ++disposed;
            inner->Dispose();
        }
        AppServiceConnectionStatus Open() override { return inner->Open(); }
        std::shared_ptr<IAppServiceResponseWrapper> SendMessage(const ValueSet& p) override {
            return inner->SendMessage(p);
        }
        std::shared_ptr<IConnectionWrapper> inner;
        int disposed = 0;
    };
    std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(std::shared_ptr<AppServiceConnection> c) override {
        return real.CreateConnectionWrapper(std::move(c));
    }
    // Hands back the very wrapper it was given, so no second layer is put around it and nothing is
    // recorded.
    std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(std::shared_ptr<IConnectionWrapper> c) override {
        return c;
    }
    std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(
        std::shared_ptr<IBackgroundTaskInstance> s, const std::string& pfn, BackgroundTaskCanceledEventHandler c,
        AppServiceConnection::RequestReceivedHandler r) override {
        return real.CreateConnectionWrapper(std::move(s), pfn, std::move(c), std::move(r));
    }
    std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(std::shared_ptr<AppServiceTriggerDetails> d) override {
        return real.CreateConnectionWrapper(std::move(d));
    }
    // The one overload that records: it makes a connection from a service name and a package
    // family, which is the outbound case. The list shares ownership of the wrapper, so its count
    // can still be read after the handlers have let go of it.
    std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(const std::string& name,
                                                                const std::string& pfn) override {
        auto w = std::make_shared<Recorded>(real.CreateConnectionWrapper(name, pfn));
        outbound.push_back(w);
        return w;
    }
    ConnectionWrapperCreator real;
    // In order of creation, so index 0 is the first connection a test caused to be opened, whether
    // or not the opening succeeded.
    std::vector<std::shared_ptr<Recorded>> outbound;
};

class Handlers : public ::testing::Test {
protected:
    // Declared first, so it is built before the creator and the handlers and destroyed after them.
    AppServiceTestScope scope;
    std::shared_ptr<RecordingCreator> creator = std::make_shared<RecordingCreator>();
    std::shared_ptr<AppServiceInternalHandlers> handlers =
        std::make_shared<AppServiceInternalHandlers>(creator, std::make_shared<PlatformHelpers>());

    // Turns a throw into its text, so a test can compare the whole message. A call that doesn't
    // throw gives "(no error)", which makes a missing failure readable in the test output.
    // Exceptions not derived from std::exception pass through.
    static std::string ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
    // A registered name with a live connection from Peer_1 and a request pending under it.
    AppServiceActivation PendingRequest(const std::string& name = "svc") {
        // The name must still be free, because registering it a second time throws. The request
        // goes out last and the clock isn't moved here, so a test's first Advance counts from the
        // moment of the request.
        handlers->RegisterAppServiceEventHandler(name);
        auto peer = scope.Connect(name, "Peer_1");
        peer.CallerConnection->SendMessage({{"q", "1"}});
        return peer;
    }
};

// One text serves two cases: the answer came too late, or there was no request to answer. Tests
// therefore can't tell the two apart by the message and check the connection's state as well.
const std::string LateAnswer =
    "Connection was closed because response took more than 5000ms or you are not calling this method as a response to "
    "an app service event.";
const std::string ResponsePrefix =
    "QX.AppFramework.AppService AppServiceConnectionManager.SendResponseToAppService error: ";
const std::string SendPrefix = "QX.AppFramework.AppService AppServiceConnectionManager.SendMessageToAppService error: ";

// With a start position of 0, rfind can match at the very beginning and nowhere else, so this
// doesn't search the rest of the text.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace

// Members are flattened to texts: numbers and booleans as written, null as the word "null", and
// nested objects and arrays as an empty text, so their content is lost.
TEST(AppServiceMessages, JsonMembersBecomeTexts) {
    // The edge cases are in the numbers. 2.0 comes out as "2" while 2.5 keeps its fraction, and
    // 18446744073709551615, the largest unsigned 64-bit value, must keep all its digits, which a
    // detour through double or a signed type would spoil.
    auto set = AppServiceInternalHandlers::ToValueSet(
        Json::parse(R"({"a": 1, "b": true, "c": null, "d": {"x": 1}, "e": [1], "f": 2.5, "g": "t", "h": -7, "i": 2.0,
                        "j": false, "k": 18446744073709551615, "l": 1e21})"));
    EXPECT_EQ(set.ToJsonText(),
              R"({"a":"1","b":"true","c":"null","d":"","e":"","f":"2.5","g":"t","h":"-7","i":"2","j":"false",)"
              R"("k":"18446744073709551615","l":"1e+21"})");
    // A root that isn't an object has no member names to carry over, so it gives an empty set and
    // not an error.
    EXPECT_TRUE(AppServiceInternalHandlers::ToValueSet(Json::parse("[1,2]")).Empty());
    EXPECT_TRUE(AppServiceInternalHandlers::ToValueSet(Json("text")).Empty());
    EXPECT_TRUE(AppServiceInternalHandlers::ToValueSet(Json()).Empty());
}

TEST_F(Handlers, SendToAnotherPackageOpensUsesAndClosesAConnection) {
    // Keeps the peer's ends of the connections alive beyond the call, so that their closing can be
    // checked afterwards.
    std::vector<std::shared_ptr<AppServiceConnection>> served;
    ValueSet received;
    AppServiceCatalog::RegisterPeer("Other_1", "svc", [&](const std::shared_ptr<AppServiceTriggerDetails>& d) {
        EXPECT_EQ(d->CallerPackageFamilyName(), scope.OwnFamilyName());
        served.push_back(d->AppServiceConnection());
        d->AppServiceConnection()->RequestReceived.Add([&](const auto&, const AppServiceRequestReceivedEventArgs& a) {
            received = a.Request().Message();
            a.Request().SendResponse({{"answer", 42}});
        });
    });
    // The asynchronous form is used here; get() waits for the result and would rethrow a failure.
    auto result =
        handlers->SendMessageToAppServiceAsync("svc", Json::parse(R"({"n": 1, "flag": true})"), "Other_1").get();
    EXPECT_EQ(result.Status, AppServiceResponseStatus::Success);
    // The two directions differ. The outgoing JSON is turned into texts, so the peer sees "1" for
    // 1, while the peer's own answer is already a value set and its 42 stays a number.
    EXPECT_EQ(result.Payload, R"({"answer":42})");
    EXPECT_EQ(received.ToJsonText(), R"({"n":"1","flag":"true"})");
    ASSERT_EQ(creator->outbound.size(), 1u);
    EXPECT_EQ(creator->outbound[0]->disposed, 1);
    EXPECT_TRUE(served.at(0)->IsClosed());
}

TEST_F(Handlers, SendFailsWhenNobodyServesTheNameOrNothingIsStored) {
    auto error = ErrorOf([&] { handlers->SendMessageToAppService("svc", Json::object(), "Nobody_1"); });
    EXPECT_TRUE(StartsWith(error, SendPrefix)) << error;
    EXPECT_TRUE(Contains(error, "Could not open app service connection. Status: AppUnavailable")) << error;
    // Opening failed, yet the wrapper had been created by then and must still be disposed once.
    ASSERT_EQ(creator->outbound.size(), 1u);
    EXPECT_EQ(creator->outbound[0]->disposed, 1);

    // This family exists but serves "svc" and not "other", so the status is AppServiceUnavailable.
    // An unknown family, as above, gives AppUnavailable.
    AppServiceCatalog::RegisterAnsweringPeer("Other_1", "svc", [](const ValueSet&) { return std::nullopt; });
    EXPECT_TRUE(Contains(ErrorOf([&] { handlers->SendMessageToAppService("other", Json::object(), "Other_1"); }),
                         "Status: AppServiceUnavailable"));

    // An empty family name selects the stored connection. Registering reserves the name without
    // providing a connection, so there is nothing to send on.
    handlers->RegisterAppServiceEventHandler("stored");
    error = ErrorOf([&] { handlers->SendMessageToAppService("stored", Json::object(), ""); });
    EXPECT_TRUE(StartsWith(error, SendPrefix)) << error;
    EXPECT_TRUE(Contains(error, "No internal app service connection to send message to.")) << error;
}

TEST_F(Handlers, AnAnswerInTimeReachesThePeerAndItsReplyComesBack) {
    auto peer = PendingRequest();
    ValueSet seen;
    peer.CallerConnection->RequestReceived.Add([&](const auto&, const AppServiceRequestReceivedEventArgs& a) {
        seen = a.Request().Message();
        a.Request().SendResponse({{"thanks", true}});
    });
    // One millisecond short of the limit: at 4999 ms the answer is still accepted, while at 5000
    // ms the request expires.
    scope.Clock().Advance(4999ms);
    auto result = handlers->SendResponseToAppService("svc", Json::parse(R"({"answer": "yes"})"), false);
    EXPECT_EQ(seen.ToJsonText(), R"({"answer":"yes"})");
    EXPECT_EQ(result.Payload, R"({"thanks":true})");
    scope.Clock().Advance(1h);  // the timer was stopped: the connection stays
    EXPECT_TRUE(scope.IsLive("svc"));
    EXPECT_FALSE(peer.CallerConnection->IsClosed());
    // One answer per request.
    auto error = ErrorOf([&] { handlers->SendResponseToAppService("svc", Json::object(), false); });
    // The connection is still open, but its request has been used up, so a second answer is
    // refused with the same text as a late one.
    EXPECT_EQ(error, ResponsePrefix + "QX.AppFramework.AppService.AppServiceException: " + LateAnswer);
}

TEST_F(Handlers, AnAnswerThatClosesTheConnectionLeavesAPlaceholderAndEndsTheTask) {
    auto peer = PendingRequest();
    auto result = handlers->SendResponseToAppService("svc", Json::object(), true);
    // No handler was attached on the peer's side to reply, and the payload is then the text
    // "null", not an empty one.
    EXPECT_EQ(result.Payload, "null");
    EXPECT_TRUE(peer.CallerConnection->IsClosed());
    // Closing gives up the connection but not the registration. The name stays as a placeholder,
    // which counts as unavailable until a peer connects again.
    EXPECT_TRUE(AppServiceTestScope::IsPlaceholder("svc"));
    EXPECT_TRUE(peer.TaskInstance->IsCompleted());
    EXPECT_FALSE(handlers->AppServiceAvailable("svc"));
}

TEST_F(Handlers, LateAnswersAndAnswersWithoutARequestAreRefused) {
    // Nothing is registered under the name yet, and the refusal reads the same as for a late
    // answer.
    auto error = ErrorOf([&] { handlers->SendResponseToAppService("svc", Json::object(), false); });
    EXPECT_EQ(error, ResponsePrefix + "QX.AppFramework.AppService.AppServiceException: " + LateAnswer);

    auto peer = PendingRequest();
    scope.Clock().Advance(6s);
    // Asking for the connection to be closed doesn't soften the refusal; the expiry has already
    // left a placeholder.
    error = ErrorOf([&] { handlers->SendResponseToAppService("svc", Json::object(), true); });
    EXPECT_EQ(error, ResponsePrefix + "QX.AppFramework.AppService.AppServiceException: " + LateAnswer);
    EXPECT_TRUE(AppServiceTestScope::IsPlaceholder("svc"));
}

TEST_F(Handlers, RegisteringAndRemovingNames) {
    handlers->RegisterAppServiceEventHandler("svc");
    EXPECT_EQ(ErrorOf([&] { handlers->RegisterAppServiceEventHandler("svc"); }),
              "App service handler already registered.");
    // Removing an unknown name is an ordinary false, whereas an empty name in the availability
    // check is an error and throws.
    EXPECT_FALSE(handlers->RemoveAppServiceEventHandler("never"));
    EXPECT_THROW(handlers->AppServiceAvailable(""), std::invalid_argument);

    auto peer = scope.Connect("svc", "Peer_1");
    EXPECT_TRUE(handlers->AppServiceAvailable("svc"));
    // Removal does more than free the name: a live connection under it is closed and its
    // background task completed. The second removal below finds nothing and returns false.
    EXPECT_TRUE(handlers->RemoveAppServiceEventHandler("svc"));
    EXPECT_TRUE(peer.CallerConnection->IsClosed());
    EXPECT_TRUE(peer.TaskInstance->IsCompleted());
    EXPECT_FALSE(handlers->RemoveAppServiceEventHandler("svc"));
}

TEST_F(Handlers, AvailabilityOfAnotherPackagesServiceOpensATestConnection) {
    AppServiceCatalog::RegisterAnsweringPeer("Other_1", "svc", [](const ValueSet&) { return std::nullopt; });
    EXPECT_TRUE(handlers->AppServiceAvailableAsync("svc", "Other_1").get());
    EXPECT_FALSE(handlers->AppServiceAvailable("svc", "Nobody_1"));
    // Both checks created a connection, the failed one too, and each of the two must be disposed
    // exactly once, or checking availability would leave connections behind.
    ASSERT_EQ(creator->outbound.size(), 2u);
    EXPECT_EQ(creator->outbound[0]->disposed, 1);
    EXPECT_EQ(creator->outbound[1]->disposed, 1);
}

TEST_F(Handlers, SystemTriggerRegistrationsNeedAccessAndAreMadeOnce) {
    auto error = ErrorOf([&] { handlers->RegisterSystemEventHandler(SystemTriggerType::Invalid); });
    EXPECT_EQ(error,
              "AppServiceInternalHandlers.RegisterSystemEventHandler error: "
              "QX.AppFramework.AppService.AppServiceException: Invalid trigger type.");

    // Both the current status and the answer to a request for access are set to denied, so the
    // handlers ask once, are turned down and register no task.
    BackgroundExecutionManager::SetAccessStatusForTesting(BackgroundAccessStatus::DeniedByUser);
    BackgroundExecutionManager::SetRequestAnswerForTesting(BackgroundAccessStatus::DeniedByUser);
    error = ErrorOf([&] { handlers->RegisterSystemEventHandler(SystemTriggerType::InternetAvailable); });
    EXPECT_TRUE(Contains(error, "App is denied access from registering background tasks.")) << error;
    EXPECT_EQ(BackgroundExecutionManager::RequestCountForTesting(), 1);
    EXPECT_TRUE(BackgroundTaskRegistration::AllTasks().empty());

    BackgroundExecutionManager::SetRequestAnswerForTesting(BackgroundAccessStatus::AllowedSubjectToSystemPolicy);
    // Registered twice, first asynchronously and then directly. Both calls report success, but the
    // task list must hold a single entry, named after the trigger type.
    EXPECT_TRUE(handlers->RegisterSystemEventHandlerAsync(SystemTriggerType::InternetAvailable).get());
    EXPECT_TRUE(handlers->RegisterSystemEventHandler(SystemTriggerType::InternetAvailable));
    auto tasks = BackgroundTaskRegistration::AllTasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->Name(), "InternetAvailable");

    EXPECT_TRUE(handlers->RemoveSystemEventHandler(SystemTriggerType::InternetAvailable));
    // Removing a trigger that is no longer registered still returns true, unlike the removal of an
    // app service name.
    EXPECT_TRUE(handlers->RemoveSystemEventHandler(SystemTriggerType::InternetAvailable));
    EXPECT_TRUE(BackgroundTaskRegistration::AllTasks().empty());
}

// An answer and the expiry of its request racing each other: either the answer reaches the peer and the
// connection stays, or the answer is refused and the connection is dropped, never both or neither.
TEST_F(Handlers, AnswerAndExpiryRacingThroughTheWholeChannel) {
    // Both threads meet here twice a round: once to start together, and once when both are done,
    // after which the main thread may read the worker's result.
    std::barrier sync(2);
    std::atomic<bool> stop{false}, answered{false};
    std::thread answer([&] {
        for (;;) {
            sync.arrive_and_wait();
            // Looked at right after the first meeting point, so the worker leaves without waiting
            // at the second one, where nobody would join it.
            if (stop) return;
            try {
                handlers->SendResponseToAppService("svc", Json::object(), false);
                answered = true;
            } catch (const std::exception&) {
                answered = false;
            }
            sync.arrive_and_wait();
        }
    });
    int bad = 0;
    for (int round = 0; round < 2000; ++round) {
        handlers->RegisterAppServiceEventHandler("svc");
        auto peer = scope.Connect("svc", "Peer_1");
        // Atomic because the answer is sent from the worker thread, so the handler may run there
        // while this thread moves the clock.
        std::atomic<int> delivered{0};
        peer.CallerConnection->RequestReceived.Add(
            [&](const auto&, const AppServiceRequestReceivedEventArgs&) { ++delivered; });
        peer.CallerConnection->SendMessage({{"round", round}});
        sync.arrive_and_wait();
        // Exactly the limit, so the expiry falls due at the same time as the worker sends its
        // answer.
        scope.Clock().Advance(5000ms);
        sync.arrive_and_wait();
        const bool dropped = peer.CallerConnection->IsClosed() && AppServiceTestScope::IsPlaceholder("svc");
        // Equal flags mean that both happened or neither did. A good round is answered, not
        // dropped, 1 delivery, or refused, dropped, 0 deliveries; an answer that was refused but
        // delivered anyway is caught by the count.
        if (answered == dropped || delivered != (answered ? 1 : 0)) ++bad;
        // Frees the name for the next round, whose registration would otherwise throw.
        handlers->RemoveAppServiceEventHandler("svc");
    }
    // Must be set before the last meeting, which releases the worker to read it; join would
    // otherwise wait forever.
    stop = true;
    sync.arrive_and_wait();
    answer.join();
    EXPECT_EQ(bad, 0);
}
