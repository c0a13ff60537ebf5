#pragma once
// "ToastModule": shows a toast at once, or schedules one, from toast XML that the JavaScript composes.
#include <memory>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "platform/winrt/ToastNotification.h"

namespace QX::AppFramework::Toast {

namespace React = ::Velmo::Platform::React;
namespace WinRT = ::Velmo::Platform::WinRT;

// The platform's notification manager, behind a seam.
class IToastNotificationManager {
public:
    virtual ~IToastNotificationManager() = default;
    // Through the application's own notifier.
    virtual void Show(const WinRT::ToastNotification& toast) = 0;
    // Through the notifier of the application whose identifier is appName.
    virtual void Show(const WinRT::ToastNotification& toast, const std::string& appName) = 0;
    virtual void AddToSchedule(const WinRT::ScheduledToastNotification& toast) = 0;
    virtual void AddToSchedule(const WinRT::ScheduledToastNotification& toast, const std::string& appName) = 0;
};

// Makes a notifier for each call and hands the notification to it; keeps nothing.
class ToastNotificationManagerWrapper final : public IToastNotificationManager {
public:
    void Show(const WinRT::ToastNotification& toast) override;
    void Show(const WinRT::ToastNotification& toast, const std::string& appName) override;
    void AddToSchedule(const WinRT::ScheduledToastNotification& toast) override;
    void AddToSchedule(const WinRT::ScheduledToastNotification& toast, const std::string& appName) override;
};

class ToastModule {
public:
    static constexpr std::string_view ModuleName = "ToastModule";
    ToastModule() = default;
    explicit ToastModule(std::shared_ptr<IToastNotificationManager> toastNotificationManagerProxy);

    static void Register(Common::ModuleBuilder<ToastModule>& m);
    // Puts the platform wrapper in place, unless a manager was given to the constructor.
    void Initializer(const React::ReactContext& context);

    void ShowToast(std::string toastXml, React::JSValue toastConfig, std::string appName,
                   React::ReactPromise<void> promise);
    void AddToastToSchedule(std::string toastXml, React::JSValue toastConfig, std::string dueTime, std::string appName,
                            React::ReactPromise<void> promise);

private:
    IToastNotificationManager& Manager() const;
    std::shared_ptr<IToastNotificationManager> _toastNotificationManager;
};

// The package provider of "ToastModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Toast
