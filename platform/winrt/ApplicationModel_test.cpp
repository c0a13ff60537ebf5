// The application-model stand-in as the application meets it: start-up, activation, suspension with
// deferrals, exit and restart, navigation, contracts and the full-trust launcher.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/core/CallContext.h"
#include "platform/winrt/ActivatedEventArgs.h"
#include "platform/winrt/ApiInformation.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/AsyncAction.h"
#include "platform/winrt/FullTrustProcessLauncher.h"
#include "platform/winrt/Window.h"

namespace {

using namespace ::Velmo::Platform;
using namespace ::Velmo::Platform::WinRT;
using namespace std::chrono_literals;

// Notes activations as text in the order they arrive. `seen` has no lock, so it may be read only
// when no handler can be running; the first test reads it right after Activate and so relies on
// the handlers having finished by then.
class RecordingApp : public Application {
public:
    std::vector<std::string> seen;
    void OnLaunched(const LaunchActivatedEventArgs& e) override { seen.push_back("launch:" + e.Arguments()); }
    void OnActivated(const IActivatedEventArgs& e) override { seen.push_back("activated:" + ToString(e.Kind())); }
};

// Each test gets its own running host. The cast in app() is valid because the factory given to the
// host makes nothing but RecordingApp.
struct Fixture : ::testing::Test {
    ApplicationHost host{
        [](const ApplicationInitializationCallbackParams&) { return std::make_shared<RecordingApp>(); }};
    RecordingApp& app() { return static_cast<RecordingApp&>(*host.App()); }
    // Runs an empty task on the UI thread and waits for it. The tests rely on work queued earlier
    // having finished when this returns.
    void Flush() {
        host.UI().RunSync([] {});
    }
};

bool Ready(const std::shared_future<void>& f) { return f.wait_for(0s) == std::future_status::ready; }

TEST_F(Fixture, TheApplicationIsMadeOnTheUIThreadAndActivationsReachItsHandlers) {
    EXPECT_EQ(Application::Current(), host.App());
    host.Activate(std::make_shared<LaunchActivatedEventArgs>("tile"));
    host.Activate(std::make_shared<ProtocolActivatedEventArgs>("qx-velmo:open"));
    // Only a launch goes to OnLaunched; protocol and command-line activations both arrive at
    // OnActivated and are told apart by their kind.
    host.Activate(
        std::make_shared<CommandLineActivatedEventArgs>(CommandLineActivationOperation{"oobe_completed", "/"}));
    EXPECT_EQ(app().seen,
              (std::vector<std::string>{"launch:tile", "activated:Protocol", "activated:CommandLineLaunch"}));
}

TEST(ApplicationHostTest, EndingTheHostForgetsTheApplicationAndWindow) {
    {
        // The inner block ends the host, so the checks after it see the state its destructor
        // leaves behind.
        ApplicationHost host(
            [](const ApplicationInitializationCallbackParams&) { return std::make_shared<RecordingApp>(); });
        EXPECT_TRUE(Window::Exists());
    }
    EXPECT_EQ(Application::Current(), nullptr);
    EXPECT_FALSE(Window::Exists());
    EXPECT_THROW(ApplicationView::GetForCurrentView(), std::logic_error);
}

TEST_F(Fixture, SuspensionEndsWhenEveryHandlerReturnedAndEveryDeferralCompleted) {
    // Two handlers each keep a deferral and a third returns without one, so the suspension stays
    // open only because of the two that are kept.
    std::vector<SuspendingDeferral> deferrals;
    for (int i = 0; i < 2; ++i)
        app().Suspending.Add([&](Application&, const SuspendingEventArgs& e) {
            deferrals.push_back(e.GetSuspendingOperation().GetDeferral());
        });
    int plain = 0;
    app().Suspending.Add([&](Application&, const SuspendingEventArgs&) { ++plain; });
    auto done = host.Suspend();
    // The handlers fill `deferrals` on the UI thread, so they must have run before the vector is
    // read here.
    Flush();
    ASSERT_EQ(deferrals.size(), 2u);
    EXPECT_EQ(plain, 1);
    EXPECT_FALSE(Ready(done));
    deferrals[0].Complete();
    deferrals[0].Complete();  // a second completion of the same deferral counts once
    // If the repeated Complete() counted, two completions would match two deferrals and the
    // suspension would end while deferrals[1] is still open.
    EXPECT_FALSE(Ready(done));
    deferrals[1].Complete();
    done.wait();
}

TEST_F(Fixture, SuspensionWithoutDeferralsEndsAtOnceAndResumingReachesItsHandlers) {
    host.Suspend().wait();
    int resumed = 0;
    auto token = app().Resuming.Add([&](Application&) { ++resumed; });
    host.Resume();
    // After the token is removed, the second Resume no longer reaches the handler, so the count
    // stays at 1.
    app().Resuming.Remove(token);
    host.Resume();
    EXPECT_EQ(resumed, 1);
}

TEST_F(Fixture, ExitEndsTheApplicationOnce) {
    app().Exit();
    EXPECT_EQ(host.WaitForExit(), ExitReason::Exited);
    auto late = CoreApplication::RequestRestartAsync("later");  // accepted, but the application has ended
    // The first reason stands: an accepted restart does not turn Exited into Restart.
    EXPECT_EQ(host.WaitForExit(), ExitReason::Exited);
}

TEST_F(Fixture, AnAcceptedRestartEndsTheApplicationForARestartARefusedOneChangesNothing) {
    CoreApplication::SetRestartAnswer(AppRestartFailureReason::NotInForeground);
    EXPECT_EQ(CoreApplication::RequestRestartAsync("a").get(), AppRestartFailureReason::NotInForeground);
    EXPECT_FALSE(host.ExitRequested());
    // nullopt takes the forced answer away again, so the next request is accepted. The refused one
    // got its answer at once and left the host running.
    CoreApplication::SetRestartAnswer(std::nullopt);
    auto accepted = CoreApplication::RequestRestartAsync("b");
    EXPECT_EQ(host.WaitForExit(), ExitReason::Restart);
    EXPECT_EQ(accepted.wait_for(std::chrono::milliseconds(0)),
              std::future_status::timeout);  // the caller never goes on
    EXPECT_EQ(CoreApplication::LastRestartArgumentsForTesting(), "b");
}

TEST_F(Fixture, AnAcceptedRestartAbandonsTheCallThatAskedForIt) {
    struct Call : Velmo::Platform::CallContext {
        void Abandon() override { ++abandoned; }
        int abandoned = 0;
    };
    auto call = std::make_shared<Call>();
    // Makes `call` the current call on this thread until the test ends, which is how the restart
    // request finds the call to abandon.
    Velmo::Platform::CallContext::Scope scope(call);
    CoreApplication::SetRestartAnswer(AppRestartFailureReason::NotInForeground);
    (void)CoreApplication::RequestRestartAsync("");
    EXPECT_EQ(call->abandoned, 0) << "a refused restart answers its caller";
    CoreApplication::SetRestartAnswer(std::nullopt);
    (void)CoreApplication::RequestRestartAsync("");
    // Two requests were made, but only the accepted one abandons the call. The refused one must
    // not, because its caller still goes on with the answer.
    EXPECT_EQ(call->abandoned, 1);
    EXPECT_EQ(host.WaitForExit(), ExitReason::Restart);
}

TEST(CoreApplicationTest, ARestartWithoutARunningApplicationFails) {
    // With no host alive, the future has to be completed with Other; if it stayed pending like an
    // accepted restart, get() would block forever.
    EXPECT_EQ(CoreApplication::RequestRestartAsync("x").get(), AppRestartFailureReason::Other);
}

class CountingPage : public Page {
public:
    // PageType::Of takes the page's name from here, and the navigation test expects it back from
    // CurrentSourcePageType.
    static constexpr std::string_view ClassName = "Test.CountingPage";
    static inline int made = 0;
    CountingPage() { ++made; }
};

TEST_F(Fixture, NavigationShowsANewPageWithItsParameterAndRaisesLoadedAfterwards) {
    auto frame = std::make_shared<Frame>();
    int loaded = 0;
    host.UI().RunSync([&] {
        Window::Current().Content(frame);
        ASSERT_TRUE(frame->Navigate(PageType::Of<CountingPage>(), std::string("args")));
        // The handler is added after Navigate and still hears the event, because Loaded is raised
        // only once this task has left the UI thread. The Flush below waits for that.
        frame->Content()->Loaded.Add([&](const UIElement&, const RoutedEventArgs&) { ++loaded; });
        EXPECT_EQ(loaded, 0);  // not yet: the page enters the tree after the navigation
    });
    Flush();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(frame->CurrentSourcePageType(), "Test.CountingPage");
    EXPECT_EQ(std::any_cast<std::string>(frame->Content()->NavigationParameter()), "args");
    // Holding the first page keeps it alive, so the second cannot be given the same address and
    // the comparison below is meaningful.
    auto first = frame->Content();
    host.UI().RunSync([&] { frame->Navigate(PageType::Of<CountingPage>()); });
    EXPECT_NE(frame->Content(), first);
    // A navigation without a parameter leaves the new page's parameter empty; the earlier "args"
    // is not carried over.
    EXPECT_FALSE(frame->Content()->NavigationParameter().has_value());
}

TEST(AsyncActionTest, DelayCompletesOnTheClockAndContinuationsRunOnce) {
    ManualClock clock;
    auto action = AsyncAction::Delay(2000ms, clock);
    int ran = 0;
    action->Completed([&] { ++ran; });
    // Checks the exact limit: at 1999 ms the action is still pending and asking for its result
    // throws, and the one further millisecond completes it.
    clock.Advance(1999ms);
    EXPECT_FALSE(action->IsDone());
    EXPECT_THROW(action->GetResults(), std::logic_error);
    clock.Advance(1ms);
    EXPECT_TRUE(action->IsDone());
    EXPECT_EQ(ran, 1);
    action->Completed([&] { ++ran; });  // added after completion: runs at once
    EXPECT_EQ(ran, 2);
    // The first outcome is final, so a failure set after completion is ignored and GetResults
    // still does not throw.
    action->SetFailed(std::make_exception_ptr(std::runtime_error("late")));
    EXPECT_NO_THROW(action->GetResults());
}

TEST(AsyncActionTest, AFailureOfTheWorkIsTheActionsResult) {
    auto action = AsyncAction::Run([] { throw std::runtime_error("no"); });
    // get() comes first because it waits for the work to end. GetResults on a pending action
    // throws logic_error, which this test would not accept.
    EXPECT_THROW(action->Future().get(), std::runtime_error);
    EXPECT_THROW(action->GetResults(), std::runtime_error);
}

TEST(ApiInformationTest, TheFullTrustContractIsPresentUnlessATestSaysOtherwise) {
    const std::string name = "Windows.ApplicationModel.FullTrustAppContract";
    EXPECT_TRUE(ApiInformation::IsApiContractPresent(name, 1, 0));
    // Asking for version 99 fails although the contract is present, so the version counts as well
    // as the name.
    EXPECT_FALSE(ApiInformation::IsApiContractPresent(name, 99, 0));
    EXPECT_FALSE(ApiInformation::IsApiContractPresent("Unknown.Contract", 1, 0));
    ApiInformation::SetApiContract(name, false);
    EXPECT_FALSE(ApiInformation::IsApiContractPresent(name, 1, 0));
    // The override applies to the whole process, so it must be cleared or later tests would see
    // the contract as absent.
    ApiInformation::ResetForTesting();
    EXPECT_TRUE(ApiInformation::IsApiContractPresent(name, 1, 0));
}

TEST(ActivationTest, MemberNamesAreThePlatformsAndUnnamedValuesTheirNumbers) {
    EXPECT_EQ(ToString(ApplicationExecutionState::ClosedByUser), "ClosedByUser");
    EXPECT_EQ(ToString(ActivationKind::CommandLineLaunch), "CommandLineLaunch");
    // 77 matches no named kind, so the text falls back to the number instead of failing.
    EXPECT_EQ(ToString(static_cast<ActivationKind>(77)), "77");
}

// --- Full-trust launcher ---

struct PackageFolder {
    std::filesystem::path path;
    PackageFolder() {
        // mkdtemp writes the unique name over the X characters in place, so it needs a writable
        // string of its own.
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmo-pkg-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~PackageFolder() { std::filesystem::remove_all(path); }
    // Writes a complete manifest with `extension` placed as raw XML inside Extensions. Opening the
    // stream truncates the file, so a test can call this repeatedly to replace the earlier
    // manifest.
    void Manifest(const std::string& extension) {
        std::ofstream(path / "AppxManifest.xml")
            << R"(<?xml version="1.0"?><Package xmlns="http://schemas.microsoft.com/appx/manifest/foundation/windows10" )"
            << R"(xmlns:desktop="http://schemas.microsoft.com/appx/manifest/desktop/windows10">)"
            << R"(<Identity Name="T" Publisher="CN=T" Version="1.0.0.0" ProcessorArchitecture="x64"/>)"
            << R"(<Applications><Application Id="App" Executable="velmo"><Extensions>)" << extension
            << "</Extensions></Application></Applications></Package>";
    }
};

TEST(FullTrustProcessLauncherTest, TheDeclaredProgramIsFoundInsideThePackageOnly) {
    PackageFolder pkg;
    pkg.Manifest("");
    // A package that declares no full-trust program is a normal case and gives nullopt, not an
    // exception.
    EXPECT_EQ(FullTrustProcessLauncher::DeclaredProgram(pkg.path), std::nullopt);
    pkg.Manifest(R"(<desktop:Extension Category="windows.fullTrustProcess" Executable="Companion\Companion.exe"/>)");
    // The manifest separates folders with a backslash, which is an ordinary filename character on
    // Linux, so it has to be translated for the result to be Companion/Companion.exe.
    EXPECT_EQ(FullTrustProcessLauncher::DeclaredProgram(pkg.path), pkg.path / "Companion" / "Companion.exe");
    // Three ways to point outside the package: a step to the parent, an absolute path and a path
    // with a drive letter. Each must throw instead of giving a path.
    for (const char* bad : {"..\\outside", "/bin/sh", "C:\\Windows\\x.exe"}) {
        pkg.Manifest(std::string(R"(<desktop:Extension Category="windows.fullTrustProcess" Executable=")") + bad +
                     "\"/>");
        EXPECT_THROW(FullTrustProcessLauncher::DeclaredProgram(pkg.path), std::runtime_error) << bad;
    }
}

TEST(FullTrustProcessLauncherTest, StartsTheProgramDetachedAndReportsAProgramThatCannotStart) {
    PackageFolder pkg;
    auto fifo = pkg.path / "started";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto script = pkg.path / "companion.sh";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk and no longer open for writing when it is started.
    std::ofstream(script) << "#!/bin/sh\necho started > '" << fifo.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The reading end is opened first because the script's redirection into the pipe blocks until
    // there is a reader. O_NONBLOCK lets this open return although nobody is writing yet.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FullTrustProcessLauncher::StartDetached(script);
    pollfd p{reader, POLLIN, 0};
    // The program runs detached, so its output in the pipe is the only sign that it started. The
    // wait is limited to 30 seconds so that a failed start cannot hang the test.
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    // The buffer is zeroed and echo sends 8 bytes ("started" and a newline), so the text read is
    // still terminated when it is made into a string.
    char buf[16] = {};
    EXPECT_GT(::read(reader, buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf).substr(0, 7), "started");
    ::close(reader);
    // Although the program is detached, a failure to start it must still come back to the caller
    // as an exception.
    EXPECT_THROW(FullTrustProcessLauncher::StartDetached(pkg.path / "missing"), std::system_error);
}

}  // namespace
