#include "app/Program.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/RunAppServiceActivation.h"
#include "app/StdioBridge.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/core/DiagnosticConsole.h"
#include "platform/core/PendingWork.h"
#include "platform/react/MessageBridge.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/ApplicationView.h"

namespace QX::Velmo {

namespace React = ::Velmo::Platform::React;
using ::Velmo::Platform::Json;

namespace {

std::shared_ptr<WinRT::IActivatedEventArgs> ActivationOf(const CommandLine& cl) {
    switch (cl.kind) {
        case CommandLine::Kind::Protocol:
            return std::make_shared<WinRT::ProtocolActivatedEventArgs>(cl.protocolUri);
        case CommandLine::Kind::CommandLine: {
            std::error_code ec;
            auto cwd = std::filesystem::current_path(ec);
            return std::make_shared<WinRT::CommandLineActivatedEventArgs>(
                WinRT::CommandLineActivationOperation{cl.commandLineArguments, ec ? std::string() : cwd.string()});
        }
        default:
            return std::make_shared<WinRT::LaunchActivatedEventArgs>();
    }
}

std::string OverlongLineAnswer() {
    Json answer = Json::object();
    answer["id"] = nullptr;
    answer["error"] =
        "The request line is longer than " + std::to_string(LineReader::MaxLineLength >> 20) + " MiB; it was skipped.";
    return answer.dump();
}

}  // namespace

Json Program::HostInfo(const App& app) {
    auto& self = const_cast<App&>(app);
    const auto& settings = self.InstanceSettings();
    Json providers = Json::array();
    for (const auto& p : self.PackageProviders()) providers.push_back(p->ClassName());
    Json info = Json::object();
    info["bundle"] = settings.JavaScriptBundleFile;
    info["useWebDebugger"] = settings.UseWebDebugger;
    info["useFastRefresh"] = settings.UseFastRefresh;
    info["useDeveloperSupport"] = settings.UseDeveloperSupport;
    info["providers"] = std::move(providers);
    info["title"] = WinRT::ApplicationView::GetForCurrentView().Title();
    auto* instance = self.Host().Instance();
    info["valueSerializers"] = instance ? instance->ValueSerializers() : Json::array();
    return info;
}

void Program::AwaitPendingWork() {
    auto still = ::Velmo::Platform::PendingWork::WaitIdle(ExitGrace);
    if (still.empty()) return;
    std::string names;
    for (const auto& what : still) names += (names.empty() ? "" : ", ") + what;
    ::Velmo::Platform::DiagnosticConsole::WriteLine(
        fmt::format("velmo: exiting with work still running after {} s: {}", ExitGrace.count(), names));
}

int Program::Main(const CommandLine& commandLine, int inputFd, std::FILE* output) {
    // A reader of standard output that goes away makes writes fail with EPIPE instead of killing us.
    std::signal(SIGPIPE, SIG_IGN);
    if (commandLine.kind == CommandLine::Kind::AppService) return RunAppServiceActivation(commandLine);

    LineReader reader(inputFd);
    // Nobody reads the answers any more: the bridge ends as it does when its input closes.
    StdioWriter writer(output, [&reader] { reader.EndInput(); });
    React::MessageBridge bridge([&writer](const std::string& line) { writer.Write(line); });
    std::shared_ptr<App> app;
    bridge.AddHandler("host", [&app](const Json& request) -> Json {
        if (request.value("host", Json()) != "info")
            throw std::invalid_argument("Unknown host request: expected \"info\".");
        return HostInfo(*app);
    });
    // {"simulate":{...}} requests change the simulated hardware while the application runs.
    bridge.AddSimulation("audio", &::Velmo::Platform::Audio::SimulatedAudio::Simulate);

    std::thread serving;
    auto stopServing = [&] {
        reader.Stop();
        if (serving.joinable()) serving.join();
    };

    WinRT::ExitReason reason;
    try {
        reason = WinRT::Application::Start(
            [&](const WinRT::ApplicationInitializationCallbackParams&) {
                auto made = std::make_shared<App>();
                made->Host().SetEventSink(bridge.MakeEventSink());
                made->Host().OnInstanceCreated([&bridge](React::ReactInstance& instance) { bridge.Attach(&instance); });
                app = made;
                return made;
            },
            WinRT::Application::StartOptions{
                ActivationOf(commandLine),
                [&] {
                    serving = std::thread([&] {
                        bool ended = reader.Run([&bridge](std::string_view line) { bridge.HandleLine(line); },
                                                [&writer] { writer.Write(OverlongLineAnswer()); });
                        if (!ended) return;
                        // The JavaScript side closed its end: answer what it asked, then end the application.
                        // A call that never ends (an event listen nobody stops) does not keep it alive.
                        bridge.WaitIdle(ExitGrace);
                        if (auto current = WinRT::Application::Current()) current->Exit();
                    });
                },
                [&](WinRT::ExitReason) {
                    stopServing();
                    // Pending answers are written before the exit; a call whose method waits on the platform
                    // for ever (the caller of an accepted restart) is not waited for beyond the grace time.
                    bridge.WaitIdle(ExitGrace);
                    AwaitPendingWork();
                    bridge.Attach(nullptr);
                    app.reset();  // the application object ends with the platform's teardown, on its thread
                }});
    } catch (const std::exception& e) {
        stopServing();
        bridge.Attach(nullptr);
        ::Velmo::Platform::DiagnosticConsole::WriteLine(fmt::format("velmo: start-up failed: {}", e.what()));
        return ExitStartupFailure;
    }
    std::fflush(output);
    return reason == WinRT::ExitReason::Restart ? ExitRestart : ExitOk;
}

}  // namespace QX::Velmo
