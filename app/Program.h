#pragma once
// The process entry: starts the application as the command line says, creates the JavaScript instance
// through the main page, and serves the message bridge on the given input and output until the input
// closes or the application exits.
#include <chrono>
#include <cstdio>

#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/json/Json.h"

namespace QX::Velmo {

class Program {
public:
    static constexpr int ExitOk = 0;
    static constexpr int ExitStartupFailure = 1;
    static constexpr int ExitRestart = 75;
    // The longest the process waits, as it ends, for bridge answers still open and for work still running.
    static constexpr std::chrono::seconds ExitGrace{30};

    // Returns the exit status: 0 after the input closed or the application exited, 75 after an accepted
    // restart request, 1 when the application could not start (with a one-line reason on standard error).
    // Every pending bridge answer is written before it returns.
    static int Main(const CommandLine& commandLine, int inputFd = 0, std::FILE* output = stdout);

    // Waits, up to ExitGrace on the process clock, for the work started and not awaited (PendingWork: a
    // launch request, say); what still runs then is named on standard error and left behind.
    static void AwaitPendingWork();

    // The answer to {"host":"info"}: what the host decided.
    static ::Velmo::Platform::Json HostInfo(const App& app);
};

}  // namespace QX::Velmo
