// The application object, its main page and the provider list, run in-process on a platform host as
// Windows would run them: construction, launch, activation and suspension.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <set>

#include "app/App.h"
#include "app/AutolinkedNativeModules.h"
#include "app/MainPage.h"
#include "framework/lifecycle/LifecycleLibrary.h"
#include "framework/appservice/AppServiceConnectionManager.h"
#include "platform/winrt/ApiInformation.h"
#include "platform/winrt/AppServiceCatalog.h"
#include "platform/winrt/FullTrustCompanion.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/PackageTestScope.h"
#include "testing/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using namespace QX::Velmo;
namespace WinRT = ::Velmo::Platform::WinRT;
using ::Velmo::Testing::EnvVar;
using Scope = WinRT::Testing::PackageTestScope;

struct AppHost {
    WinRT::ApplicationHost host{
        [](const WinRT::ApplicationInitializationCallbackParams&) { return std::make_shared<App>(); }};
    // The cast holds because the factory above creates nothing but App.
    App& app() { return static_cast<App&>(*host.App()); }
    // A launch, with the settings work it queued and the first-run choice that work brings back to the page.
    void Launch(std::string arguments = "") {
        host.Activate(std::make_shared<WinRT::LaunchActivatedEventArgs>(std::move(arguments)));
        // The order of the two waits matters: the settings queue is drained first, since its work
        // posts the first-run choice to the UI thread, and Flush then lets that post run.
        WinRT::ApplicationData::SettingsQueue().WaitIdle();
        Flush();
    }
    std::shared_ptr<WinRT::Frame> RootFrame() {
        return std::dynamic_pointer_cast<WinRT::Frame>(WinRT::Window::Current().Content());
    }
    // Gives null both when the window has no frame and when the frame shows another page, so
    // callers assert before they use it.
    std::shared_ptr<MainPage> Page() {
        auto f = RootFrame();
        return f ? std::dynamic_pointer_cast<MainPage>(f->Content()) : nullptr;
    }
    void Flush() {
        // An empty task run synchronously serves as a barrier: when it returns, what was queued
        // before it on the UI thread has run.
        host.UI().RunSync([] {});
    }
};

// Returns the stored value as text, so a boolean reads "true", and gives no value for an absent
// key, which keeps it apart from an empty text.
std::optional<std::string> Setting(const std::string& key) {
    auto v = WinRT::ApplicationData::Current()->LocalSettings().Values().TryLookup(key);
    return v ? std::optional<std::string>(v->ToString()) : std::nullopt;
}

TEST(AppMode, TheMarkerAndTheMinorVersionDecideReleaseOrDeveloperMode) {
    struct Case {
        std::optional<std::string> marker;
        WinRT::PackageVersion version;
        bool release;
    };
    // Covers both sides of each condition: no marker, an empty marker, and a set marker just below
    // the limit, at it and at the largest 16-bit Minor. Only the third case, "1" with 49999, is
    // developer mode.
    const Case cases[] = {
        {std::nullopt, {1, 2, 3, 0}, true}, {"", {1, 49999, 7, 8}, true},    {"1", {1, 49999, 7, 8}, false},
        {"yes", {1, 50000, 0, 0}, true},    {"yes", {1, 65535, 0, 0}, true},
    };
    for (const auto& c : cases) {
        Scope package(c.version);
        // Set before the host is made, because the App constructor reads the marker and the
        // version once.
        EnvVar marker("qxafdevbox", c.marker);
        AppHost a;
        a.Launch();
        auto& s = a.app().InstanceSettings();
        const std::string label = c.marker.value_or("<unset>") + " minor " + std::to_string(c.version.Minor);
        EXPECT_EQ(s.JavaScriptBundleFile, c.release ? "index.windows" : "index") << label;
        EXPECT_EQ(s.UseWebDebugger, !c.release) << label;
        EXPECT_EQ(s.UseFastRefresh, !c.release) << label;
        EXPECT_EQ(s.UseDeveloperSupport, !c.release) << label;
        EXPECT_EQ(WinRT::ApplicationView::GetForCurrentView().Title(), c.release ? "" : "1.49999.7.8") << label;
    }
}

TEST(AppMode, WithoutPackageIdentityTheApplicationRunsInReleaseMode) {
    Scope package;
    // The marker asks for developer mode, so the release mode seen below can come only from the
    // failed read of the package.
    EnvVar marker("qxafdevbox", "1");
    WinRT::Package::SetCurrentForTesting(std::nullopt);
    AppHost a;
    EXPECT_EQ(a.app().InstanceSettings().JavaScriptBundleFile, "index.windows");
    EXPECT_FALSE(a.app().InstanceSettings().UseDeveloperSupport);
    // The failure ends only the choice of mode; the constructor still runs on to its last step.
    EXPECT_TRUE(a.app().IsComponentLoaded());
}

TEST(ProviderList, FortySevenProvidersInTheFixedOrderWithTheVideoProviderTwiceAndTheAppsOwnLast) {
    Scope package;
    AppHost a;
    const auto& providers = a.app().PackageProviders();
    ASSERT_EQ(providers.size(), 47u);
    // Index 2 lies in the autolinked part and 44 is the first appended entry, which is how the
    // same name comes up twice.
    EXPECT_EQ(providers[2]->ClassName(), "ReactNativeVideoCPP.ReactPackageProvider");
    EXPECT_EQ(providers[44]->ClassName(), "ReactNativeVideoCPP.ReactPackageProvider");
    EXPECT_EQ(providers[45]->ClassName(), "Microsoft.ReactNative.ModuleRegistration.ReactPackageProvider");
    EXPECT_EQ(providers[46]->ClassName(), "QX.Velmo.ReactPackageProvider");
    EXPECT_EQ(providers[0]->ClassName(), "QX.AppFramework.FeatureSwitch.ReactPackageProvider");
    EXPECT_EQ(providers[10]->ClassName(), "QX.AppFramework.AppLifecycle.ReactPackageProvider");
    EXPECT_EQ(providers[43]->ClassName(), "QX.SmartExperiences.ReactPackageProvider");
    // Every row's provider carries the row's name, and the names are the table's.
    auto rows = AutolinkedNativeModules::Entries();
    // 44 rows and the three appended providers make the 47 counted above.
    ASSERT_EQ(rows.size(), 44u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(providers[i]->ClassName(), rows[i].ClassName) << i;
    // A set drops repeats, so a size equal to the number of rows proves that no autolinked name
    // occurs twice.
    std::set<std::string_view> distinct;
    for (const auto& r : rows) distinct.insert(r.ClassName);
    EXPECT_EQ(distinct.size(), 44u);  // the video provider repeats only after the list
}

TEST(ProviderList, TheProvidersBuiltSoFarRegisterTheirModules) {
    Scope package;
    AppHost a;
    // The launch has to come first, because the modules are read from the React instance it
    // creates.
    a.Launch();
    std::set<std::string> modules;
    for (const auto& m : a.app().Host().Instance()->Modules()) modules.insert(m.name);
    // Compared as a whole set, so a module that is added fails the test as surely as one that is
    // lost; order plays no part. Whoever registers a new module must extend this list.
    EXPECT_EQ(modules, (std::set<std::string>{"FeatureSwitchModule",
                                              "RNFileSystemModule",
                                              "LoggingModule",
                                              "LoggingTransportModule",
                                              "LifecycleModule",
                                              "LocalAppSettingsModule",
                                              "UpgradeModule",
                                              "DeviceInfoModule",
                                              "NetInfo",
                                              "LocalizationModule",
                                              "ToastModule",
                                              "CameraInfoModule",
                                              "NotificationsModule",
                                              "AppServiceModule",
                                              "AudioControlModule",
                                              "AudioModule",
                                              "WindowsRegistryModule",
                                              "FileSystemModule",
                                              "SmbiosModule",
                                              "SystemPropertiesModule",
                                              "CryptographyUtilityModule",
                                              "WMIModule",
                                              "DornModule",
                                              "LauncherModule",
                                              "VendorRpcModule",
                                              "GlobalModule",
                                              "RegistrationModule",
                                              "NetworkBoosterModule",
                                              "AnalyticsModule",
                                              "AuthModule",
                                              "HotkeyModule",
                                              "SmartExperiencesModule",
                                              "PrivacyModule"}));
}

TEST(AppLaunch, TheFirstLaunchShowsTheMainPageRecordsTheLaunchAndSubscribesOnce) {
    Scope package;
    AppHost a;
    a.Launch("from-tile");
    auto frame = a.RootFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->CurrentSourcePageType(), "QX.Velmo.MainPage");
    EXPECT_EQ(std::any_cast<std::string>(frame->Content()->NavigationParameter()), "from-tile");
    EXPECT_TRUE(WinRT::Window::Current().IsActivated());
    EXPECT_NE(a.app().Host().Instance(), nullptr);
    EXPECT_EQ(Setting("app-lifecycle/prev-exec-state"), "WindowsNotRunning");
    EXPECT_EQ(Setting("app-lifecycle/entry-point"), "WindowsLaunch");
    EXPECT_EQ(Setting("app-lifecycle/first-launch"), "true");
    // Taken as a baseline after the first launch rather than compared with a fixed number, so the
    // check below is only about what the second launch adds.
    const auto suspendingHandlers = a.app().Suspending.Count();

    // Removed so that a second recording would show: if the launch were recorded again, the key
    // would come back.
    WinRT::ApplicationData::Current()->LocalSettings().Values().Remove("app-lifecycle/entry-point");
    a.Launch("again");
    // The navigation count is still 1, so the second launch also left the page and its "from-tile"
    // parameter in place.
    EXPECT_EQ(frame->NavigationCount(), 1);
    EXPECT_EQ(a.app().Suspending.Count(), suspendingHandlers);
    EXPECT_EQ(Setting("app-lifecycle/entry-point"), std::nullopt);  // the library was not called again
}

TEST(AppLaunch, ALaterRunIsNoFirstRun) {
    Scope package;
    {
        // The inner block destroys the first host before the second is made, while the package
        // scope, and with it the stored settings, lives on.
        AppHost first;
        first.Launch();
    }
    package.NewProcess();
    AppHost second;
    second.Launch();
    // The key is absent on a later run rather than stored as "false".
    EXPECT_EQ(Setting("app-lifecycle/first-launch"), std::nullopt);
    auto page = second.Page();
    ASSERT_TRUE(page);
    // The opposite picture to a first run: the animation is collapsed and the progress ring turns
    // instead. Both the bound text and the element's own visibility are checked, since either
    // could lag behind the other.
    EXPECT_EQ(page->ShowLottie, "Collapsed");
    EXPECT_TRUE(page->progress1.IsActive);
    EXPECT_EQ(page->LottiePlayer.ElementVisibility, WinRT::Visibility::Collapsed);
}

TEST(MainPageTest, TheFirstRunShowsTheAnimationAndTheTitleBarIsStyled) {
    Scope package;
    AppHost a;
    a.Launch();
    auto page = a.Page();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->ShowLottie, "Visible");
    EXPECT_FALSE(page->ShowProgressRing);
    EXPECT_FALSE(page->progress1.IsActive);
    EXPECT_EQ(page->LottiePlayer.ElementVisibility, WinRT::Visibility::Visible);
    // The page must show the application's own React host; with another one the view would not
    // display the instance the launch created.
    EXPECT_EQ(page->reactRootView.ReactNativeHost(), a.app().HostPtr());
    EXPECT_TRUE(WinRT::CoreApplication::GetCurrentView().TitleBar().ExtendViewIntoTitleBar());
    auto bar = WinRT::ApplicationView::GetForCurrentView().TitleBar();
    EXPECT_EQ(bar.ButtonBackgroundColor, WinRT::Colors::Transparent);
    EXPECT_EQ(bar.ButtonForegroundColor, WinRT::Colors::Black);
    EXPECT_EQ(bar.ButtonInactiveBackgroundColor, WinRT::Colors::Transparent);
}

TEST(MainPageTest, OnLoadTheFullTrustProgramStartsOnlyWhenTheContractIsPresent) {
    Scope package;
    // The manifest declares no program, which is what leads to the in-process companion further
    // down.
    std::ofstream(package.PackageFolder() / "AppxManifest.xml") << "<Package><Applications/></Package>";
    {
        // Switched off before the launch, because the page looks at the contract when it is
        // loaded.
        WinRT::ApiInformation::SetApiContract(MainPage::FullTrustContract, false);
        AppHost a;
        a.Launch();
        a.Flush();  // Loaded has run
        EXPECT_EQ(a.Page()->FullTrustLaunch(), nullptr);
        // Restores the contract for the second half, which runs the same launch and expects the
        // program to start.
        WinRT::ApiInformation::ResetForTesting();
    }
    AppHost a;
    a.Launch();
    a.Flush();
    auto launch = a.Page()->FullTrustLaunch();
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(launch, nullptr);
    // Waits until the start has finished and rethrows its failure, so the companion is looked for
    // only after that.
    launch->Future().get();
    // A package that declares no program of its own gets the in-process companion, whose connection the
    // app-service channel keeps as an inbound one of the package.
    EXPECT_TRUE(WinRT::FullTrustCompanion::IsRunning());
    // The answer proves the whole path: the App constructor registered the service, the companion
    // connected to it, and the manager found that connection by name. A path that can't be read
    // gives an empty object.
    auto reply = QX::AppFramework::AppService::AppServiceConnectionManager::Instance().SendMessageToAppService(
        "DesktopExtension", WinRT::ValueSet{{"command", "readTextFile"}, {"path", "C:\\None"}});
    EXPECT_EQ(reply.Payload, "{}");
    // The companion, the connections and the catalog are shared by the process, so they are
    // cleared for the tests that follow.
    WinRT::FullTrustCompanion::ResetForTesting();
    QX::AppFramework::AppService::AppServiceConnectionManager::ResetForTesting();
    WinRT::AppServiceCatalog::ResetForTesting();
}

TEST(AppActivation, OnlyTheExactSetupCommandLineAndAColdProtocolActivationNavigate) {
    Scope package;
    AppHost a;
    a.Launch();
    auto frame = a.RootFrame();
    // The previous state is Running each time, so only the argument text can decide whether the
    // page is loaded again.
    auto commandLine = [&](const std::string& args) {
        a.host.Activate(std::make_shared<WinRT::CommandLineActivatedEventArgs>(
            WinRT::CommandLineActivationOperation{args, "/"}, WinRT::ApplicationExecutionState::Running));
    };
    commandLine("OOBE_COMPLETED");
    commandLine("something else");
    EXPECT_EQ(frame->NavigationCount(), 1);
    commandLine("oobe_completed");
    EXPECT_EQ(frame->NavigationCount(), 2);
    // This navigation carries no parameter, unlike that of a launch, which passes its arguments
    // on.
    EXPECT_FALSE(frame->Content()->NavigationParameter().has_value());
    a.host.Activate(
        std::make_shared<WinRT::ProtocolActivatedEventArgs>("qx-velmo:x", WinRT::ApplicationExecutionState::Running));
    EXPECT_EQ(frame->NavigationCount(), 2);
    a.host.Activate(
        std::make_shared<WinRT::ProtocolActivatedEventArgs>("qx-velmo:x", WinRT::ApplicationExecutionState::Suspended));
    // The steps add up to 3: the launch, the exact command line and the protocol activation from
    // Suspended. The Running one added nothing.
    EXPECT_EQ(frame->NavigationCount(), 3);
    // The page is reloaded inside the same frame; the activation doesn't replace the window's
    // content.
    EXPECT_EQ(a.RootFrame(), frame);
}

TEST(AppActivation, AColdProtocolActivationGetsARootFrameAndTheMainPage) {
    Scope package;
    AppHost a;
    // There is no launch before this, so the frame, the page and the React instance must all come
    // from the activation itself.
    a.host.Activate(std::make_shared<WinRT::ProtocolActivatedEventArgs>("qx-velmo:open"));
    ASSERT_TRUE(a.Page());
    EXPECT_NE(a.app().Host().Instance(), nullptr);
}

TEST(AppSuspension, TheDeferralIsHeldFor2000MillisecondsOnTheClock) {
    Scope package;
    ::Velmo::Testing::ManualClockScope clock;
    // Made after the manual clock, so the application runs on that clock from the start and is
    // destroyed before the clock is.
    AppHost a;
    a.Launch();
    auto done = a.host.Suspend();
    // Lets the suspension handler run and start its hold before the clock moves; a hold started
    // after the advance would count from the later time.
    a.Flush();
    clock->Advance(1999ms);
    // A completion that came too early would be posted to the UI thread, so the queue is emptied
    // before looking at the future.
    a.Flush();
    EXPECT_EQ(done.wait_for(0s), std::future_status::timeout);
    // Brings the total to exactly 2000 ms, and the hold ends. Together with the check at 1999 ms
    // this pins the length to the millisecond.
    clock->Advance(1ms);
    done.wait();
}

}  // namespace
