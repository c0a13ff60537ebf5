/*
 * Turns a launch's activation arguments into string settings inside one transaction, and answers a
 * suspension with a timed action.
 */
#include "framework/lifecycle/LifecycleLibrary.h"

#include <string>

#include "platform/core/Clock.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/SystemInformation.h"

namespace QX::AppFramework::AppLifecycle {

namespace WinRT = ::Velmo::Platform::WinRT;

void LifecycleLibrary::OnLaunched(const WinRT::IActivatedEventArgs& args) {
    auto values = WinRT::ApplicationData::Current()->LocalSettings().Values();
    // One transaction: the record costs one sync, and is written whole or not at all.
    values.InTransaction([&] {
        values.Insert(prevExecKey,
                      WinRT::PropertyValue::CreateString(prefix + WinRT::ToString(args.PreviousExecutionState())));
        // A protocol activation after the user closed the application gives "WindowsProtocol" here
        // and "WindowsClosedByUser" above.
        values.Insert(entryKey, WinRT::PropertyValue::CreateString(prefix + WinRT::ToString(args.Kind())));
        if (WinRT::SystemInformation::IsFirstRun()) {
            values.Insert(firstLaunchKey, WinRT::PropertyValue::CreateString(firstLaunchValue));
        } else {
            // Settings outlast the process, so without this removal the "true" of the first run
            // would still be read after the second launch.
            values.Remove(firstLaunchKey);
        }
    });
}

std::shared_ptr<WinRT::AsyncAction> LifecycleLibrary::OnSuspending(const WinRT::SuspendingEventArgs&) {
    return WinRT::AsyncAction::Delay(SuspensionHold, ::Velmo::Platform::Clock::Current());
}

}  // namespace QX::AppFramework::AppLifecycle
