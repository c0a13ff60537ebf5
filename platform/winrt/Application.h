#pragma once
// The application object and its life as the platform drives it: start-up on the UI thread, activations,
// suspension with deferrals, resume, exit and restart requests.
//
// ApplicationHost is the platform's side: it makes the UI thread, the window and the view, constructs the
// application object there and delivers activations, suspensions and resumes to it. Application::Start runs
// one host until the application exits; tests drive a host step by step.
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Dispatcher.h"
#include "platform/winrt/ActivatedEventArgs.h"
#include "platform/winrt/ApplicationView.h"
#include "platform/winrt/AsyncAction.h"
#include "platform/winrt/TypedEvent.h"
#include "platform/winrt/Window.h"

namespace Velmo::Platform::WinRT {

class SuspendingOperation;

// Completing the last open deferral (and the return of every handler) ends the suspension.
class SuspendingDeferral {
public:
    void Complete();

private:
    friend class SuspendingOperation;
    explicit SuspendingDeferral(std::shared_ptr<SuspendingOperation> op) : op_(std::move(op)) {}
    std::shared_ptr<SuspendingOperation> op_;
    std::shared_ptr<std::once_flag> once_ = std::make_shared<std::once_flag>();
};

class SuspendingOperation : public std::enable_shared_from_this<SuspendingOperation> {
public:
    SuspendingDeferral GetDeferral();

private:
    friend class ApplicationHost;
    friend class SuspendingDeferral;
    void Release();
    std::mutex mutex_;
    int open_ = 1;  // the raise itself holds one until every handler returned
    std::promise<void> done_;
};

class SuspendingEventArgs {
public:
    explicit SuspendingEventArgs(std::shared_ptr<SuspendingOperation> op) : op_(std::move(op)) {}
    SuspendingOperation& GetSuspendingOperation() const { return *op_; }

private:
    std::shared_ptr<SuspendingOperation> op_;
};

struct ApplicationInitializationCallbackParams {};

class Application;
class ApplicationHost;

enum class ExitReason { Exited, Restart };

// The application's theme: Light unless VELMO_APP_THEME is "dark" (any case) when it is first read.
enum class ApplicationTheme { Light = 0, Dark = 1 };

class Application : public std::enable_shared_from_this<Application> {
public:
    Application() = default;
    virtual ~Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The running application object, or null when none runs.
    static std::shared_ptr<Application> Current();

    using Factory = std::function<std::shared_ptr<Application>(const ApplicationInitializationCallbackParams&)>;
    struct StartOptions {
        std::shared_ptr<IActivatedEventArgs> Activation;  // null: a plain launch
        std::function<void()> Started;                    // after the activation was handled, off the UI thread
        std::function<void(ExitReason)> Ending;           // once the exit was requested, before the teardown
    };
    // Constructs the application on its UI thread, delivers the activation and returns when it exits.
    // A failure while constructing or activating propagates.
    static ExitReason Start(const Factory& callback, StartOptions options = {});

    // Ends the application (Start returns Exited), unless an exit is already under way.
    void Exit();

    TypedEvent<Application&, const SuspendingEventArgs&> Suspending;
    TypedEvent<Application&> Resuming;

    virtual void OnLaunched(const LaunchActivatedEventArgs&) {}
    virtual void OnActivated(const IActivatedEventArgs&) {}
    virtual void OnBackgroundActivated(const BackgroundActivatedEventArgs&) {}

    // The requested theme, process-wide; setting another one raises RequestedThemeChanged on the setting thread.
    static ApplicationTheme RequestedTheme();
    static void RequestedTheme(ApplicationTheme theme);
    static TypedEvent<ApplicationTheme>& RequestedThemeChanged();
    // Forgets a theme set so far: the next read decides from VELMO_APP_THEME again.
    static void ResetRequestedThemeForTesting();

private:
    friend class ApplicationHost;
    ApplicationHost* host_ = nullptr;
};

enum class AppRestartFailureReason { RestartPending = 0, NotInForeground = 1, InvalidUser = 2, Other = 3 };

class CoreApplication {
public:
    static CoreApplicationView& GetCurrentView();
    // Asks the platform to end the application and start it again with the given launch arguments.
    // A refused request completes with the failure reason. An accepted one ends the application (Start
    // returns Restart) and, as on the platform, never completes: the caller does not go on, and the call it
    // works for (its CallContext) is abandoned, so nothing waits for that call's answer.
    static std::future<AppRestartFailureReason> RequestRestartAsync(const std::string& launchArguments);

    // Test control: later restart requests are refused with this reason, or accepted (nullopt, the default).
    static void SetRestartAnswer(std::optional<AppRestartFailureReason> refusal);
    // The arguments of the last restart request, if any (for tests).
    static std::optional<std::string> LastRestartArgumentsForTesting();
};

class ApplicationHost {
public:
    explicit ApplicationHost(const Application::Factory& factory);
    ~ApplicationHost();  // ends the application if it still runs; the UI thread is joined
    ApplicationHost(const ApplicationHost&) = delete;
    ApplicationHost& operator=(const ApplicationHost&) = delete;

    const std::shared_ptr<Application>& App() const { return app_; }
    Velmo::Platform::Dispatcher& UI() const { return *ui_; }
    Window& MainWindow() { return *window_; }

    // Delivers an activation on the UI thread and waits until its handler returned. The first activation
    // of a host goes to OnLaunched (a launch) or OnActivated; later launches reach OnLaunched again.
    void Activate(const std::shared_ptr<IActivatedEventArgs>& args);
    void ActivateBackground(const BackgroundActivatedEventArgs& args);
    // Raises Suspending on the UI thread; the future is ready once every deferral is complete.
    std::shared_future<void> Suspend();
    // Raises Resuming on the UI thread and waits for the handlers.
    void Resume();

    void RequestExit(ExitReason reason);
    std::optional<ExitReason> ExitRequested() const;
    ExitReason WaitForExit();

private:
    std::shared_ptr<Velmo::Platform::Dispatcher> ui_;
    std::unique_ptr<Window> window_;
    ApplicationView view_;
    CoreApplicationView coreView_;
    std::shared_ptr<Application> app_;
    mutable std::mutex mutex_;
    std::condition_variable exited_;
    std::optional<ExitReason> exit_;

    friend class Application;
    friend class ApplicationView;
    friend class CoreApplication;
};

}  // namespace Velmo::Platform::WinRT
