#pragma once
// The application object: decides release or developer mode, fills the package-provider list, and handles
// launch, activation and suspension.
#include <cstdint>
#include <span>

#include "app/AutolinkedNativeModules.h"
#include "app/ReactApplication.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/BackgroundTaskInstance.h"

namespace QX::Velmo {

namespace WinRT = ::Velmo::Platform::WinRT;

class App : public ::Velmo::Platform::React::ReactApplication {
public:
    static constexpr const char* COMMAND_OOBE_COMPLETED = "oobe_completed";
    static constexpr std::int32_t CUTOFF_BUILD_BEFORE_ENFORCING_OOBE_QUIET_PERIOD = 22000;
    // The developer-machine marker: any non-empty value, with a package Minor version below 50000.
    static constexpr const char* DeveloperMachineVariable = "qxafdevbox";
    static constexpr std::uint16_t ReleaseMinorVersion = 50000;

    App();

    void SetReleaseMode(bool isRelease);
    void InitializeComponent();
    bool IsComponentLoaded() const { return componentLoaded_; }

    void OnLaunched(const WinRT::LaunchActivatedEventArgs& e) override;
    void OnActivated(const WinRT::IActivatedEventArgs& e) override;
    void OnSuspending(WinRT::Application& sender, const WinRT::SuspendingEventArgs& e);
    // Background activation: the in-process app service through which the system services wake the app.
    void OnBackgroundActivated(const WinRT::BackgroundActivatedEventArgs& args) override;

    // The providers the constructor appends after the autolinked list, in order (the application's own last).
    static std::span<const PackageProviderEntry> AppendedEntries();

private:
    void NavigateRootFrameToMainPage();
    // The launch record of the lifecycle library, written on the settings queue.
    static void RecordLaunch(const WinRT::LaunchActivatedEventArgs& e);
    void OnTaskCanceled(const std::shared_ptr<WinRT::IBackgroundTaskInstance>& task,
                        WinRT::BackgroundTaskCancellationReason reason);
    bool componentLoaded_ = false;
};

// "QX.Velmo.ReactPackageProvider": the application's own provider; it registers nothing.
std::shared_ptr<IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::Velmo
