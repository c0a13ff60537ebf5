// The post-setup auto-launch, woken through its app service as the system services wake it, against a
// "SystemPropertiesService" that takes every registration and launch request, on a manual clock.
#include "app/autolaunch/PostSetupAutoLaunch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "bridge/sdks/systemproperties/SystemPropertiesEnums.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "platform/winrt/AnalyticsInfo.h"
#include "platform/winrt/AppServiceActivation.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/ApplicationData.h"
#include "testing/PackageScope.h"

namespace {

using namespace std::chrono_literals;
using QX::Velmo::PostSetupAutoLaunch;
using Velmo::Platform::Json;
using Velmo::Platform::ParseJson;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceReply;
using SysPropCommand = Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums::SystemPropertiesServiceCommands;
namespace WinRT = Velmo::Platform::WinRT;

// A manual clock that tells when a timer was scheduled on it.
class ObservedClock final : public Velmo::Platform::Clock {
public:
    Velmo::Platform::SteadyTime Now() const override { return inner_.Now(); }
    Velmo::Platform::WallTime WallNow() const override { return inner_.WallNow(); }
    // The count rises only after the inner clock holds the timer, so a test woken by WaitForTimers
    // can advance the clock and be sure to reach it.
    TimerId ScheduleAt(Velmo::Platform::SteadyTime due, std::function<void()> fn) override {
        TimerId id = inner_.ScheduleAt(due, std::move(fn));
        {
            std::lock_guard lock(mutex_);
            ++scheduled_;
        }
        changed_.notify_all();
        return id;
    }
    // Cancelling leaves the count of scheduled timers as it was.
    bool Cancel(TimerId id) override { return inner_.Cancel(id); }

    void Advance(Velmo::Platform::Duration by) { inner_.Advance(by); }
    void SetWallTime(Velmo::Platform::WallTime wall) { inner_.SetWallTime(wall); }
    // Blocks until `count` timers have been scheduled since the clock was made, not until that
    // many are pending: a test that waited for 1 must wait for 2 to see the next one. There is no
    // time limit.
    void WaitForTimers(int count) {
        std::unique_lock lock(mutex_);
        // The predicate also covers a timer scheduled before the wait began, whose notification
        // would otherwise be missed.
        changed_.wait(lock, [&] { return scheduled_ >= count; });
    }

private:
    Velmo::Platform::ManualClock inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int scheduled_ = 0;
};

// The launches the auto-launch asked for.
class Launches {
public:
    void Add(std::optional<std::string> parameter) {
        // Launches can be added from a handler's thread while the test reads, so both sides take
        // the lock.
        std::lock_guard lock(mutex_);
        list_.push_back(std::move(parameter));
    }
    // Returns a copy, so an assertion works on a fixed snapshot.
    std::vector<std::optional<std::string>> List() const {
        std::lock_guard lock(mutex_);
        return list_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::optional<std::string>> list_;
};

// The third part is the build number. These two lie on either side of 22000, where the handling of
// the setup message changes from an immediate answer with registrations to a 120 s wait.
constexpr const char* kBuild22000 = "10.0.22000.0";
constexpr const char* kBuild19045 = "10.0.19045.0";

// Has the signature a background task's Run expects, and passes no cancellation callback; the test
// that needs one calls OnBackgroundActivated itself.
void Activate(const std::shared_ptr<WinRT::IBackgroundTaskInstance>& task) {
    PostSetupAutoLaunch::OnBackgroundActivated(WinRT::BackgroundActivatedEventArgs(task));
}

// What the system services send an app service when a registered event occurs (Message is the ValueSet,
// as JSON: {"message": <the registration's payload as JSON text>}).
struct WakeUp {
    std::string AppServiceName;
    Json Message;
};

// One wake-up on its way into the package, as the platform delivers an app-service request.
struct WakeUpDelivery {
    // Kept so that Ends can wait for this very task, apart from the reply.
    std::shared_ptr<WinRT::BackgroundTaskInstance> Task;
    std::shared_ptr<WinRT::AppServiceConnection> Caller;  // the services' end, open while the test runs
    // A one-shot future: after ReplyOf has taken the response it cannot be read again.
    std::future<WinRT::AppServiceResponse> Response;
};

// Starts the task first and sends the request second, then returns without waiting for the answer.
// A test can therefore move the clock, or deliver another wake-up, while this one is still in
// progress.
WakeUpDelivery DeliverWakeUp(const WakeUp& wakeUp) {
    auto activation = WinRT::AppServiceActivation::Create(wakeUp.AppServiceName, "");
    activation.TaskInstance->Run(&Activate);
    WakeUpDelivery delivery{activation.TaskInstance, activation.CallerConnection, {}};
    delivery.Response = activation.CallerConnection->SendMessageAsync(WinRT::ValueSet::FromJson(wakeUp.Message));
    return delivery;
}

// "SystemPropertiesService" on the system-information endpoint: it answers every registration,
// unregistration and launch request, each of which stays in the host's record; the registrations and the
// wake-ups of their events are read from that record.
class SystemServices {
public:
    // One registration request, read back from the JSON text the host recorded.
    struct Registration {
        std::uint32_t Event = 0;
        std::uint32_t Action = 0;
        Json Parameters;  // "commandParams" as sent
    };

    // The handlers are all set before Start, so no request can arrive ahead of its answer.
    SystemServices() : services_({"QXSysInfoRpcEndpoint"}, R"({"Version":"1.21.0.0"})") {
        for (auto command : {SysPropCommand::RegisterPowerEvent, SysPropCommand::UnregisterPowerEvent,
                             SysPropCommand::RegisterCorvelEvent, SysPropCommand::UnregisterCorvelEvent})
            On(command, [] { return ServiceReply{0, R"({"result":{}})"}; });
        // Counts the request under the lock and wakes WaitForLaunchRequests. The message itself is
        // not examined here; tests read it from the host's record.
        On(SysPropCommand::LaunchVelmoUwpWithParameter, [this] {
            std::lock_guard lock(mutex_);
            ++launches_;
            launched_.notify_all();
            return ServiceReply{0, R"({"result":{"launched":true}})"};
        });
        services_->Start();
    }

    Velmo::Platform::NativeRpc::ServiceHost& Host() { return services_.Host(); }

    // Lists the registrations in order of arrival. An unregistration takes nothing away: one setup
    // gives two entries, and a second one in the same test would add to them.
    std::vector<Registration> PowerRegistrations() {
        return Registered(SysPropCommand::RegisterPowerEvent, "powerEventType", "eventAction");
    }
    std::vector<Registration> CorvelRegistrations() {
        return Registered(SysPropCommand::RegisterCorvelEvent, "corvelEventType", "corvelEventAction");
    }
    // One wake-up for each registration of the event whose action is the app-service notification (2).
    std::vector<WakeUp> PowerEventOccurred(std::uint32_t event) { return WakeUpsOf(PowerRegistrations(), event); }
    std::vector<WakeUp> CorvelEventOccurred(std::uint32_t event) { return WakeUpsOf(CorvelRegistrations(), event); }

    // Waits (60 s at most) until `count` launch requests have arrived.
    bool WaitForLaunchRequests(int count) {
        // Runs on real time, not the manual clock, and returns false when the 60 s pass first.
        std::unique_lock lock(mutex_);
        return launched_.wait_for(lock, 60s, [&] { return launches_ >= count; });
    }

private:
    // Adapts an answer without arguments to the host's handler form, dropping the request text and
    // the progress sink.
    void On(SysPropCommand command, std::function<ServiceReply()> answer) {
        services_->On("SystemPropertiesService", static_cast<std::uint32_t>(command),
                      [answer](const std::string&, const ProgressSink&) { return answer(); });
    }
    // Picks the requests of one command from the host's record. The names of the event and action
    // fields are parameters because power and corvel requests spell them differently.
    std::vector<Registration> Registered(SysPropCommand command, const char* event, const char* action) {
        std::vector<Registration> out;
        for (const auto& c : services_->Commands()) {
            if (c.Command != static_cast<std::uint32_t>(command)) continue;
            Json request = ParseJson(c.Message);
            out.push_back(
                {request[event].get<std::uint32_t>(), request[action].get<std::uint32_t>(), request["commandParams"]});
        }
        return out;
    }
    // The payload goes out as JSON text inside JSON: {"command":"SYSTEM_BOOTUP"} becomes
    // {"message":"{\"command\":\"SYSTEM_BOOTUP\"}"}. The registered delivery delay is not acted
    // out; tests deliver the wake-ups whenever they choose.
    static std::vector<WakeUp> WakeUpsOf(const std::vector<Registration>& registrations, std::uint32_t event) {
        std::vector<WakeUp> out;
        for (const auto& r : registrations)
            if (r.Event == event && r.Action == 2)
                out.push_back({r.Parameters["appServiceName"], Json{{"message", r.Parameters["payload"].dump()}}});
        return out;
    }

    // Guards launches_ alone; the registrations come from the host's own record.
    std::mutex mutex_;
    std::condition_variable launched_;
    int launches_ = 0;
    Qx::Bridge::Testing::HostedServices services_;  // last: its handlers have returned before the above go
};

// Waits for the end of a task that must end; fails instead of hanging when it does not.
bool Ends(const WakeUpDelivery& delivery) {
    // This is real time too. A task that still waits on the manual clock would use up the 60 s and
    // count as not ended, so advance the clock first.
    return delivery.Task->Completion().wait_for(60s) == std::future_status::ready;
}

// Blocks without a limit until the request is answered or its connection ends, and gives nullopt
// for a request that ended unanswered. Call it once for each delivery, and only after the clock
// has passed any wait the handler is in.
std::optional<std::string> ReplyOf(WakeUpDelivery& delivery) {
    auto response = delivery.Response.get();
    if (response.Status() != WinRT::AppServiceResponseStatus::Success || !response.Message()) return std::nullopt;
    return response.Message()->ToJsonText();
}

constexpr const char* kThanks = R"({"response":"thanks"})";

// Joins the parts for each test: the manual clock becomes the current one, launches are recorded
// instead of made, and the system services answer registrations. The clock and the launch hook are
// global and point into the fixture, so the destructor must take them back.
class AutoLaunchTest : public ::testing::Test {
protected:
    AutoLaunchTest() {
        Velmo::Platform::Clock::SetCurrent(&clock);
        // A whole second, so the minutes since the setup are exact.
        clock.SetWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)));
        PostSetupAutoLaunch::SetLaunchForTesting([this](std::optional<std::string> p) { launches.Add(std::move(p)); });
    }
    // The body runs before the members are destroyed, so neither the global clock nor the launch
    // hook outlives what it refers to.
    ~AutoLaunchTest() override {
        PostSetupAutoLaunch::SetLaunchForTesting(nullptr);
        WinRT::AnalyticsInfo::SetDeviceFamilyVersionForTesting(std::nullopt);
        Velmo::Platform::Clock::SetCurrent(nullptr);
    }

    // Sets the variable, reads the version back through AnalyticsInfo and pins the result as an
    // override. The pinned value stays in force after this function returns, until the destructor
    // clears it.
    void RunOnBuild(const char* version) {
        Velmo::Testing::EnvVar setting(WinRT::AnalyticsInfo::VersionVariable, version);
        // The setting is read as the running application reads it; keep it for the test.
        WinRT::AnalyticsInfo::SetDeviceFamilyVersionForTesting(
            WinRT::AnalyticsInfo::VersionInfo().DeviceFamilyVersion());
    }
    std::string FamilyName() const { return WinRT::Package::Current().Id().FamilyName(); }
    SystemServices& Service() { return services; }
    WakeUpDelivery Deliver(const WakeUp& w) { return DeliverWakeUp(w); }
    // The wake-up the services send once the first-run setup of Windows has completed.
    WakeUpDelivery SetupCompleted() { return Command("oobe_completed"); }
    // Builds a wake-up by hand, without a registration behind it, so a test can also send commands
    // that nothing has registered, such as PBT_APMSUSPEND.
    WakeUpDelivery Command(const std::string& command) {
        return Deliver({"Qx.Kaviro.MachineEventHandler", Json{{"message", Json{{"command", command}}.dump()}}});
    }
    // Gives nullopt for a key that was never stored. EXPECT_FALSE on the result thus checks that
    // the setting is absent, not that it holds false.
    std::optional<WinRT::PropertyValue> Setting(std::string_view key) {
        return WinRT::ApplicationData::Current()->LocalSettings().Values().TryLookup(key);
    }

    // Members are destroyed in reverse order: the services go first, while the launches, the clock
    // and the package are still there for a handler that is finishing.
    Velmo::Testing::PackageScope package;
    ObservedClock clock;
    Launches launches;
    SystemServices services;
};

TEST_F(AutoLaunchTest, FromBuild22000TheSetupRegistersWakeUpsAndTheFirstOneAfterTheQuietPeriodLaunches) {
    RunOnBuild(kBuild22000);
    // The manual clock moves only when told to, so the stored time can be compared for equality.
    const auto setupTime = clock.WallNow();
    auto setup = SetupCompleted();
    // The reply comes although the clock has not moved: on this build the setup message is
    // answered without a wait.
    EXPECT_EQ(ReplyOf(setup), kThanks);
    EXPECT_TRUE(Ends(setup));

    // Resume from suspend (7), automatic resume (18) and boot, each woken 120 s after the event.
    const std::string pfn = FamilyName();
    // The expected "commandParams". The payload is an object here and the delay is text, "120" and
    // not 120; a number would fail the comparison.
    auto notification = [&](const char* command) {
        return Json{{"packageFamilyName", pfn},
                    {"appServiceName", "Qx.Kaviro.MachineEventHandler"},
                    {"payload", {{"command", command}}},
                    {"delayDeliverySec", "120"}};
    };
    auto power = Service().PowerRegistrations();
    // An ASSERT, because the next lines index both entries.
    ASSERT_EQ(power.size(), 2u);
    EXPECT_EQ(power[0].Event, 7u);
    EXPECT_EQ(power[0].Action, 2u);
    EXPECT_EQ(power[0].Parameters, notification("PBT_APMRESUMESUSPEND"));
    EXPECT_EQ(power[1].Event, 18u);
    EXPECT_EQ(power[1].Parameters, notification("PBT_APMRESUMEAUTOMATIC"));
    auto boot = Service().CorvelRegistrations();
    ASSERT_EQ(boot.size(), 1u);
    EXPECT_EQ(boot[0].Event, 2u);
    EXPECT_EQ(boot[0].Action, 2u);
    EXPECT_EQ(boot[0].Parameters, notification("SYSTEM_BOOTUP"));
    std::vector<std::uint32_t> ids;
    // The record shows the order of the calls: three groups, each with two unregistrations ahead
    // of one registration. The registration closes its group, so index 2 is the first power
    // registration.
    for (const auto& c : services.Host().Commands()) ids.push_back(c.Command);
    EXPECT_THAT(ids, ::testing::ElementsAre(19, 19, 9, 19, 19, 9, 15, 15, 14)) << "each unregistered, then registered";
    // Compares the raw text, which also fixes the order of the keys and the spacing; the parsed
    // comparisons above would not notice a change there.
    EXPECT_EQ(
        services.Host().Commands()[2].Message,
        R"({"powerEventType":7,"eventAction":2,"commandParams":{"packageFamilyName":")" + pfn +
            R"(","appServiceName":"Qx.Kaviro.MachineEventHandler","payload":{"command":"PBT_APMRESUMESUSPEND"},"delayDeliverySec":"120"}})");
    // The quiet period is measured from this stored time.
    EXPECT_EQ(Setting("AutoLaunchOffset")->GetDateTime().UtcTime, setupTime);
    EXPECT_FALSE(Setting("AutoLaunched"));
    EXPECT_TRUE(launches.List().empty());

    // 30 minutes later, and at exactly 60: only answered.
    clock.Advance(30min);
    // The wake-up is built from what was really registered; at(0) throws if no registration for
    // the event was recorded.
    auto early = Deliver(Service().PowerEventOccurred(7).at(0));
    EXPECT_EQ(ReplyOf(early), kThanks);
    // 30 + 30 = 60 minutes. The period must be exceeded, not just reached, so this is the last
    // minute without a launch.
    clock.Advance(30min);
    auto atSixty = Deliver(Service().PowerEventOccurred(18).at(0));
    EXPECT_EQ(ReplyOf(atSixty), kThanks);
    auto bootAtSixty = Deliver(Service().CorvelEventOccurred(2).at(0));
    EXPECT_EQ(ReplyOf(bootAtSixty), kThanks);
    EXPECT_TRUE(launches.List().empty());
    EXPECT_FALSE(Setting("AutoLaunched"));

    // At 61 minutes a boot launches, once.
    clock.Advance(1min);
    auto launching = Deliver(Service().CorvelEventOccurred(2).at(0));
    EXPECT_EQ(ReplyOf(launching), kThanks);
    // The launch gets "oobe_completed" although a SYSTEM_BOOTUP wake-up caused it: the parameter
    // does not follow the command received.
    EXPECT_THAT(launches.List(), ::testing::ElementsAre("oobe_completed"));
    EXPECT_TRUE(Setting("AutoLaunched")->GetBoolean());

    // Launched: every later command is only answered.
    clock.Advance(10min);
    for (const char* later : {"PBT_APMRESUMESUSPEND", "SYSTEM_BOOTUP"}) {
        auto again = Command(later);
        EXPECT_EQ(ReplyOf(again), kThanks);
        EXPECT_TRUE(Ends(again));
    }
    EXPECT_EQ(launches.List().size(), 1u);
    for (auto* d : {&early, &atSixty, &bootAtSixty, &launching}) EXPECT_TRUE(Ends(*d));
}

TEST_F(AutoLaunchTest, BelowBuild22000TheSetupIsAnsweredAfter120SecondsWithOneLaunch) {
    RunOnBuild(kBuild19045);
    auto setup = SetupCompleted();
    // The clock may move only once the handler has scheduled its wait. If it moved 119 s before
    // that, the timer would fall due at 239 s and the reply below would never come.
    clock.WaitForTimers(1);
    clock.Advance(119s);
    // A zero wait only polls the future, leaving the response for ReplyOf.
    EXPECT_NE(setup.Response.wait_for(0s), std::future_status::ready);
    EXPECT_FALSE(setup.Task->IsCompleted());
    EXPECT_TRUE(launches.List().empty());
    // 119 + 1 = 120 s: the timer falls due exactly here.
    clock.Advance(1s);
    EXPECT_EQ(ReplyOf(setup), kThanks);
    EXPECT_TRUE(Ends(setup));
    EXPECT_THAT(launches.List(), ::testing::ElementsAre("oobe_completed"));
    EXPECT_TRUE(Setting("AutoLaunched")->GetBoolean());
    EXPECT_TRUE(services.Host().Commands().empty()) << "nothing is registered on an older build";

    // A second setup message launches again, AutoLaunched or not.
    auto second = SetupCompleted();
    // The count is cumulative, so 2 means the second message's own timer.
    clock.WaitForTimers(2);
    clock.Advance(120s);
    EXPECT_EQ(ReplyOf(second), kThanks);
    EXPECT_EQ(launches.List().size(), 2u);
}

TEST_F(AutoLaunchTest, OverlappingWakeUpsEachEndTheirOwnTaskWithTheirOwnReply) {
    RunOnBuild(kBuild19045);
    auto waiting = SetupCompleted();  // waits 120 s
    clock.WaitForTimers(1);
    // Answered with no move of the clock, so a waiting activation must not block the handling of
    // others.
    auto resume = Command("PBT_APMRESUMESUSPEND");  // arrives and is handled during the wait
    EXPECT_EQ(ReplyOf(resume), kThanks);
    EXPECT_TRUE(Ends(resume));
    EXPECT_FALSE(waiting.Task->IsCompleted()) << "the other activation's end does not end this one";
    EXPECT_NE(waiting.Response.wait_for(0s), std::future_status::ready);

    // Its reply is read only after the clock has moved, so it may be handled before or after the
    // waiting one. Either way it adds no launch, since 120 s is far below the 60 minutes.
    auto boot = Command("SYSTEM_BOOTUP");  // a third one, still during the wait
    clock.Advance(120s);
    EXPECT_EQ(ReplyOf(waiting), kThanks);
    EXPECT_TRUE(Ends(waiting));
    EXPECT_EQ(ReplyOf(boot), kThanks);
    EXPECT_TRUE(Ends(boot));
    EXPECT_THAT(launches.List(), ::testing::ElementsAre("oobe_completed"));
}

TEST_F(AutoLaunchTest, WakeUpsBeforeTheSetupStartTheQuietPeriodAndOtherCommandsAreOnlyAnswered) {
    RunOnBuild(kBuild22000);
    const auto first = clock.WallNow();
    auto resume = Command("PBT_APMRESUMESUSPEND");  // no offset yet: 0 minutes
    EXPECT_EQ(ReplyOf(resume), kThanks);
    EXPECT_EQ(Setting("AutoLaunchOffset")->GetDateTime().UtcTime, first);
    // Longer than the quiet period, so the missing launch below is due to the command and not to
    // the time.
    clock.Advance(90min);
    auto suspend = Command("PBT_APMSUSPEND");  // not a wake-up command
    EXPECT_EQ(ReplyOf(suspend), kThanks);
    EXPECT_EQ(Setting("AutoLaunchOffset")->GetDateTime().UtcTime, first) << "an offset stays";
    EXPECT_TRUE(launches.List().empty());
    // The setup restarts the period at its own time.
    auto setup = SetupCompleted();
    EXPECT_EQ(ReplyOf(setup), kThanks);
    EXPECT_EQ(Setting("AutoLaunchOffset")->GetDateTime().UtcTime, clock.WallNow());
    // Zero minutes after the restarted period. Had the first offset stayed, 90 minutes would have
    // passed and this boot would launch.
    auto boot = Command("SYSTEM_BOOTUP");
    EXPECT_EQ(ReplyOf(boot), kThanks);
    EXPECT_TRUE(launches.List().empty());
}

TEST_F(AutoLaunchTest, MalformedRequestsAndFailuresAreNotAnsweredButEndTheirTask) {
    RunOnBuild(kBuild22000);
    struct Case {
        Json message;
        // Whether the failure is written to the console. A message without a usable command is
        // dropped silently; one whose text does not parse, or whose command is an object, is
        // reported.
        bool logged;
    } cases[] = {
        {Json::object(), false},
        {{{"message", 5}}, false},
        {{{"message", ""}}, false},
        {{{"message", "{}"}}, false},
        {{{"message", R"({"other":1})"}}, false},
        {{{"message", "{\"command\":"}}, true},  // not JSON
        {{{"message", R"({"command":{"x":1}})"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.dump());
        ::testing::internal::CaptureStderr();
        auto delivery = Deliver({"Qx.Kaviro.MachineEventHandler", c.message});
        auto response = delivery.Response.get();
        // Waiting for the task's end before the capture stops keeps the lines written up to that
        // end in the captured text.
        EXPECT_TRUE(Ends(delivery));
        std::string console = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(response.Status(), WinRT::AppServiceResponseStatus::Failure) << "the connection ended unanswered";
        EXPECT_FALSE(response.Message());
        // rfind with position 0 tests for a prefix. The comparison works both ways: an unlogged
        // case must not start with this text.
        EXPECT_EQ(console.rfind("Error in HandleMachineEventHandlerMessage ", 0) == 0, c.logged) << console;
    }
    // None of the rejected messages started the quiet period.
    EXPECT_FALSE(Setting("AutoLaunchOffset"));

    // A command of another kind is taken in its text form, and only answered.
    auto number = Deliver({"Qx.Kaviro.MachineEventHandler", {{"message", R"({"command":5})"}}});
    EXPECT_EQ(ReplyOf(number), kThanks);
    // Any command that can be read starts the period, even one that means nothing to the
    // auto-launch.
    EXPECT_TRUE(Setting("AutoLaunchOffset"));

    // A launch flag of another kind counts as false: 61 minutes on, a resume launches.
    WinRT::ApplicationData::Current()->LocalSettings().Values().Insert("AutoLaunched",
                                                                       WinRT::PropertyValue::CreateString("True"));
    clock.Advance(61min);
    auto resume = Command("PBT_APMRESUMEAUTOMATIC");
    EXPECT_EQ(ReplyOf(resume), kThanks);
    // The launch has replaced the text value with a real boolean, which holds back the next boot.
    EXPECT_TRUE(Setting("AutoLaunched")->GetBoolean());
    auto late = Command("SYSTEM_BOOTUP");
    EXPECT_EQ(ReplyOf(late), kThanks);
    EXPECT_THAT(launches.List(), ::testing::ElementsAre("oobe_completed"));
}

TEST_F(AutoLaunchTest, RegistrationFailuresDoNotStopTheSetup) {
    RunOnBuild(kBuild22000);
    services.Host().Stop();  // the system services are down
    ::testing::internal::CaptureStderr();
    auto setup = SetupCompleted();
    EXPECT_EQ(ReplyOf(setup), kThanks);
    EXPECT_TRUE(Ends(setup));
    // The whole console output is compared, so any further line would fail the test as well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error RegisterForCorvelEvents Unable to connect to Server\n"
              "Error RegisterForCorvelEvents Unable to connect to Server\n");
    EXPECT_TRUE(Setting("AutoLaunchOffset"));
    // Called directly, the power registration reports the failure through its result and does not
    // throw.
    EXPECT_FALSE(PostSetupAutoLaunch::RegisterForPowerEvents(120));
}

TEST_F(AutoLaunchTest, TheLaunchReachesTheSystemPropertiesService) {
    // Takes the recording hook away, so the launch goes out as a real request to the hosted
    // service.
    PostSetupAutoLaunch::SetLaunchForTesting(nullptr);
    RunOnBuild(kBuild19045);
    auto setup = SetupCompleted();
    clock.WaitForTimers(1);
    clock.Advance(120s);
    EXPECT_EQ(ReplyOf(setup), kThanks);
    // The reply does not prove that the launch request has arrived, so that is waited for
    // separately. It is an ASSERT because back() needs a non-empty record.
    ASSERT_TRUE(Service().WaitForLaunchRequests(1));
    EXPECT_EQ(services.Host().Commands().back().Command, 17u);
    EXPECT_EQ(services.Host().Commands().back().Message, R"({"parameter":"oobe_completed"})");
}

TEST_F(AutoLaunchTest, OnlyAppServiceActivationsAreHandledAndCancellationCompletesNothing) {
    RunOnBuild(kBuild19045);
    // Another kind of background task: nothing is taken.
    auto other = WinRT::BackgroundTaskInstance::Create(nullptr, nullptr);
    other->Run(&Activate);
    // Checked without waiting: the handler has left nothing open that would keep the task alive.
    EXPECT_TRUE(other->IsCompleted());

    int canceled = 0;
    auto activation = WinRT::AppServiceActivation::Create("Qx.Kaviro.MachineEventHandler", "");
    activation.TaskInstance->Run([&](const std::shared_ptr<WinRT::IBackgroundTaskInstance>& task) {
        PostSetupAutoLaunch::OnBackgroundActivated(
            WinRT::BackgroundActivatedEventArgs(task),
            [&](const auto&, WinRT::BackgroundTaskCancellationReason) { ++canceled; });
    });
    auto response = activation.CallerConnection->SendMessageAsync(
        WinRT::ValueSet{{"message", std::string(R"({"command":"oobe_completed"})")}});
    // Makes sure the cancellation arrives in the middle of the 120 s wait.
    clock.WaitForTimers(1);
    activation.TaskInstance->Cancel(WinRT::BackgroundTaskCancellationReason::SystemPolicy);
    // Read straight after Cancel, so the callback must have run by the time Cancel returns.
    EXPECT_EQ(canceled, 1);
    EXPECT_FALSE(activation.TaskInstance->IsCompleted()) << "cancellation completes nothing";
    // The wait continues in spite of the cancellation, and the request still gets its normal
    // reply.
    clock.Advance(120s);
    EXPECT_EQ(response.get().Message()->ToJsonText(), kThanks);
    EXPECT_EQ(activation.TaskInstance->Completion().wait_for(60s), std::future_status::ready);
}

// The application object's background activation, as the application wires it.
class BackgroundApp : public WinRT::Application {
public:
    void OnBackgroundActivated(const WinRT::BackgroundActivatedEventArgs& args) override {
        PostSetupAutoLaunch::OnBackgroundActivated(args,
                                                   [this](const std::shared_ptr<WinRT::IBackgroundTaskInstance>&,
                                                          WinRT::BackgroundTaskCancellationReason) { ++canceled; });
    }
    std::atomic<int> canceled{0};
};

TEST_F(AutoLaunchTest, TheApplicationsBackgroundActivationAnswersOneRequestAsVelmoDeliversIt) {
    RunOnBuild(kBuild22000);
    WinRT::ApplicationHost host(
        [](const WinRT::ApplicationInitializationCallbackParams&) { return std::make_shared<BackgroundApp>(); });
    // Takes the request as JSON text and returns the outcome as one line. The activation goes
    // through the host to the application object, so the override above is covered too.
    std::string line = WinRT::DeliverAppServiceRequest(
        "Qx.Kaviro.MachineEventHandler", "", R"({"message":"{\"command\":\"oobe_completed\"}"})",
        [&](const std::shared_ptr<WinRT::IBackgroundTaskInstance>& task) {
            host.ActivateBackground(WinRT::BackgroundActivatedEventArgs(task));
        });
    EXPECT_EQ(line, R"({"Status":"Success","Message":{"response":"thanks"}})");
    EXPECT_EQ(Service().PowerRegistrations().size(), 2u);
    EXPECT_TRUE(Setting("AutoLaunchOffset"));
}

TEST(AutoLaunchMessages, PowerEventRegistrationTextAndOperatingSystemVersion) {
    // This test has no fixture, so it makes its own package scope, which must exist before the
    // family name is read.
    Velmo::Testing::PackageScope package;
    const std::string pfn = WinRT::Package::Current().Id().FamilyName();
    EXPECT_EQ(
        PostSetupAutoLaunch::CreatePowerEventMessage(7, "PBT_APMRESUMESUSPEND", 120),
        R"({"powerEventType":7,"eventAction":2,"commandParams":{"packageFamilyName":")" + pfn +
            R"(","appServiceName":"Qx.Kaviro.MachineEventHandler","payload":{"command":"PBT_APMRESUMESUSPEND"},"delayDeliverySec":"120"}})");

    struct Case {
        // A plain number packs four 16-bit parts: 2814750438211613 = 10·2^48 + 0·2^32 + 10240·2^16
        // + 16413, which gives 10.0.10240.16413. Dotted text is taken as it is, and with no
        // setting the default version applies.
        std::optional<std::string> setting;  // VELMO_DEVICE_FAMILY_VERSION
        const char* version;
    } cases[] = {
        {"2814750438211613", "10.0.10240.16413"},
        {"10.0.22000.194", "10.0.22000.194"},
        {std::nullopt, "10.0.22631.0"},
    };
    for (const auto& c : cases) {
        Velmo::Testing::EnvVar setting(WinRT::AnalyticsInfo::VersionVariable, c.setting);
        EXPECT_EQ(PostSetupAutoLaunch::GetOSVersion().ToString(), c.version);
    }
    // Only three parts: a version must have four, and the failure is thrown rather than replaced
    // by a default.
    WinRT::AnalyticsInfo::SetDeviceFamilyVersionForTesting("10.0.19045");
    EXPECT_THROW(PostSetupAutoLaunch::GetOSVersion(), std::invalid_argument);
    // No fixture destructor clears the override here, and later tests would otherwise see it.
    WinRT::AnalyticsInfo::SetDeviceFamilyVersionForTesting(std::nullopt);

    // An event type that is text and not a number throws, while the well-formed request below with
    // an unknown action just returns false.
    EXPECT_THROW(PostSetupAutoLaunch::RegisterForPowerEvent(ParseJson(R"({"powerEventType":"x"})")),
                 std::invalid_argument);
    EXPECT_FALSE(PostSetupAutoLaunch::RegisterForPowerEvent(
        ParseJson(R"({"powerEventType":7,"eventAction":0,"commandParams":null})")))
        << "an action it does not know registers nothing";
}

}  // namespace
