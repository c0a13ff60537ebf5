#pragma once
// The client of the "NetworkBoosterService" module of the application-helper service, which drives the
// traffic-shaping engine: per-application rules with a priority and a blocked flag, traffic counters, the
// network adapters, and the multi-adapter feature (MultiForce) that binds the three priority classes to
// different adapters.
//
// Every operation is a row below. Op() starts it on the thread pool and gives a future; Op.Run() is its
// synchronous core, for work that already runs on the pool. Within one operation the commands are sent
// one after another. The plain commands are the runner's rows; the others compose several replies.
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/HsaEventSource.h"
#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/networkbooster/JsonObjects.h"
#include "bridge/sdks/networkbooster/NetworkBoosterCommands.h"
#include "bridge/sdks/networkbooster/NetworkBoosterConstants.h"
#include "platform/core/ThreadPool.h"

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK {

using Enums::NetworkBoosterCommands;
using Enums::NetworkBoosterServiceErrors;

inline constexpr ServiceDeclaration NetworkBoosterService{
    .ServiceName = "NetworkBoosterService",
    .Endpoint = RpcClient::AppHelperEndpoint,
    .EventSource = &EventSourceOf<Logging::ApplicationHelperEventSource>,
    .ErrorMessages = &NetworkBoosterServiceErrors::ErrorMessages,
    .DefaultMessage = "test",
};

// An operation whose body composes several commands: Op(args...) runs the body on the thread pool (it
// never throws; a failure fails the future), Op.Run(args...) runs it here.
template <auto Body>
struct Operation {
    template <class... A>
    auto operator()(A&&... args) const {
        return ::Velmo::Platform::ThreadPool::Default().Run(
            [... args = std::decay_t<A>(std::forward<A>(args))]() mutable { return Body(std::move(args)...); });
    }
    template <class... A>
    auto Run(A&&... args) const {
        return Body(std::forward<A>(args)...);
    }
};

class NetworkBoosterHelper {
public:
    using Sdk = ServiceSdk<NetworkBoosterService>;
    using AppList = JsonObjects::AppList;
    using AdapterInfo = JsonObjects::AdapterInfo;
    using MultiForceInfo = JsonObjects::MultiForceInfo;
    using TotalBandwidth = JsonObjects::TotalBandwidth;
    using SetAppRequest = JsonObjects::SetAppRequest;
    using SetMultiForceRequest = JsonObjects::SetMultiForceRequest;

private:
    // The bodies of the composed operations (declared first: the rows below name them).
    static bool ChkReallocateMemBody();
    static TotalBandwidth GetBandwidthUsageBody();
    static std::vector<std::optional<AdapterInfo>> GetAdapterInfoBody();
    static MultiForceInfo GetMultiForceInfoBody();
    static bool SetMultiForceBody(SetMultiForceRequest request);
    static std::vector<AppList> GetAppListBody(std::int32_t mode);
    static std::vector<AppList> WalkRules(std::int32_t mode);
    static bool SetAppPriorityBody(SetAppRequest request);
    static bool SetAppBlockBody(SetAppRequest request);

public:
    static constexpr std::string_view RealtekNetworkingServiceName = NetworkBoosterService.ServiceName;
    static constexpr std::string_view RpcClientEndPointName = NetworkBoosterService.Endpoint;

    // Closes the endpoint's shared client; the next command of any SDK on it opens it again.
    static void CloseRPCConnection() { Sdk::CloseRPCConnection(); }

    // ---- engine, counters, adapters, multi-adapter binding ----

    // Starts and stops the engine (the reply's value). Nothing here depends on either having been called.
    static constexpr Command<NetworkBoosterService, std::int32_t> Initial{NetworkBoosterCommands::Initial,
                                                                          "RTK_Initial()"};
    static constexpr Command<NetworkBoosterService, std::int32_t> UnInitial{NetworkBoosterCommands::UnInitial,
                                                                            "RTK_UnInitial()"};
    // Whether the multi-adapter feature is on.
    static constexpr Command<NetworkBoosterService, bool> GetMultiForceState{
        NetworkBoosterCommands::SDK_IsCrossFireEnabled, "RTK_GetDualforceState()"};
    // Always sends {"T_Value":50}.
    static constexpr Operation<&ChkReallocateMemBody> ChkReallocateMem{};
    // Upload and download in megabits (1024-based, rounded to 2 places) and their sum; all 0 on any failure.
    static constexpr Operation<&GetBandwidthUsageBody> GetBandwidthUsage{};
    // One entry per adapter position, its speed replaced by its receive plus send rate; one absent entry
    // on any failure.
    static constexpr Operation<&GetAdapterInfoBody> GetAdapterInfo{};
    // The support state and, when supported, the adapter position bound to each priority class.
    static constexpr Operation<&GetMultiForceInfoBody> GetMultiForceInfo{};
    // Binds the classes to the adapters at the given positions and switches the feature on or off.
    // A position outside the binding table fails with std::out_of_range.
    static constexpr Operation<&SetMultiForceBody> SetMultiForce{};

    // ---- application rules ----

    // Walks the engine's rule table and lists the applications with their rates, applying the mode's
    // policy: 0 every rule medium and unblocked; 1 unblocked, high for the foreground process and the
    // always-high list, low for the rest; 2 (or any other) unchanged, restoring the engine's last saved
    // settings when entering mode 2. Any failure gives one entry with every field at its default; so does a
    // rule chain that leads back to a rule it has already visited (logged).
    static constexpr Operation<&GetAppListBody> GetAppList{};
    // Sets one rule's priority and saves the rules; false on any failure.
    static constexpr Operation<&SetAppPriorityBody> SetAppPriority{};
    // Blocks the rule (AppValue 1) or unblocks it (any other value) and saves the rules; fails with the
    // command's error.
    static constexpr Operation<&SetAppBlockBody> SetAppBlock{};
    // Keeps the foreground process name for mode 1; completes with true at once.
    static std::future<bool> SetTopProcess(std::string foreground);
    // Replaces the always-high list (copied in order); an absent list empties it and gives false.
    static bool SetAutoHighPriorityProcesses(const std::optional<std::vector<std::string>>& processes);

    // ---- the SDK's state, shared by every thread of the process ----

    // The mode of the last GetAppList call (0 at first).
    static std::int32_t Mode();
    // The foreground process name last given to SetTopProcess (empty at first).
    static std::string CurrentForeground();
    static std::vector<std::string> AutoHighPriorityProcesses();
    // Back to 0, empty and empty, for tests.
    static void ResetStateForTesting();
};

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK
