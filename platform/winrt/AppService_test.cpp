/*
 * Exercises the app-service channel from both ends: value sets as messages, opening through the
 * catalog, sending, answering, deferring and closing, then a one-shot command-line activation and
 * the in-process full-trust companion. The tests get their ends either by opening an outbound
 * connection to a peer registered in AppServiceCatalog or ready-made from CreatePair. Catalog and
 * companion state is shared by the whole process, so the fixtures reset it after each of their
 * tests. Where a request has to stay open, its handler passes a deferral out through a promise and
 * the test body decides when to complete it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/winrt/AppServiceActivation.h"
#include "platform/winrt/AppServiceCatalog.h"
#include "platform/winrt/AppServiceConnection.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/FullTrustCompanion.h"
#include "platform/winrt/FullTrustProcessLauncher.h"
#include "platform/winrt/PackageTestScope.h"
#include "testing/TestSupport.h"

using namespace ::Velmo::Platform::WinRT;
using ::Velmo::Platform::Json;

namespace {

class AppServiceStandIn : public ::testing::Test {
protected:
    // Registered peers outlive the test body; without this reset the next test would still find
    // "Peer_1".
    void TearDown() override { AppServiceCatalog::ResetForTesting(); }

    // The result is still unopened. Both names have to be set before Open, which finds the peer by
    // them.
    static std::shared_ptr<AppServiceConnection> Outbound(const std::string& name, const std::string& pfn) {
        auto c = AppServiceConnection::Create();
        c->AppServiceName(name);
        c->PackageFamilyName(pfn);
        return c;
    }
};

}  // namespace

TEST(ValueSet, KeepsInsertionOrderAndWritesJsonAsJavaScriptDoes) {
    ValueSet set{{"b", "text"}, {"a", true}};
    set.Insert("n", 2);
    set.Insert("f", 2.5);
    // A whole double loses its fraction in the text: 2.0 is written as 2, just like the integer
    // under "n", while 2.5 keeps its digits.
    set.Insert("whole", 2.0);
    EXPECT_TRUE(set.Insert("b", "again"));  // replaces in place
    EXPECT_EQ(set.ToJsonText(), R"({"b":"again","a":true,"n":2,"f":2.5,"whole":2})");
    EXPECT_EQ(set.LookupText("b"), "again");
    EXPECT_FALSE(set.LookupText("a").has_value());  // a boolean is not a text
    EXPECT_FALSE(set.HasKey("B"));                  // keys are case-sensitive
    // An absent set and an empty one stay distinguishable, null against {}. The companion tests
    // below rely on this to tell no reply from an empty reply.
    EXPECT_EQ(ToJsonText(std::optional<ValueSet>{}), "null");
    EXPECT_EQ(ToJsonText(std::optional<ValueSet>{ValueSet{}}), "{}");
}

TEST(ValueSet, FromJsonTakesOnlyFlatObjects) {
    auto set = ValueSet::FromJson(Json::parse(R"({"s":"x","b":false,"i":-3,"d":0.5})"));
    EXPECT_EQ(set.ToJsonText(), R"({"s":"x","b":false,"i":-3,"d":0.5})");
    // The next three inputs each break flatness in another way: a nested object, a null value, and
    // a top level that is no object at all.
    EXPECT_THROW(ValueSet::FromJson(Json::parse(R"({"o":{}})")), std::invalid_argument);
    EXPECT_THROW(ValueSet::FromJson(Json::parse(R"({"n":null})")), std::invalid_argument);
    EXPECT_THROW(ValueSet::FromJson(Json::parse(R"([1])")), std::invalid_argument);
}

TEST_F(AppServiceStandIn, OpenReportsWhyNobodyServesTheName) {
    // The answer does not matter here, as this test opens connections but sends nothing.
    AppServiceCatalog::RegisterAnsweringPeer("Peer_1", "svc", [](const ValueSet&) { return std::nullopt; });
    // The package is judged before the service: "svc" exists, but not in "Nobody_1", so the app is
    // unavailable. A known package without the service gives AppServiceUnavailable instead.
    EXPECT_EQ(Outbound("svc", "Nobody_1")->Open(), AppServiceConnectionStatus::AppUnavailable);
    EXPECT_EQ(Outbound("other", "Peer_1")->Open(), AppServiceConnectionStatus::AppServiceUnavailable);
    EXPECT_EQ(Outbound("svc", "peer_1")->Open(), AppServiceConnectionStatus::AppUnavailable);  // ordinal
    auto ok = Outbound("svc", "Peer_1");
    EXPECT_EQ(ok->OpenAsync().get(), AppServiceConnectionStatus::Success);
    EXPECT_THROW(ok->Open(), IllegalMethodCallError);
    EXPECT_EQ(ToString(AppServiceConnectionStatus::AppUnavailable), "AppUnavailable");
    EXPECT_EQ(ToString(static_cast<AppServiceConnectionStatus>(99)), "99");
}

TEST_F(AppServiceStandIn, PeerAnswersAndSeesTheCallersFamilyName) {
    std::string caller;
    std::vector<std::shared_ptr<AppServiceConnection>> kept;
    AppServiceCatalog::RegisterPeer("Peer_1", "svc", [&](const std::shared_ptr<AppServiceTriggerDetails>& d) {
        caller = d->CallerPackageFamilyName();
        EXPECT_EQ(d->Name(), "svc");
        d->AppServiceConnection()->RequestReceived.Add(
            [](const std::shared_ptr<AppServiceConnection>&, const AppServiceRequestReceivedEventArgs& a) {
                // The dereference needs "q" to be present as a text; the message sent below
                // carries "hi" there.
                ValueSet reply{{"echo", *a.Request().Message().LookupText("q")}};
                EXPECT_EQ(a.Request().SendResponse(reply), AppServiceResponseStatus::Success);
                // The first response settled the request, so this one is turned down and the
                // caller still sees the first.
                EXPECT_EQ(a.Request().SendResponse(reply), AppServiceResponseStatus::Failure);  // one answer
            });
        // Keeps the service's end alive past this callback. The connection's destructor closes it
        // and the ends refer to each other only weakly, so without an owner the send below would
        // get Failure.
        kept.push_back(d->AppServiceConnection());
    });
    auto c = Outbound("svc", "Peer_1");
    ASSERT_EQ(c->Open(), AppServiceConnectionStatus::Success);
    auto r = c->SendMessageAsync(ValueSet{{"q", "hi"}}).get();
    EXPECT_EQ(r.Status(), AppServiceResponseStatus::Success);
    ASSERT_TRUE(r.Message());
    EXPECT_EQ(r.Message()->ToJsonText(), R"({"echo":"hi"})");
    EXPECT_EQ(caller, AppServiceCatalog::RunningPackageFamilyName());
}

TEST_F(AppServiceStandIn, SendsAreRefusedByStateAndFailWhenTheOtherEndIsGone) {
    EXPECT_THROW(AppServiceConnection::Create()->SendMessage({}), IllegalMethodCallError);
    auto [caller, service] = AppServiceConnection::CreatePair("svc", "Own_1");
    EXPECT_EQ(service->AppServiceName(), "svc");
    EXPECT_EQ(service->PackageFamilyName(), "Own_1");
    // No handler, no deferral: the request ends at once without a message.
    auto r = caller->SendMessage({{"a", "1"}});
    EXPECT_EQ(r.Status(), AppServiceResponseStatus::Success);
    EXPECT_FALSE(r.Message().has_value());
    // The second call checks that closing an already closed end is accepted silently.
    service->Close();
    service->Close();
    EXPECT_TRUE(caller->IsClosed());
    // Which end closed decides the form of the refusal: the caller, whose peer went away, gets
    // Failure as a status, while the service, which closed itself, gets an exception from both
    // sending and opening.
    EXPECT_EQ(caller->SendMessage({}).Status(), AppServiceResponseStatus::Failure);
    EXPECT_THROW(service->SendMessage({}), ObjectClosedError);
    EXPECT_THROW(service->Open(), ObjectClosedError);
}

TEST_F(AppServiceStandIn, DeferralHoldsTheRequestUntilCompletedOnce) {
    auto [caller, service] = AppServiceConnection::CreatePair("svc", "Own_1");
    // Carries the event arguments and one of the two deferrals out of the handler; the other
    // deferral goes into extra.
    std::promise<std::pair<AppServiceRequestReceivedEventArgs, AppServiceDeferral>> taken;
    std::vector<AppServiceDeferral> extra;
    service->RequestReceived.Add(
        [&](const std::shared_ptr<AppServiceConnection>&, const AppServiceRequestReceivedEventArgs& a) {
            // Stored before set_value, because the test goes on as soon as the promise is set and
            // later reads extra[0].
            extra.push_back(a.GetDeferral());
            taken.set_value({a, a.GetDeferral()});
        });
    auto answer = caller->SendMessageAsync({{"q", "1"}});
    auto [args, deferral] = taken.get_future().get();
    // Completing one deferral twice must not release the other one.
    deferral.Complete();
    deferral.Complete();
    // A zero wait only looks at the state: timeout means the request is still open, held by
    // extra[0].
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // The init capture copies args because a structured binding cannot be captured by a lambda
    // before C++20. The copy shares the request's state, so its response reaches the same caller.
    std::thread later([&, a = args] {
        // The response has to come before Complete: that call releases the last deferral and ends
        // the request, after which a response is refused.
        a.Request().SendResponse({{"late", true}});
        extra[0].Complete();
    });
    auto r = answer.get();
    later.join();
    EXPECT_EQ(r.Message()->ToJsonText(), R"({"late":true})");
}

TEST_F(AppServiceStandIn, ClosingEndsPendingRequestsAndBothEndsCanSend) {
    auto [caller, service] = AppServiceConnection::CreatePair("svc", "Own_1");
    // Here the caller's end does the answering: requests can flow from the service to the caller
    // as well.
    caller->RequestReceived.Add(
        [](const std::shared_ptr<AppServiceConnection>& sender, const AppServiceRequestReceivedEventArgs& a) {
            a.Request().SendResponse({{"from", sender->AppServiceName()}});
        });
    EXPECT_EQ(service->SendMessage({}).Message()->ToJsonText(), R"({"from":"svc"})");

    std::promise<AppServiceDeferral> held;
    // The handler returns at once, but the deferral moved into the promise keeps the request open.
    service->RequestReceived.Add([&](const std::shared_ptr<AppServiceConnection>&,
                                     const AppServiceRequestReceivedEventArgs& a) { held.set_value(a.GetDeferral()); });
    auto pending = caller->SendMessageAsync({});
    // Waits until the handler has run, so that the request is really pending when the caller
    // closes. Closing earlier could make the send itself throw ObjectClosedError.
    auto deferral = held.get_future().get();
    caller->Close();
    EXPECT_EQ(pending.get().Status(), AppServiceResponseStatus::Failure);
    // The deferral outlives its request; completing it after the channel has closed must still go
    // through without an error.
    deferral.Complete();
}

TEST_F(AppServiceStandIn, CommandLineActivationDeliversOneRequestAndPrintsTheReply) {
    std::string seenCaller;
    auto line = DeliverAppServiceRequest(
        "Svc", "Caller_1", R"({"message":"{\"command\":\"x\"}","n":1})",
        [&](const std::shared_ptr<IBackgroundTaskInstance>& task) {
            auto details = TriggerDetailsAs<AppServiceTriggerDetails>(*task);
            seenCaller = details->CallerPackageFamilyName();
            // Taken before the activation callback returns, since otherwise the task and its
            // connection would end there. It is shared so that the request handler can complete it
            // later.
            auto deferral = std::make_shared<BackgroundTaskDeferral>(task->GetDeferral());
            details->AppServiceConnection()->RequestReceived.Add(
                [deferral](const std::shared_ptr<AppServiceConnection>&, const AppServiceRequestReceivedEventArgs& a) {
                    auto m = a.Request().Message();
                    // The value of "message" is JSON held in a text. It travels as a plain text
                    // and is never parsed, so the printed reply shows its quotes escaped again.
                    a.Request().SendResponse({{"response", "thanks"}, {"got", *m.LookupText("message")}});
                    // Comes after the response because completing the task also ends the
                    // connection that carries it.
                    deferral->Complete();
                });
        });
    EXPECT_EQ(seenCaller, "Caller_1");
    EXPECT_EQ(line, R"({"Status":"Success","Message":{"response":"thanks","got":"{\"command\":\"x\"}"}})");

    // A handler that keeps nothing ends the task when it returns, and with it the connection.
    EXPECT_EQ(DeliverAppServiceRequest("Svc", "C", "{}", [](const auto&) {}), R"({"Status":"Failure","Message":null})");

    // Records whether the callback ran: malformed JSON and a list value must both be rejected
    // before anything is activated.
    bool activated = false;
    auto activate = [&](const auto&) { activated = true; };
    EXPECT_THROW(DeliverAppServiceRequest("Svc", "C", "{not json", activate), std::invalid_argument);
    EXPECT_THROW(DeliverAppServiceRequest("Svc", "C", R"({"a":[1]})", activate), std::invalid_argument);
    EXPECT_FALSE(activated);
}

namespace {
// An application that answers its background app-service activation later, off the activation's thread,
// as an asynchronous handler does: it holds the task's deferral and the request's.
class AnsweringApp final : public Application {
public:
    // Runs on the host's UI thread and only registers the request handler. The task's deferral is
    // taken before returning, so that the task survives until the worker has answered.
    void OnBackgroundActivated(const BackgroundActivatedEventArgs& args) override {
        auto task = args.TaskInstance();
        auto details = TriggerDetailsAs<AppServiceTriggerDetails>(*task);
        auto taskDeferral = std::make_shared<BackgroundTaskDeferral>(task->GetDeferral());
        details->AppServiceConnection()->RequestReceived.Add(
            [this, taskDeferral](const std::shared_ptr<AppServiceConnection>&,
                                 const AppServiceRequestReceivedEventArgs& a) {
                auto requestDeferral = a.GetDeferral();
                // The lambda is mutable because Complete is not const and requestDeferral is held
                // by copy.
                worker = std::thread([a, requestDeferral, taskDeferral]() mutable {
                    // Waits for the response to be delivered before the request's deferral, and
                    // then the task's, is released; the reverse order could end the request or the
                    // connection first.
                    a.Request().SendResponseAsync({{"response", "thanks"}}).get();
                    requestDeferral.Complete();
                    taskDeferral->Complete();
                });
            });
    }
    // Has to be joined before the application object goes: destroying a joinable std::thread
    // terminates the process.
    std::thread worker;
};
}  // namespace

TEST_F(AppServiceStandIn, CommandLineActivationReachesTheApplicationsBackgroundHandler) {
    std::shared_ptr<AnsweringApp> app;
    std::string line;
    {
        // The factory also stores the object in app, which gives the test its own owner and a way
        // to the worker.
        ApplicationHost host(
            [&](const ApplicationInitializationCallbackParams&) { return app = std::make_shared<AnsweringApp>(); });
        line = DeliverAppServiceRequest("Qx.Kaviro.MachineEventHandler", "Caller_1",
                                        R"({"message":"{\"command\":\"oobe_completed\"}"})",
                                        [&](const std::shared_ptr<IBackgroundTaskInstance>& task) {
                                            host.ActivateBackground(BackgroundActivatedEventArgs(task));
                                        });
        // The reply can arrive while the worker is still completing its deferrals, so it is joined
        // before the host is torn down.
        app->worker.join();
    }
    EXPECT_EQ(line, R"({"Status":"Success","Message":{"response":"thanks"}})");
}

// ---- the in-process full-trust companion ----

namespace {

class FullTrustCompanionTest : public AppServiceStandIn {
protected:
    FullTrustCompanionTest() {
        // The manifest declares no full-trust program, so the launch in the test below ends up at
        // the in-process companion. The temporary stream is closed at the end of the statement,
        // which puts the text on disk.
        std::ofstream(package.PackageFolder() / "AppxManifest.xml") << "<Package><Applications/></Package>";
        // "List" and "C:\\Number" are there to be refused: a value set cannot hold a list, and a
        // file's content has to be a text.
        std::ofstream(profileFile) << R"({"companion": {
            "registry": {"HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro":
                             {"FeatureFileLocation": "C:\\Policies", "Count": 5, "List": ["a"]}},
            "files": {"C:\\Policies\\enabled_feature_list": "{}", "C:\\Number": 5}}})";
        // The package serves its own "DesktopExtension": the companion's connections arrive here.
        AppServiceCatalog::RegisterPeer(Own(), FullTrustCompanion::AppServiceName,
                                        [this](const std::shared_ptr<AppServiceTriggerDetails>& details) {
                                            ++connections;
                                            // Holding the service's end keeps the channel open and
                                            // lets Ask send over it.
                                            service = details->AppServiceConnection();
                                        });
    }
    // Runs after TearDown but before the members are destroyed, so the companion is reset while
    // the profile file and its environment variable still exist.
    ~FullTrustCompanionTest() override { FullTrustCompanion::ResetForTesting(); }
    static std::string Own() { return Package::Current().Id().FamilyName(); }
    // The companion's reply to a request the application sends.
    std::string Ask(const ValueSet& request) {
        // Needs a started companion: service is null until its connection has arrived.
        auto response = service->SendMessage(request);
        return ToJsonText(response.Message());
    }

    Testing::PackageTestScope package;
    ::Velmo::Testing::TempDir dir;
    // The order of these members matters: the path is built from dir, and the environment variable
    // from the path.
    std::filesystem::path profileFile = dir.Path() / "profile.json";
    ::Velmo::Testing::EnvVar profile{"VELMO_MACHINE_PROFILE", profileFile.string()};
    int connections = 0;
    std::shared_ptr<AppServiceConnection> service;
};

}  // namespace

TEST_F(FullTrustCompanionTest, AnswersRegistryValuesAndFilesFromTheProfileIgnoringCase) {
    FullTrustProcessLauncher::LaunchFullTrustProcessForCurrentAppAsync()->Future().get();  // no program declared
    ASSERT_TRUE(FullTrustCompanion::IsRunning());
    ASSERT_EQ(connections, 1);
    EXPECT_EQ(service->PackageFamilyName(), Own());
    // Lower case throughout, unlike the profile's key, to show that the lookup ignores case.
    const std::string key = "hkey_current_user\\software\\policies\\qx\\kaviro";
    auto registry = [&](const std::string& name) {
        return Ask({{"command", "getRegistryValue"}, {"keyName", key}, {"valueName", name}});
    };
    EXPECT_EQ(registry("featurefilelocation"), R"({"result":"C:\\Policies"})");
    EXPECT_EQ(registry("Count"), R"({"result":5})");
    EXPECT_EQ(registry("List"), "{}") << "no value set can carry a list";
    EXPECT_EQ(registry("Missing"), "{}");
    EXPECT_EQ(Ask({{"command", "readTextFile"}, {"path", "C:\\POLICIES\\enabled_feature_list"}}), R"({"result":"{}"})");
    EXPECT_EQ(Ask({{"command", "readTextFile"}, {"path", "C:\\Number"}}), "{}");
    // An unknown command is answered with an empty set; a request left unanswered would show as
    // "null".
    EXPECT_EQ(Ask({{"command", "launch"}}), "{}");

    FullTrustCompanion::Start();
    EXPECT_EQ(connections, 1) << "a running companion keeps its connection";
    // The replacement takes effect on the running connection: the next request has no path and
    // still gets true.
    FullTrustCompanion::SetAnswerForTesting([](const ValueSet&) { return ValueSet{{"result", true}}; });
    EXPECT_EQ(Ask({{"command", "readTextFile"}}), R"({"result":true})");
    FullTrustCompanion::Stop();
    // Stopping closes the companion's end, which the end still held here sees as Failure.
    EXPECT_EQ(service->SendMessage(ValueSet{}).Status(), AppServiceResponseStatus::Failure);
}

TEST_F(FullTrustCompanionTest, ConnectsOnlyToAPackageThatServesItsConnection) {
    // Drops the registration made by the fixture's constructor, so that nothing serves the
    // companion's connection.
    AppServiceCatalog::ResetForTesting();
    try {
        FullTrustCompanion::Start();
        ADD_FAILURE() << "connected";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "The full-trust companion cannot connect to its package: AppUnavailable.");
    }
    // A failed start must leave nothing behind that counts as running.
    EXPECT_FALSE(FullTrustCompanion::IsRunning());
}
