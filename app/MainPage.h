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

    void CheckFirstRun();
    void ChangeTitleBarStyle();
    void OnLoaded(const WinRT::UIElement& sender, const WinRT::RoutedEventArgs& e);

    // The full-trust start begun by OnLoaded, if any (tests wait on it).
    std::shared_ptr<WinRT::AsyncAction> FullTrustLaunch() const { return fullTrustLaunch_; }

private:
    void InitializeComponent();
    void ApplyBindings();
    std::shared_ptr<WinRT::AsyncAction> fullTrustLaunch_;
};

}  // namespace QX::Velmo
