#pragma once
// The application's single page: the React root view that shows the JavaScript UI, the first-run
// animation or the progress ring while the JavaScript starts, the title bar style, and the start of the
// package's full-trust companion once the page is loaded.
#include <memory>
#include <string>
#include <string_view>

#include "app/ReactApplication.h"
#include "platform/winrt/AsyncAction.h"
#include "platform/winrt/Window.h"

namespace QX::Velmo {

namespace WinRT = ::Velmo::Platform::WinRT;

struct ProgressRing : WinRT::UIElement {
    bool IsActive = false;
};

struct AnimatedVisualPlayer : WinRT::UIElement {};

class MainPage : public WinRT::Page {
public:
    static constexpr std::string_view ClassName = "QX.Velmo.MainPage";
    static constexpr const char* FullTrustContract = "Windows.ApplicationModel.FullTrustAppContract";

    // Runs on the UI thread of a running App: the root view loads the App's host instance.
    MainPage();

    std::string ShowLottie = "Collapsed";
    bool ShowProgressRing = false;

    ::Velmo::Platform::React::ReactRootView reactRootView;
    ProgressRing progress1;
    AnimatedVisualPlayer LottiePlayer;

    // Sets ShowLottie and ShowProgressRing from the first-run flag and applies the page's bindings. The flag
    // comes from the local settings; until this process has decided it, it is read on the settings queue and
    // the choice is applied on the UI thread once known, so a locked settings file does not hold the page.
    void CheckFirstRun();
    void ChangeTitleBarStyle();
    void OnLoaded(const WinRT::UIElement& sender, const WinRT::RoutedEventArgs& e);

    // The full-trust start begun by OnLoaded, if any (tests wait on it).
    std::shared_ptr<WinRT::AsyncAction> FullTrustLaunch() const { return fullTrustLaunch_; }

private:
    void InitializeComponent();
    void ApplyFirstRun(bool firstRun);
    void ApplyBindings();
    // Held by the page; a first-run choice that arrives later reaches the page only while it lives.
    struct Self {
        MainPage* page;
    };
    std::shared_ptr<Self> self_ = std::make_shared<Self>(Self{this});
    std::shared_ptr<WinRT::AsyncAction> fullTrustLaunch_;
};

}  // namespace QX::Velmo
