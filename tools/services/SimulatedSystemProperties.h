#pragma once
// "SystemPropertiesService" of the simulator, on the system-information endpoint. It answers the module's
// questions from the profile, records the launch requests it gets (and launches nothing), and keeps the
// registrations as the real service does, so that a test can make an event occur and receive the
// app-service wake-ups the service would send for it.
//
//   "SystemPropertiesService": { "sMode": 0, "hasBeenInSMode": false, "registrationState": 0,
//       "installedPackages": ["Pkg_pfn"], "copied": true, "startingPoint": 1, "launched": true,
//       "mcAfeeStubExecuted": false, "sleepState": 0 }
// Every member is optional (those are the defaults); any of them may be {"$status": N}.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/nativerpc/ServiceHost.h"
#include "platform/winrt/AppServiceActivation.h"

namespace Velmo::Tools {

class SimulatedSystemProperties {
public:
    struct Registration {
        std::uint32_t Event = 0;
        std::uint32_t Action = 0;
        Platform::Json Parameters;                     // "commandParams" or "catalogActionParams" as sent
        std::optional<std::string> PackageFamilyName;  // of a package-catalogue registration
    };
    struct LaunchRequest {
        std::uint32_t Command = 0;             // 10, 11 or 17
        std::optional<std::string> Parameter;  // of command 17
    };
    // What the service sends an app service when a registered event occurs: Message (the ValueSet, as
    // JSON) is {"message": <the registration's payload as JSON text>}, Delay after the event.
    struct WakeUp {
        std::string PackageFamilyName;
        std::string AppServiceName;
        std::chrono::seconds Delay{0};
        Platform::Json Message;
    };

    // Registers the module's handlers on the host and gives the service's state.
    static std::shared_ptr<SimulatedSystemProperties> Install(Platform::NativeRpc::ServiceHost& host,
                                                              const Platform::Json& data = Platform::Json::object());
    // The service installed on a host (by Install or by a profile), or null.
    static std::shared_ptr<SimulatedSystemProperties> Of(const Platform::NativeRpc::ServiceHost& host);

    std::vector<Registration> PowerRegistrations() const;
    std::vector<Registration> CorvelRegistrations() const;
    std::vector<Registration> AppPackageRegistrations() const;
    std::vector<LaunchRequest> LaunchRequests() const;
    // Blocks until at least `count` launch requests have arrived, then gives them all.
    std::vector<LaunchRequest> WaitForLaunchRequests(std::size_t count) const;

    // The wake-ups the service sends when the event occurs: one for each registration of the event whose
    // action is the app-service notification (2), in the order they were registered.
    std::vector<WakeUp> PowerEventOccurred(std::uint32_t powerEvent) const;
    std::vector<WakeUp> CorvelEventOccurred(std::uint32_t corvelEvent) const;
    // The wake-up the services send the application's app service once the first-run setup of Windows
    // has completed.
    static WakeUp SetupCompleted(std::string packageFamilyName);

    struct State;
    explicit SimulatedSystemProperties(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

// One wake-up on its way into the running package, as the platform delivers an app-service request:
// the package's background activation runs `activate` with the task instance, then the request is sent.
struct WakeUpDelivery {
    std::shared_ptr<Platform::WinRT::BackgroundTaskInstance> Task;  // Completion(): the application let it end
    std::shared_ptr<Platform::WinRT::AppServiceConnection> Caller;  // the service's end
    std::future<Platform::WinRT::AppServiceResponse> Response;
};

// Delivers the wake-up from the service (which has no package identity). Throws std::invalid_argument
// when it is addressed to another package than the running one.
WakeUpDelivery DeliverWakeUp(const SimulatedSystemProperties::WakeUp& wakeUp,
                             const Platform::WinRT::BackgroundActivationHandler& activate);

}  // namespace Velmo::Tools
