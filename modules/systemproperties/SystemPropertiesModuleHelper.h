#pragma once
// Services of the system-properties module that other parts of the application use.
#include <future>
#include <optional>
#include <string>

namespace QX::AF::ES::SysProp {

class SystemPropertiesModuleHelper {
public:
    // Asks the system-properties service to launch the application, with `parameter` unless it is absent
    // or empty. Returns at once; the request runs on the thread pool, and its failure is only written to
    // the diagnostic console ("Error in LaunchUwp <message>"). Until it has ended the request is pending
    // work of the process (PendingWork), so the process does not exit before it.
    static void LaunchUwp(std::optional<std::string> parameter);

    // The same, with a future that is ready once the request has ended (it never fails): for tests.
    static std::future<void> StartLaunchUwp(std::optional<std::string> parameter);
};

}  // namespace QX::AF::ES::SysProp
