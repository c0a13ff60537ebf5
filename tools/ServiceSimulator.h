#pragma once
// The service simulator: a ServiceHost that serves the maker's local services from a machine profile, so
// every bridge-backed module answers on a machine without them.
//
// A profile is a JSON object:
//   {
//     "endpoints": { "QXAppHelperRpcEndpoint": { "serverInfo": {"Version": "1.21.0.0"} } },   (optional)
//     "services":  { "HomeInfoService": { ...that service's data... } },
//     "devices":   [ { "id": "ACPI\\QXIC000C\\0", "name": "...", "isEnabled": true } ]          (optional)
//   }
// "devices" is not served: it is the machine's device nodes, which the application reads from the same
// profile when $VELMO_MACHINE_PROFILE names it (bridge/sdks/corvelglobal).
// Every service named under "services" is served on its endpoint; "endpoints" may give an endpoint's
// server information (default {"Version":"1.0.0.0"}) and may list endpoints with no services. Anywhere a
// service reads a value from its data, {"$status": N} (a number, or "0x..." text) makes it answer status N
// with no reply instead.
//
// Adding a service: one file in tools/services/ that defines its handlers and registers them with
// VELMO_SIMULATED_SERVICE (see services/HomeInfoService.cpp).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Json.h"
#include "platform/nativerpc/ServiceHost.h"

namespace Velmo::Tools {

using ::Velmo::Platform::Json;
namespace NativeRpc = ::Velmo::Platform::NativeRpc;

// What a service installs its handlers with.
struct ServiceContext {
    NativeRpc::ServiceHost& Host;
    const Json& Data;                     // the profile's "services" member of this module
    std::filesystem::path ProfileFolder;  // for data the profile names relative to itself
};

struct SimulatedService {
    std::string_view Module;    // the service-module name the commands carry
    std::string_view Endpoint;  // the endpoint that hosts it
    void (*Install)(const ServiceContext& context);
};

// Every service of the simulator, registered by VELMO_SIMULATED_SERVICE at start-up.
class SimulatedServices {
public:
    static bool Register(SimulatedService service);
    static std::vector<SimulatedService> All();
    static const SimulatedService* Find(std::string_view module);
};

#define VELMO_SIMULATED_SERVICE(module, endpoint, install)               \
    [[maybe_unused]] static const bool velmoSimulatedServiceRegistered = \
        ::Velmo::Tools::SimulatedServices::Register({module, endpoint, install})

// {"$status": N} gives N; anything else gives nothing. A malformed status throws std::invalid_argument.
std::optional<std::int32_t> ProfileStatus(const Json& value);
// The answer of a command whose result is `value`: {"result": value}, or the profile's status.
NativeRpc::ServiceReply ResultReply(const Json& value);

class ServiceSimulator {
public:
    // Reads the profile; throws std::invalid_argument saying what is wrong with it (never quoting data).
    explicit ServiceSimulator(const Json& profile, std::filesystem::path profileFolder = {});
    static Json ReadProfile(const std::filesystem::path& file);

    // Listens on the profile's endpoints (in the folder the endpoint rules give now).
    void Start();
    void Stop();

    NativeRpc::ServiceHost& Host() { return host_; }
    const std::vector<std::string>& Endpoints() const { return endpoints_; }
    const std::vector<std::string>& Modules() const { return modules_; }

private:
    NativeRpc::ServiceHost host_;
    std::vector<std::string> endpoints_;
    std::vector<std::string> modules_;
};

}  // namespace Velmo::Tools
