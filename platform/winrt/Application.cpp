/*
 * Runs a single application per process: ApplicationHost creates a UI dispatcher and a window, has
 * the factory build the application object on that thread, and delivers activations, suspension
 * and resume there. Static calls such as Current, GetForCurrentView and RequestRestartAsync find
 * the running host through g_host. Requesting an exit merely records a reason and wakes
 * WaitForExit; the teardown itself is the work of the host's destructor. The restart state has its
 * own mutex, which is taken second where both global mutexes are held.
 */
#include "platform/winrt/Application.h"

#include <fmt/format.h>

#include <vector>

#include <atomic>
#include <condition_variable>
#include <stdexcept>

#include "platform/core/CallContext.h"
#include "platform/core/DiagnosticConsole.h"

namespace Velmo::Platform::WinRT {

namespace {
// Guards g_host and also the changes to the host's app_, which Current reads from other threads.
std::mutex g_hostMutex;
ApplicationHost* g_host = nullptr;
std::optional<AppRestartFailureReason> g_restartRefusal;  // guarded by g_restartMutex; empty: accepted
// Answers of accepted restarts: kept, never set, so their callers wait until the process ends.
std::vector<std::promise<AppRestartFailureReason>>* g_acceptedRestarts =
    new std::vector<std::promise<AppRestartFailureReason>>();
std::mutex g_restartMutex;
std::optional<std::string> g_lastRestartArguments;

// The lock is released on return, so the reference holds only as long as the host lives.
ApplicationHost& RunningHost() {
    std::lock_guard lock(g_hostMutex);
    if (!g_host) throw std::logic_error("The application is not running.");
    return *g_host;
}
}  // namespace

// --- Suspension ---------------------------------------------------------------------------------------

SuspendingDeferral SuspendingOperation::GetDeferral() {
    std::lock_guard lock(mutex_);
    ++open_;
    return SuspendingDeferral(shared_from_this());
}

// Each holder gives back one count. With one deferral, open_ goes from 1 to 2, back to 1 when the
// handlers have returned, and to 0 on Complete, which readies the future. That happens outside the
// lock.
void SuspendingOperation::Release() {
    bool last;
    {
        std::lock_guard lock(mutex_);
        last = --open_ == 0;
    }
    if (last) done_.set_value();
}

void SuspendingDeferral::Complete() {
    if (!op_) return;
    // Copies of a deferral share once_, so completing several copies still gives back only one
    // count.
    std::call_once(*once_, [this] { op_->Release(); });
}

// --- Application ---------------------------------------------------------------------------------------

std::shared_ptr<Application> Application::Current() {
    std::lock_guard lock(g_hostMutex);
    return g_host ? g_host->app_ : nullptr;
}

ExitReason Application::Start(const Factory& callback, StartOptions options) {
    ApplicationHost host(callback);
    host.Activate(options.Activation ? options.Activation : std::make_shared<LaunchActivatedEventArgs>());
    if (options.Started) options.Started();
    auto reason = host.WaitForExit();
    // The host is still alive here; its destructor runs when this function returns.
    if (options.Ending) options.Ending(reason);
    return reason;
}

void Application::Exit() {
    // host_ is null before the factory has returned and after the teardown; Exit then does
    // nothing.
    if (host_) host_->RequestExit(ExitReason::Exited);
}

// --- Views ---------------------------------------------------------------------------------------------

ApplicationView& ApplicationView::GetForCurrentView() { return RunningHost().view_; }

std::string ApplicationView::Title() const {
    std::lock_guard lock(mutex_);
    return title_;
}

void ApplicationView::Title(std::string title) {
    std::lock_guard lock(mutex_);
    title_ = std::move(title);
}

ApplicationViewTitleBar ApplicationView::TitleBar() const {
    std::lock_guard lock(mutex_);
    return titleBar_;
}

void ApplicationView::TitleBar(const ApplicationViewTitleBar& bar) {
    std::lock_guard lock(mutex_);
    titleBar_ = bar;
}

bool CoreApplicationViewTitleBar::ExtendViewIntoTitleBar() const {
    std::lock_guard lock(mutex_);
    return extend_;
}

void CoreApplicationViewTitleBar::ExtendViewIntoTitleBar(bool value) {
    std::lock_guard lock(mutex_);
    extend_ = value;
}

CoreApplicationView& CoreApplication::GetCurrentView() { return RunningHost().coreView_; }

std::future<AppRestartFailureReason> CoreApplication::RequestRestartAsync(const std::string& launchArguments) {
    std::promise<AppRestartFailureReason> answer;
    auto future = answer.get_future();
    std::optional<AppRestartFailureReason> refusal;
    {
        std::lock_guard lock(g_restartMutex);
        // Recorded before the decision, so the arguments of a refused request can be read back
        // too.
        g_lastRestartArguments = launchArguments;
        refusal = g_restartRefusal;
    }
    {
        // Held until the exit is requested: the host's destructor needs this mutex to unregister,
        // so g_host cannot disappear in between.
        std::lock_guard lock(g_hostMutex);
        if (!g_host) refusal = AppRestartFailureReason::Other;
        if (!refusal) {
            // The call that asked ends with the application: nobody waits for its answer.
            if (auto call = CallContext::Current()) call->Abandon();
            g_host->RequestExit(ExitReason::Restart);
            std::lock_guard restartLock(g_restartMutex);
            // Destroying the promise would wake the caller with a broken-promise error. It moves
            // into a vector that is never freed, so the future stays unready.
            g_acceptedRestarts->push_back(std::move(answer));
            return future;
        }
    }
    answer.set_value(*refusal);
    return future;
}

void CoreApplication::SetRestartAnswer(std::optional<AppRestartFailureReason> refusal) {
    std::lock_guard lock(g_restartMutex);
    g_restartRefusal = refusal;
}

std::optional<std::string> CoreApplication::LastRestartArgumentsForTesting() {
    std::lock_guard lock(g_restartMutex);
    return g_lastRestartArguments;
}

// --- Host ----------------------------------------------------------------------------------------------

ApplicationHost::ApplicationHost(const Application::Factory& factory)
    : ui_(std::make_shared<Velmo::Platform::Dispatcher>("UI")), window_(std::make_unique<Window>(ui_)) {
    {
        std::lock_guard lock(g_hostMutex);
        if (g_host) throw std::logic_error("An application is already running in this process.");
        // Registered before the factory runs, so that the application's constructor can already
        // reach the current view.
        g_host = this;
    }
    Window::SetCurrent(window_.get());
    {
        std::lock_guard lock(g_restartMutex);
        g_lastRestartArguments.reset();
    }
    try {
        std::shared_ptr<Application> app;
        ui_->RunSync([&] { app = factory(ApplicationInitializationCallbackParams{}); });
        if (!app) throw std::runtime_error("The application callback made no application object.");
        // Set only after the factory has returned, so an Exit called while the object is being
        // constructed has no effect.
        app->host_ = this;
        std::lock_guard lock(g_hostMutex);
        app_ = std::move(app);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the registration is undone here;
        // otherwise every later host would be refused as a second one.
        Window::SetCurrent(nullptr);
        std::lock_guard lock(g_hostMutex);
        g_host = nullptr;
        throw;
    }
}

ApplicationHost::~ApplicationHost() {
    // Wakes a waiting WaitForExit; a reason recorded earlier stays.
    RequestExit(ExitReason::Exited);
    std::shared_ptr<Application> app;
    {
        std::lock_guard lock(g_hostMutex);
        // From here on Current returns null, although the object itself still exists.
        app = std::move(app_);
    }
    // The application object goes on its own thread, as it was made.
    try {
        ui_->RunSync([&] {
            // Others may still own the object; with host_ cleared, their Exit calls no longer
            // reach this host.
            if (app) app->host_ = nullptr;
            app.reset();
        });
    } catch (const std::exception& e) {
        DiagnosticConsole::WriteLine(fmt::format("velmo: failure while ending the application: {}", e.what()));
    }
    Window::SetCurrent(nullptr);
    {
        std::lock_guard lock(g_hostMutex);
        g_host = nullptr;
    }
    ui_->RunSync([this] { window_->Content(nullptr); });
}

void ApplicationHost::Activate(const std::shared_ptr<IActivatedEventArgs>& args) {
    if (!args) throw std::invalid_argument("An activation needs its arguments.");
    auto app = app_;
    ui_->RunSync([&] {
        // Only launch arguments go to OnLaunched; every other kind goes to OnActivated.
        if (auto* launch = dynamic_cast<const LaunchActivatedEventArgs*>(args.get())) {
            app->OnLaunched(*launch);
        } else {
            app->OnActivated(*args);
        }
    });
}

void ApplicationHost::ActivateBackground(const BackgroundActivatedEventArgs& args) {
    auto app = app_;
    ui_->RunSync([&] { app->OnBackgroundActivated(args); });
}

std::shared_future<void> ApplicationHost::Suspend() {
    auto op = std::make_shared<SuspendingOperation>();
    auto done = op->done_.get_future().share();
    auto app = app_;
    // Posted rather than run synchronously, so Suspend returns at once; the captures keep the
    // application and the operation alive until then.
    ui_->Post([app, op] {
        try {
            app->Suspending.Raise(*app, SuspendingEventArgs(op));
        } catch (const std::exception& e) {
            DiagnosticConsole::WriteLine(fmt::format("velmo: a suspension handler failed: {}", e.what()));
        }
        // Gives back the count held by the raise itself, even after a handler failed; without it
        // the future would never become ready.
        op->Release();
    });
    return done;
}

void ApplicationHost::Resume() {
    auto app = app_;
    ui_->RunSync([&] { app->Resuming.Raise(*app); });
}

void ApplicationHost::RequestExit(ExitReason reason) {
    std::lock_guard lock(mutex_);
    // The first reason wins: after a Restart, the Exited requested by the destructor changes
    // nothing.
    if (exit_) return;
    exit_ = reason;
    exited_.notify_all();
}

std::optional<ExitReason> ApplicationHost::ExitRequested() const {
    std::lock_guard lock(mutex_);
    return exit_;
}

ExitReason ApplicationHost::WaitForExit() {
    std::unique_lock lock(mutex_);
    // The predicate is checked before sleeping, so an exit requested before this call is not
    // missed.
    exited_.wait(lock, [this] { return exit_.has_value(); });
    return *exit_;
}

}  // namespace Velmo::Platform::WinRT
