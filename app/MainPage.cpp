/*
 * Sets up the page and fills in its start-up state. The constructor chooses between animation and
 * progress ring, at once or through a round trip from the settings queue to the UI thread, then
 * connects the root view to the App's host. Loading the page later starts the full-trust process,
 * whose failures are written to the console and do not stop the page.
 */
#include "app/MainPage.h"

#include <fmt/format.h>

#include <stdexcept>

#include "app/App.h"
#include "platform/core/DiagnosticConsole.h"
#include "platform/winrt/ApiInformation.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/ApplicationView.h"
#include "platform/winrt/FullTrustProcessLauncher.h"
#include "platform/winrt/SystemInformation.h"

namespace QX::Velmo {

MainPage::MainPage() {
    InitializeComponent();
    CheckFirstRun();
    ChangeTitleBarStyle();
    auto app = std::dynamic_pointer_cast<App>(WinRT::Application::Current());
    if (!app) throw std::logic_error("The main page needs the running application object.");
    reactRootView.ReactNativeHost(app->HostPtr());
    Loaded.Add([this](const WinRT::UIElement& sender, const WinRT::RoutedEventArgs& e) { OnLoaded(sender, e); });
}

void MainPage::InitializeComponent() {
    // The markup: the root view, with the progress ring and the animation player above it.
    reactRootView.ElementVisibility = WinRT::Visibility::Visible;
}

void MainPage::CheckFirstRun() {
    if (auto decided = WinRT::SystemInformation::FirstRunIfDecided()) return ApplyFirstRun(*decided);
    // Fetched here, on the page's own thread, for the queued job to post back to. The job holds
    // self weakly, so a waiting read does not prolong the page's life.
    auto ui = WinRT::Window::Current().DispatcherPtr();
    std::weak_ptr<Self> self = self_;
    WinRT::ApplicationData::SettingsQueue().Post([ui, self] {
        // Settings that cannot be used show the ring; the launch record queued next reports why.
        bool firstRun = false;
        try {
            firstRun = WinRT::SystemInformation::IsFirstRun();
        } catch (const std::exception&) {}
        // The lock is taken on the UI thread, not on the queue, because it keeps only Self alive
        // and not the page it points to.
        ui->Post([self, firstRun] {
            if (auto s = self.lock()) s->page->ApplyFirstRun(firstRun);
        });
    });
}

void MainPage::ApplyFirstRun(bool firstRun) {
    if (firstRun) {
        ShowProgressRing = false;
        ShowLottie = "Visible";
    } else {
        ShowProgressRing = true;
        ShowLottie = "Collapsed";
    }
    // The bindings do not follow the two fields, so changes show only after this call.
    ApplyBindings();
}

void MainPage::ApplyBindings() {
    // One-time bindings, evaluated once as the page loads.
    progress1.IsActive = ShowProgressRing;
    LottiePlayer.ElementVisibility = WinRT::VisibilityFromString(ShowLottie);
}

void MainPage::ChangeTitleBarStyle() {
    WinRT::CoreApplication::GetCurrentView().TitleBar().ExtendViewIntoTitleBar(true);
    auto& view = WinRT::ApplicationView::GetForCurrentView();
    auto bar = view.TitleBar();
    bar.ButtonBackgroundColor = WinRT::Colors::Transparent;
    bar.ButtonForegroundColor = WinRT::Colors::Black;
    bar.ButtonInactiveBackgroundColor = WinRT::Colors::Transparent;
    // Hands the edited colours back to the view; until then they are set only on the local
    // variable.
    view.TitleBar(bar);
}

void MainPage::OnLoaded(const WinRT::UIElement&, const WinRT::RoutedEventArgs&) {
    try {
        if (!WinRT::ApiInformation::IsApiContractPresent(FullTrustContract, 1, 0)) return;
        auto launch = WinRT::FullTrustProcessLauncher::LaunchFullTrustProcessForCurrentAppAsync();
        fullTrustLaunch_ = launch;
        // The callback is stored with the action, so a strong pointer here would make the action
        // own itself. fullTrustLaunch_ keeps it alive while the page holds it.
        std::weak_ptr<WinRT::AsyncAction> weak = launch;
        launch->Completed([weak] {
            auto action = weak.lock();
            if (!action) return;
            // The callback may run after OnLoaded has returned, beyond the reach of the outer try,
            // so it catches the failure rethrown by GetResults itself.
            try {
                action->GetResults();
            } catch (const std::exception& e) {
                ::Velmo::Platform::DiagnosticConsole::WriteLine(fmt::format("velmo: {}", e.what()));
            }
        });
    } catch (const std::exception& e) {
        ::Velmo::Platform::DiagnosticConsole::WriteLine(fmt::format("velmo: {}", e.what()));
    }
}

}  // namespace QX::Velmo
