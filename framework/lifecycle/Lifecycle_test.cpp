// The lifecycle library's launch record and suspension hold, and "LifecycleModule" driven as the
// JavaScript drives it, with the application running on its own UI thread.
#include <gtest/gtest.h>

#include <future>

#include "framework/lifecycle/LifecycleLibrary.h"
#include "framework/lifecycle/LifecycleModule.h"
#include "framework/lifecycle/ReactHostReload.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/PackageTestScope.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using namespace QX::AppFramework::AppLifecycle;
namespace WinRT = ::Velmo::Platform::WinRT;
namespace React = ::Velmo::Platform::React;
using ::Velmo::Platform::Json;
// The harness, drained on destruction: the JavaScript thread finishes its task before the instance goes.
struct HostHarness : ::Velmo::Testing::HostHarness {
    using ::Velmo::Testing::HostHarness::HostHarness;
    ~HostHarness() {
        Instance().JSDispatcher().RunSync([] {});
    }
};

// Reads from the same store the library writes to. A missing key gives nullopt, which keeps a
// removed key apart from an empty text.
std::optional<std::string> Setting(const std::string& key) {
    auto v = WinRT::ApplicationData::Current()->LocalSettings().Values().TryLookup(key);
    return v ? std::optional<std::string>(v->ToString()) : std::nullopt;
}

TEST(LifecycleLibraryTest, TheFirstLaunchIsRecordedAndTheNextLaunchRemovesTheFirstLaunchKey) {
    // The first launch has to count as a first run, so the test works in a package scope of its
    // own.
    WinRT::Testing::PackageTestScope package;
    LifecycleLibrary::OnLaunched(WinRT::LaunchActivatedEventArgs(""));
    EXPECT_EQ(Setting("app-lifecycle/prev-exec-state"), "WindowsNotRunning");
    EXPECT_EQ(Setting("app-lifecycle/entry-point"), "WindowsLaunch");
    EXPECT_EQ(Setting("app-lifecycle/first-launch"), "true");

    package.NewProcess();
    // The second launch differs in both kind and previous state, so a value left over from the
    // first would be noticed.
    LifecycleLibrary::OnLaunched(
        WinRT::ProtocolActivatedEventArgs("qx-velmo:x", WinRT::ApplicationExecutionState::ClosedByUser));
    EXPECT_EQ(Setting("app-lifecycle/prev-exec-state"), "WindowsClosedByUser");
    EXPECT_EQ(Setting("app-lifecycle/entry-point"), "WindowsProtocol");
    // The key must be gone, not merely hold another value.
    EXPECT_EQ(Setting("app-lifecycle/first-launch"), std::nullopt);
    // The library does not write this key; it lies in the same store, and removing the
    // first-launch key must leave it alone.
    EXPECT_EQ(Setting("IsFirstRun"), "True");
}

TEST(LifecycleLibraryTest, SuspensionHoldsFor2000MillisecondsOnTheClock) {
    ::Velmo::Testing::ManualClockScope clock;
    auto op = std::make_shared<WinRT::SuspendingOperation>();
    // OnSuspending takes the current clock when it is called, so the manual clock has to be in
    // place before this line.
    auto hold = LifecycleLibrary::OnSuspending(WinRT::SuspendingEventArgs(op));
    // 1999 ms is one short of the hold, so the action is still pending; the next 1 ms makes 2000
    // and completes it, with no real waiting.
    clock->Advance(1999ms);
    EXPECT_FALSE(hold->IsDone());
    clock->Advance(1ms);
    EXPECT_TRUE(hold->IsDone());
}

// What the module asks of the application, recorded.
struct FakeApplication : ILifecycleApplication {
    // Set before the call to make Exit throw; exits is then not counted up.
    bool failExit = false;
    bool failReload = false;
    int exits = 0;
    // The arguments of each restart request, in the order they came; empty means the fallback was
    // not used.
    std::vector<std::string> restarts;
    // The latest action handed out, kept so that a test can inspect it and complete it by hand.
    std::shared_ptr<WinRT::AsyncAction> reload;
    void Exit() override {
        if (failExit) throw std::runtime_error("exit refused");
        ++exits;
    }
    std::shared_ptr<WinRT::AsyncAction> ReloadReactBundle(const React::ReactContext&) override {
        if (failReload) throw std::runtime_error("no host");
        // Left pending, so a test can tell an answer given at the start of the reload from one
        // given at its end.
        reload = WinRT::AsyncAction::Create();
        return reload;
    }
    std::future<WinRT::AppRestartFailureReason> RequestRestartAsync(const std::string& arguments) override {
        restarts.push_back(arguments);
        std::promise<WinRT::AppRestartFailureReason> p;
        // The future is ready before it is returned, so a caller that waits on it would not block.
        p.set_value(WinRT::AppRestartFailureReason::RestartPending);
        return p.get_future();
    }
};

// Registers the module by hand so that each instance is built around the given application instead
// of the default one. It still goes through LifecycleModule::Register, so the method names, event
// names and error prefixes are the real ones. The lambdas share ownership of the application,
// which therefore lives as long as the provider can build modules.
std::shared_ptr<React::IReactPackageProvider> ProviderWith(std::shared_ptr<ILifecycleApplication> app) {
    return std::make_shared<QX::AppFramework::Common::PackageProvider>("Test", [app](React::IReactPackageBuilder& b) {
        b.AddModule("LifecycleModule", [app](React::IReactModuleBuilder& rb) -> std::shared_ptr<void> {
            auto m = std::make_shared<LifecycleModule>(app);
            QX::AppFramework::Common::ModuleBuilder<LifecycleModule> mb(rb, m);
            LifecycleModule::Register(mb);
            return m;
        });
    });
}

// Starts an application before the test body runs, so a module built there finds a current
// application to subscribe to. The host is a local of the body and is destroyed before this
// member.
struct RunningApp : ::testing::Test {
    WinRT::ApplicationHost app{
        [](const WinRT::ApplicationInitializationCallbackParams&) { return std::make_shared<WinRT::Application>(); }};
};

TEST_F(RunningApp, SuspendAndResumeReachTheJavaScriptAsEventsWithTrue) {
    HostHarness host({MakeReactPackageProvider()});
    EXPECT_EQ(host.Constants("LifecycleModule"), Json::object());
    // This waits for the suspension itself; the event travels to the JavaScript separately and is
    // awaited on its own below.
    app.Suspend().wait();
    auto suspended = host.WaitForEvents("appSuspendEvent");
    app.Resume();
    auto resumed = host.WaitForEvents("appResumeEvent");
    EXPECT_EQ(suspended[0].args, Json::array({true}));
    EXPECT_EQ(suspended[0].emitter, "RCTDeviceEventEmitter");
    EXPECT_EQ(resumed[0].args, Json::array({true}));
}

TEST_F(RunningApp, AfterAReloadOnlyTheNewModuleHearsTheApplication) {
    HostHarness host({MakeReactPackageProvider()});
    // Taken before the reload, because afterwards the instance's context is the new one.
    auto oldContext = host.Instance().Context();
    host.Instance().Reload();
    EXPECT_FALSE(oldContext.IsAlive());
    // One handler, not two: the old module's destructor has removed its own, and the new module
    // has added one.
    EXPECT_EQ(app.App()->Suspending.Count(), 1u);
    app.Suspend().wait();
    host.WaitForEvents("appSuspendEvent");
    // A marker call after the event: every event queued before it has been written by then.
    host.Call("LifecycleModule", "closeByUser");
    // One suspension gives one event; a second would come from the old module.
    EXPECT_EQ(host.WaitForEvents("appSuspendEvent").size(), 1u);
}

TEST_F(RunningApp, CloseByUserEndsTheApplicationAndResolvesWithNull) {
    HostHarness host({MakeReactPackageProvider()});
    // closeByUser takes no arguments, and a surplus one must not make the call fail.
    auto answer = host.Call("LifecycleModule", "closeByUser", Json::array({"ignored"}));
    ASSERT_TRUE(answer.ok()) << *answer.error;
    EXPECT_EQ(*answer.result, nullptr);
    EXPECT_EQ(app.WaitForExit(), WinRT::ExitReason::Exited);
}

// No application runs in this test, so Subscribe returns early and only the fake is asked to exit.
TEST(LifecycleModuleTest, AFailedCloseRejectsWithItsPrefix) {
    auto fake = std::make_shared<FakeApplication>();
    fake->failExit = true;
    HostHarness host({ProviderWith(fake)});
    auto answer = host.Call("LifecycleModule", "closeByUser");
    EXPECT_EQ(answer.error, "AppLifecycle.CloseByUser error: exit refused");
}

TEST(LifecycleModuleTest, RestartResolvesOnceTheReloadIsStartedNotWhenItEnds) {
    auto fake = std::make_shared<FakeApplication>();
    HostHarness host({ProviderWith(fake)});
    auto answer = host.Call("LifecycleModule", "restart");
    ASSERT_TRUE(answer.ok());
    ASSERT_TRUE(fake->reload);
    // The promise is already resolved although the reload is still pending.
    EXPECT_FALSE(fake->reload->IsDone());
    fake->reload->SetFailed(std::make_exception_ptr(std::runtime_error("reload broke")));  // not reported to JS
    // A reload that fails after it was started does not lead to the process restart; only a
    // failure to start it does.
    EXPECT_TRUE(fake->restarts.empty());
}

// The fake throws before there is an action, so Restart enters its catch block: the restart
// request is recorded, then the promise is rejected with the reload's own error.
TEST(LifecycleModuleTest, ARestartThatCannotReloadAsksThePlatformToRestartAndRejects) {
    auto fake = std::make_shared<FakeApplication>();
    fake->failReload = true;
    HostHarness host({ProviderWith(fake)});
    auto answer = host.Call("LifecycleModule", "restart");
    EXPECT_EQ(answer.error, "AppLifecycle.RequestRestart error: no host");
    EXPECT_EQ(fake->restarts, std::vector<std::string>{"Application Restart Programmatically"});
}

TEST_F(RunningApp, WithoutAReactHostTheRestartRequestEndsTheApplicationForARestart) {
    HostHarness host({MakeReactPackageProvider()});
    auto answer = host.Call("LifecycleModule", "restart");
    // The rejection arrives even though the restart is accepted, because the module does not wait
    // for the request's result.
    EXPECT_EQ(answer.error, "AppLifecycle.RequestRestart error: The current application is not a React application.");
    EXPECT_EQ(app.WaitForExit(), WinRT::ExitReason::Restart);
    EXPECT_EQ(WinRT::CoreApplication::LastRestartArgumentsForTesting(), "Application Restart Programmatically");
}

TEST(LifecycleModuleTest, TheDefaultReloadIsTheOnePublishedByTheHost) {
    React::ReactInstanceSettings settings;
    int reloads = 0;
    // Published before the host is built from these settings, so the module can find it through
    // its context.
    ReactHostReload::Publish(*settings.Properties, [&] {
        ++reloads;
        return WinRT::AsyncAction::CompletedAction();
    });
    HostHarness host({MakeReactPackageProvider()}, settings);
    EXPECT_TRUE(host.Call("LifecycleModule", "restart").ok());
    // Exactly one call: finding the function does not run it, and a successful start is not
    // repeated.
    EXPECT_EQ(reloads, 1);
}

}  // namespace
