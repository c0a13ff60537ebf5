#include "app/RunAppServiceActivation.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/App.h"
#include "app/Program.h"
#include "platform/core/DiagnosticConsole.h"
#include "platform/winrt/AppServiceActivation.h"
#include "platform/winrt/Application.h"

namespace QX::Velmo {

int RunAppServiceActivation(const CommandLine& commandLine) {
    namespace WinRT = ::Velmo::Platform::WinRT;
    try {
        // The application object starts without a launch, as for any background activation.
        WinRT::ApplicationHost host(
            [](const WinRT::ApplicationInitializationCallbackParams&) { return std::make_shared<App>(); });
        std::string reply = WinRT::DeliverAppServiceRequest(
            commandLine.appServiceName, commandLine.appServiceCaller, commandLine.appServiceMessage,
            [&](const std::shared_ptr<WinRT::IBackgroundTaskInstance>& task) {
                host.ActivateBackground(WinRT::BackgroundActivatedEventArgs(task));
            });
        std::fprintf(stdout, "%s\n", reply.c_str());
        std::fflush(stdout);
        // The handlers may have started work nobody awaits (the launch request): the process ends after it.
        Program::AwaitPendingWork();
        return Program::ExitOk;
    } catch (const std::exception& e) {
        ::Velmo::Platform::DiagnosticConsole::WriteLine(fmt::format("velmo: start-up failed: {}", e.what()));
        return Program::ExitStartupFailure;
    }
}

}  // namespace QX::Velmo
