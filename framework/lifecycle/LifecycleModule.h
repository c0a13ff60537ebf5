#pragma once
// "LifecycleModule": tells the JavaScript when the application suspends ("appSuspendEvent") or resumes
// ("appResumeEvent"), and lets it close ("closeByUser") or restart ("restart") the application.
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "platform/react/ReactContext.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/AsyncAction.h"

namespace QX::AppFramework::AppLifecycle {

namespace React = ::Velmo::Platform::React;
namespace WinRT = ::Velmo::Platform::WinRT;

// What the module needs of the running application. The default reaches the platform: the current
// application's Exit, the React host's reload (found through the module's context) and the platform's
// restart request.
class ILifecycleApplication {
public:
    virtual ~ILifecycleApplication() = default;
    virtual void Exit() = 0;
    // Starts the reload of the JavaScript instance; the action completes when the new instance is loaded.
    virtual std::shared_ptr<WinRT::AsyncAction> ReloadReactBundle(const React::ReactContext& context) = 0;
    virtual std::future<WinRT::AppRestartFailureReason> RequestRestartAsync(const std::string& arguments) = 0;
};

class LifecycleApplication final : public ILifecycleApplication {
public:
    void Exit() override;
    std::shared_ptr<WinRT::AsyncAction> ReloadReactBundle(const React::ReactContext& context) override;
    std::future<WinRT::AppRestartFailureReason> RequestRestartAsync(const std::string& arguments) override;
};

class LifecycleModule {
public:
    static constexpr std::string_view ModuleName = "LifecycleModule";
    static constexpr const char* RestartArguments = "Application Restart Programmatically";

    LifecycleModule();
    explicit LifecycleModule(std::shared_ptr<ILifecycleApplication> application);
    ~LifecycleModule();
    LifecycleModule(const LifecycleModule&) = delete;
    LifecycleModule& operator=(const LifecycleModule&) = delete;

    static void Register(Common::ModuleBuilder<LifecycleModule>& m);

    // "appSuspendEvent" and "appResumeEvent", raised with true.
    Common::EventSlot<bool> AppSuspendEvent;
    Common::EventSlot<bool> AppResumeEvent;

    void CloseByUser(React::ReactPromise<void> promise);
    void Restart(React::ReactPromise<void> promise);

    void HandleOnSuspending(WinRT::Application& sender, const WinRT::SuspendingEventArgs& e);
    void HandleOnResuming(WinRT::Application& sender);

private:
    void Subscribe();
    void ReloadWindowsApp();
    void Initialize(const React::ReactContext& context);

    std::shared_ptr<ILifecycleApplication> application_;
    React::ReactContext context_;
    std::weak_ptr<WinRT::Application> subscribedTo_;
    WinRT::EventToken suspendingToken_ = 0;
    WinRT::EventToken resumingToken_ = 0;
};

// The package provider of "LifecycleModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::AppLifecycle
