#pragma once
// The system launcher: opens an address with its default handler. Here nothing is started: each request
// is recorded and written as "launch <address>" to the diagnostic console (standard error and the trace),
// so a user sees what the application asked to open.
#include <future>
#include <string>
#include <vector>

#include "platform/winrt/Uri.h"

namespace Velmo::Platform::WinRT {

class Launcher {
public:
    // Records the request; the operation is complete at once and reports that the launch was accepted.
    static std::future<bool> LaunchUriAsync(const Uri& uri);

    // The addresses asked for since the process started (or the last reset), in order.
    static std::vector<std::string> Requests();
    static void ResetForTesting();
};

}  // namespace Velmo::Platform::WinRT
