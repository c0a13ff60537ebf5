#pragma once
// The lifecycle component's native half: at launch it records in the local settings how the application
// was started, where the JavaScript can read it; at suspension it supplies the 2000 ms hold.
#include <chrono>
#include <memory>

#include "platform/winrt/ActivatedEventArgs.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/AsyncAction.h"

namespace QX::AppFramework::AppLifecycle {

class LifecycleLibrary {
public:
    static constexpr const char* prevExecKey = "app-lifecycle/prev-exec-state";
    static constexpr const char* entryKey = "app-lifecycle/entry-point";
    static constexpr const char* prefix = "Windows";
    static constexpr const char* firstLaunchKey = "app-lifecycle/first-launch";
    static constexpr const char* firstLaunchValue = "true";
    static constexpr std::chrono::milliseconds SuspensionHold{2000};

    // Writes "Windows" + the previous execution state and "Windows" + the activation kind, and sets the
    // first-launch key on the first run after installation or removes it on every other launch.
    static void OnLaunched(const ::Velmo::Platform::WinRT::IActivatedEventArgs& args);
    // Completes 2000 ms after the call, on the process clock; the arguments are not used.
    static std::shared_ptr<::Velmo::Platform::WinRT::AsyncAction> OnSuspending(
        const ::Velmo::Platform::WinRT::SuspendingEventArgs& args);
};

}  // namespace QX::AppFramework::AppLifecycle
