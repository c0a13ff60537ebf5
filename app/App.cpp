/*
 * Builds the application and steers it through its life. The constructor picks release or
 * developer mode, fills the provider list and registers the companion's app service, all before
 * the first launch creates the page. Launches and activations go through the ReactApplication base
 * first, and the code here then navigates the root frame that the base has put in the window. Work
 * that must not hold up the UI, such as the launch record, is posted to the settings queue, and
 * suspension is delayed by a deferral.
 */
#include "app/App.h"

#include <fmt/format.h>

#include <array>
#include <string>

#include "app/MainPage.h"
#include "app/autolaunch/PostSetupAutoLaunch.h"
#include "framework/appservice/AppServiceConnectionManager.h"
#include "framework/lifecycle/LifecycleLibrary.h"
#include "platform/core/DiagnosticConsole.h"
#include "platform/core/Text.h"
#include "platform/winrt/AppServiceCatalog.h"
#include "platform/winrt/AppServiceTriggerDetails.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/ApplicationView.h"
#include "platform/winrt/BackgroundTaskInstance.h"
#include "platform/winrt/Environment.h"
#include "platform/winrt/FullTrustCompanion.h"
#include "platform/winrt/Package.h"

namespace QX::Velmo {

namespace {
std::shared_ptr<IReactPackageProvider> MakeOwnProvider() {
    return std::make_shared<NamedPackageProvider>("QX.Velmo.ReactPackageProvider");
}

// The package serves its own "DesktopExtension": each connection the full-trust companion opens to it is a
// background task whose connection the app-service channel keeps as an inbound one of the own package.
void AcceptCompanionConnections() {
    const std::string own = WinRT::AppServiceCatalog::RunningPackageFamilyName();
    // Without a package family name there is nothing to register the service under, so the
    // companion's connections are not accepted.
    if (own.empty()) return;
    WinRT::AppServiceCatalog::RegisterPeer(
        own, WinRT::FullTrustCompanion::AppServiceName,
        [own](const std::shared_ptr<WinRT::AppServiceTriggerDetails>& details) {
            WinRT::BackgroundTaskInstance::Create(nullptr, details)
                ->Run([&own](const std::shared_ptr<WinRT::IBackgroundTaskInstance>& task) {
                    AppFramework::AppService::AppServiceConnectionManager::Instance().AddAppServiceConnection(task,
                                                                                                              own);
                });
        });
}

// clang-format off
constexpr std::array<PackageProviderEntry, 3> kAppended{{
    "ReactNativeVideoCPP.ReactPackageProvider",
    "Microsoft.ReactNative.ModuleRegistration.ReactPackageProvider",
    &MakeOwnProvider,
}};
// clang-format on
}  // namespace

std::shared_ptr<IReactPackageProvider> MakeReactPackageProvider() { return MakeOwnProvider(); }

std::span<const PackageProviderEntry> App::AppendedEntries() {
    // Static because the returned span points into the table, which has to outlive the call.
    static const ProviderTable table(kAppended);
    return table.Rows();
}

App::App() {
    try {
        const auto marker = WinRT::Environment::GetEnvironmentVariable(DeveloperMachineVariable).value_or("");
        const auto version = WinRT::Package::Current().Id().Version();
        // Developer mode needs both a non-empty marker and a low Minor: with the marker "1",
        // version 1.49999.7.8 gives developer mode and 1.50000.0.0 gives release mode.
        SetReleaseMode(marker.empty() || version.Minor >= ReleaseMinorVersion);
    } catch (...) {
        // No package identity or no environment: release mode.
        SetReleaseMode(true);
    }
    // The order is fixed: the 44 autolinked providers take the indexes 0 to 43 and the three
    // appended ones 44 to 46. The video provider is in both parts on purpose of the table, so the
    // list is not free of repeats.
    AutolinkedNativeModules::RegisterAutolinkedNativeModulePackages(PackageProviders());
    for (const auto& entry : kAppended) PackageProviders().push_back(MakeProvider(entry));
    AcceptCompanionConnections();
    InitializeComponent();
}

void App::SetReleaseMode(bool isRelease) {
    JavaScriptBundleFile() = isRelease ? "index.windows" : "index";
    // The three developer switches move together and are the opposite of release mode; OnLaunched
    // later reads UseDeveloperSupport to decide on the title.
    InstanceSettings().UseWebDebugger = !isRelease;
    InstanceSettings().UseFastRefresh = !isRelease;
    InstanceSettings().UseDeveloperSupport = !isRelease;
}

void App::InitializeComponent() {
    if (!componentLoaded_) componentLoaded_ = true;
}

void App::OnLaunched(const WinRT::LaunchActivatedEventArgs& e) {
    // A launch of a running application changes nothing.
    if (WinRT::Window::Current().Content()) return;
    ReactApplication::OnLaunched(e);
    // The base call above has to come first: it gives the window its root frame, and the Navigate
    // below uses the frame without a null check.
    auto frame = std::dynamic_pointer_cast<WinRT::Frame>(WinRT::Window::Current().Content());
    frame->Navigate(WinRT::PageType::Of<MainPage>(), e.Arguments());
    RecordLaunch(e);
    // Reached only by the launch that finds the window empty, so repeated launches don't add
    // further handlers.
    Suspending.Add(
        [this](WinRT::Application& sender, const WinRT::SuspendingEventArgs& args) { OnSuspending(sender, args); });
    // In developer mode the window title shows the package version, for example 1.49999.7.8; in
    // release mode it is left alone.
    if (InstanceSettings().UseDeveloperSupport) {
        const auto v = WinRT::Package::Current().Id().Version();
        namespace Text = ::Velmo::Platform::Text;
        WinRT::ApplicationView::GetForCurrentView().Title(
            Text::FormatSlots("{0}.{1}.{2}.{3}",
                              {Text::UInt(v.Major), Text::UInt(v.Minor), Text::UInt(v.Build), Text::UInt(v.Revision)}));
    }
}

void App::RecordLaunch(const WinRT::LaunchActivatedEventArgs& e) {
    // On the settings queue, after the page's first-run decision and before any settings call of the
    // JavaScript: the launch neither waits for the settings file nor fails with it.
    WinRT::ApplicationData::SettingsQueue().Post([args = std::make_shared<WinRT::LaunchActivatedEventArgs>(e)] {
        try {
            AppFramework::AppLifecycle::LifecycleLibrary::OnLaunched(*args);
        } catch (const std::exception& error) {
            ::Velmo::Platform::DiagnosticConsole::WriteLine(std::string("velmo: the launch could not be recorded: ") +
                                                            error.what());
        }
    });
}

void App::NavigateRootFrameToMainPage() {
    auto frame = std::dynamic_pointer_cast<WinRT::Frame>(WinRT::Window::Current().Content());
    // OnActivated swallows this exception, so an activation without a root frame leaves the window
    // as it is.
    if (!frame) throw std::logic_error("The window has no root frame.");
    frame->Navigate(WinRT::PageType::Of<MainPage>());
}

void App::OnActivated(const WinRT::IActivatedEventArgs& e) {
    // Failures here are ignored: the application stays as it was.
    try {
        // Runs before the navigation because on a cold start the base is what creates the root
        // frame.
        ReactApplication::OnActivated(e);
        if (auto* protocol = dynamic_cast<const WinRT::ProtocolActivatedEventArgs*>(&e)) {
            // A protocol activation of a running application keeps its current page; after any
            // other previous state the main page is loaded anew.
            if (protocol->PreviousExecutionState() != WinRT::ApplicationExecutionState::Running)
                NavigateRootFrameToMainPage();
        } else if (auto* commandLine = dynamic_cast<const WinRT::CommandLineActivatedEventArgs*>(&e)) {
            // The whole argument text must match, including case: "OOBE_COMPLETED" does nothing.
            if (::Velmo::Platform::Text::EqualsOrdinal(commandLine->Operation().Arguments, COMMAND_OOBE_COMPLETED))
                NavigateRootFrameToMainPage();
        }
    } catch (...) {}
}

void App::OnBackgroundActivated(const WinRT::BackgroundActivatedEventArgs& args) {
    try {
        ReactApplication::OnBackgroundActivated(args);
    } catch (const std::exception& e) {
        ::Velmo::Platform::DiagnosticConsole::WriteLine(fmt::format("Error OnBackgroundActivated {}", e.what()));
        // When the base fails, the auto-launch step is skipped and the error goes only to the
        // console.
        return;
    }
    PostSetupAutoLaunch::OnBackgroundActivated(
        args, [this](const std::shared_ptr<WinRT::IBackgroundTaskInstance>& task,
                     WinRT::BackgroundTaskCancellationReason reason) { OnTaskCanceled(task, reason); });
}

// A cancelled wake-up task subscribes the suspension handler once more.
void App::OnTaskCanceled(const std::shared_ptr<WinRT::IBackgroundTaskInstance>&,
                         WinRT::BackgroundTaskCancellationReason) {
    try {
        Suspending.Add(
            [this](WinRT::Application& sender, const WinRT::SuspendingEventArgs& args) { OnSuspending(sender, args); });
    } catch (...) {}
}

void App::OnSuspending(WinRT::Application&, const WinRT::SuspendingEventArgs& e) {
    // Taken before the hold starts, so that the system waits for Complete instead of suspending as
    // soon as this method returns.
    auto deferral = e.GetSuspendingOperation().GetDeferral();
    auto hold = AppFramework::AppLifecycle::LifecycleLibrary::OnSuspending(e);
    // The handler resumes on the UI thread after the hold, and completes the deferral there.
    auto ui = WinRT::Window::Current().DispatcherPtr();
    // The dispatcher and the deferral are captured by value, since the hold ends after this method
    // has returned. Posting to the dispatcher is what brings Complete back to the UI thread.
    hold->Completed([ui, deferral]() mutable { ui->Post([deferral]() mutable { deferral.Complete(); }); });
}

}  // namespace QX::Velmo
