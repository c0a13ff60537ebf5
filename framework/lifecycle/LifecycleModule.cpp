/*
 * Passes the application's suspend and resume events to the JavaScript and carries out its
 * requests to close or restart. The constructor subscribes to the running application and the
 * destructor unsubscribes, so a module listens no longer than it lives. Requests go through
 * application_, which a caller can supply. A restart first tries to reload the JavaScript
 * instance, found through the context that Initialize stored, and asks for a restart of the whole
 * process when that reload cannot be started.
 */
#include "framework/lifecycle/LifecycleModule.h"

#include <fmt/format.h>

#include <stdexcept>

#include "framework/lifecycle/ReactHostReload.h"
#include "platform/core/DiagnosticConsole.h"

namespace QX::AppFramework::AppLifecycle {

void LifecycleApplication::Exit() {
    auto app = WinRT::Application::Current();
    if (!app) throw std::logic_error("The application is not running.");
    app->Exit();
}

std::shared_ptr<WinRT::AsyncAction> LifecycleApplication::ReloadReactBundle(const React::ReactContext& context) {
    auto reload = ReactHostReload::Find(context);
    // An empty function means no host published a reload; the throw sends Restart to its fallback.
    if (!reload) throw std::logic_error("The current application is not a React application.");
    return reload();
}

std::future<WinRT::AppRestartFailureReason> LifecycleApplication::RequestRestartAsync(const std::string& arguments) {
    return WinRT::CoreApplication::RequestRestartAsync(arguments);
}

LifecycleModule::LifecycleModule() : LifecycleModule(std::make_shared<LifecycleApplication>()) {}

LifecycleModule::LifecycleModule(std::shared_ptr<ILifecycleApplication> application)
    : application_(std::move(application)) {
    Subscribe();
}

void LifecycleModule::Subscribe() {
    auto app = WinRT::Application::Current();
    if (!app) return;  // no application runs (a host without one): there is nothing to hear
    // Held weakly, so the module does not keep the application alive; once it is gone, the
    // destructor has nothing to remove.
    subscribedTo_ = app;
    // The platform's events hold the event slots, not the module: after a reload the old module's context
    // is dead, so a late event is dropped there.
    suspendingToken_ = app->Suspending.Add(
        [event = AppSuspendEvent](WinRT::Application&, const WinRT::SuspendingEventArgs&) { event(true); });
    resumingToken_ = app->Resuming.Add([event = AppResumeEvent](WinRT::Application&) { event(true); });
}

LifecycleModule::~LifecycleModule() {
    // A reload makes a new module that subscribes again; the old one stops listening.
    if (auto app = subscribedTo_.lock()) {
        app->Suspending.Remove(suspendingToken_);
        app->Resuming.Remove(resumingToken_);
    }
}

void LifecycleModule::HandleOnSuspending(WinRT::Application&, const WinRT::SuspendingEventArgs&) {
    AppSuspendEvent(true);
}

void LifecycleModule::HandleOnResuming(WinRT::Application&) { AppResumeEvent(true); }

void LifecycleModule::Initialize(const React::ReactContext& context) { context_ = context; }

void LifecycleModule::CloseByUser(React::ReactPromise<void> promise) {
    try {
        application_->Exit();
        promise.Resolve();
    } catch (...) {
        // An exit that throws "exit refused" reaches the JavaScript as "AppLifecycle.CloseByUser
        // error: exit refused".
        Common::ReactModuleTools::Reject("AppLifecycle.CloseByUser error", std::current_exception(), promise);
    }
}

void LifecycleModule::ReloadWindowsApp() {
    try {
        // The answer is not awaited: an accepted restart ends the process.
        (void)application_->RequestRestartAsync(RestartArguments);
    } catch (const std::exception& e) {
        ::Velmo::Platform::DiagnosticConsole::WriteLine(fmt::format("velmo: the restart request failed: {}", e.what()));
    }
}

void LifecycleModule::Restart(React::ReactPromise<void> promise) {
    try {
        auto reload = application_->ReloadReactBundle(context_);
        // Started, not awaited: a failure of the reload itself is only written to the diagnostic console.
        if (reload) {
            // The action keeps this handler, so capturing a shared pointer to the action would
            // make it own itself and could keep it alive for good.
            std::weak_ptr<WinRT::AsyncAction> weak = reload;
            reload->Completed([weak] {
                auto action = weak.lock();
                if (!action) return;
                try {
                    // Called only for its throw: a failed action rethrows its error here.
                    action->GetResults();
                } catch (const std::exception& e) {
                    ::Velmo::Platform::DiagnosticConsole::WriteLine(
                        fmt::format("velmo: reloading the JavaScript instance failed: {}", e.what()));
                }
            });
        }
        // Also reached when no action was returned. Resolving means that starting the reload did
        // not throw, not that the new instance has loaded.
        promise.Resolve();
    } catch (...) {
        // The process restart is requested first, and the promise is rejected even if that request
        // is accepted. Any exception inside the call has been handled by the time it returns, so
        // current_exception() below is still the reload's error.
        ReloadWindowsApp();
        Common::ReactModuleTools::Reject("AppLifecycle.RequestRestart error", std::current_exception(), promise);
    }
}

void LifecycleModule::Register(Common::ModuleBuilder<LifecycleModule>& m) {
    m.Promise("closeByUser", &LifecycleModule::CloseByUser, "AppLifecycle.CloseByUser error");
    m.Promise("restart", &LifecycleModule::Restart, "AppLifecycle.RequestRestart error");
    m.Initializer(&LifecycleModule::Initialize);
    m.Event("appSuspendEvent", &LifecycleModule::AppSuspendEvent);
    m.Event("appResumeEvent", &LifecycleModule::AppResumeEvent);
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<LifecycleModule>("QX.AppFramework.AppLifecycle.ReactPackageProvider");
}

}  // namespace QX::AppFramework::AppLifecycle
