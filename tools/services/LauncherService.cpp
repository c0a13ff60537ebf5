/*
 * Plays a launcher by bookkeeping alone: one handler takes every registered command, notes the
 * request, gives each successful start an id from a counter and tracks which ids still count as
 * running. Install creates the state, registers the handler and files the state under the host,
 * where Of finds it again. Handler and SimulatedLauncher objects share that one state, so Requests
 * shows what the handler has noted so far, and a mutex guards both sides.
 */
#include "tools/services/LauncherService.h"

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "bridge/RpcClient.h"
#include "bridge/sdks/launcher/LauncherEnums.h"
#include "tools/ServiceSimulator.h"
#include "tools/services/ServiceSupport.h"

namespace Velmo::Tools {

using Platform::NativeRpc::ServiceReply;
using Qx::Bridge::Client::SDKs::LauncherSDK::Enums::LauncherCommands;

// Owned jointly by the registered handlers and the SimulatedLauncher views. The mutex covers
// requests, nextPid and running; data is settled in Install before the first command is registered
// and only read afterwards.
struct SimulatedLauncher::State {
    Json data;
    mutable std::mutex mutex;
    std::vector<Request> requests;
    std::uint32_t nextPid = 4242;
    std::map<std::uint32_t, std::string> running;  // pid -> the path it was started from
};

namespace {

// The launcher's own error for a request it cannot read.
constexpr std::int32_t kInternalError = 0x20000002;

bool IsStart(std::uint32_t c) { return (c >= 2 && c <= 7) || (c >= 22 && c <= 27); }
// Only meaningful for a command that IsStart accepts, since c >= 25 has no upper bound of its own.
// Of the starts, 5 to 7 and 25 to 27 wait, while 2 to 4 and 22 to 24 return at once.
bool Waits(std::uint32_t c) { return (c >= 5 && c <= 7) || c >= 25; }

// Splits at either kind of slash, whatever the host platform: "C:\Tools\tool.exe" gives
// "tool.exe", and a name without a slash is returned whole.
std::string FileName(const std::string& path) {
    auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ServiceReply Result(Json result) {
    Json reply = Json::object();
    reply["status"] = 0;
    reply["result"] = std::move(result);
    return {0, reply.dump()};
}

std::optional<std::uint32_t> ProcessId(const Json& request) {
    auto it = request.find("processId");
    return it == request.end() ? std::nullopt : Platform::ReadInteger<std::uint32_t>(*it);
}

ServiceReply Handle(SimulatedLauncher::State& s, std::uint32_t command, const std::string& message) {
    auto parsed = Platform::TryParseJson(message);
    if (!parsed || !parsed->is_object()) return {kInternalError, std::nullopt};
    const Json& request = *parsed;

    std::lock_guard lock(s.mutex);
    SimulatedLauncher::Request record{command, request, 0};
    if (IsStart(command)) {
        Json exitCode = s.data.value("exitCode", Json(0));
        // A start that the profile answers with a status returns before the counter moves and
        // before the request is recorded, so it leaves no trace in the state.
        if (auto status = ProfileStatus(s.data.value("firstPid", Json(0)))) return {*status, std::nullopt};
        if (Waits(command))
            if (auto status = ProfileStatus(exitCode)) return {*status, std::nullopt};
        record.Pid = s.nextPid++;
        std::string from = request.value("path", request.value("uri", ""));
        // A waiting start counts as finished once it is answered, so its id is used up but never
        // listed as running.
        if (!Waits(command)) s.running[record.Pid] = from;
        s.requests.push_back(record);
        Json result = Json::object();
        result["launchedPid"] = record.Pid;
        result["processExitCode"] = Waits(command) ? exitCode : Json(0);
        return Result(result);
    }
    // Recorded before it is carried out, so a kill that finds nothing or an unsupported command
    // still shows up in Requests, with Pid 0.
    s.requests.push_back(record);
    switch (static_cast<LauncherCommands>(command)) {
        case LauncherCommands::IsProcessStillRunningByPid: {
            auto pid = ProcessId(request);
            return Result({{"isRunning", pid && s.running.count(*pid) > 0}});
        }
        case LauncherCommands::WaitForProcessToExit: {
            auto pid = ProcessId(request);
            // Waiting ends the process here. An unknown or absent id is no error and gets the same
            // exit code.
            if (pid) s.running.erase(*pid);
            return Result({{"processExitCode", s.data.value("exitCode", Json(0))}});
        }
        case LauncherCommands::KillProcess: {
            auto pid = ProcessId(request);
            if (!pid || !s.running.erase(*pid)) return {0x20000003, std::nullopt};  // application not found
            return Result({{"processId", *pid}});
        }
        case LauncherCommands::KillAllProcessesWithName: {
            Json ids = Json::array();
            auto name = request.find("processName");
            // erase returns the following iterator, so the loop advances by hand only when nothing
            // was removed. The name must match exactly, case included; without a usable name the
            // reply is an empty list.
            for (auto it = s.running.begin(); it != s.running.end();) {
                if (name != request.end() && name->is_string() && FileName(it->second) == name->get<std::string>()) {
                    ids.push_back(it->first);
                    it = s.running.erase(it);
                } else {
                    ++it;
                }
            }
            return Result({{"processIds", ids}});
        }
        case LauncherCommands::ProtectProcess:
            return Result({{"processId", 0}});
        default:
            return {0x20000001, std::nullopt};  // function is not supported
    }
}

void InstallFromProfile(const ServiceContext& context) {
    if (!context.Data.is_object()) throw std::invalid_argument("the profile's \"LauncherService\" is not an object");
    SimulatedLauncher::Install(context.Host, context.Data);
}

}  // namespace

std::shared_ptr<SimulatedLauncher> SimulatedLauncher::Install(Platform::NativeRpc::ServiceHost& host,
                                                              const Json& data) {
    auto state = std::make_shared<State>();
    // Anything but an object becomes an empty one, because value() throws on other kinds of JSON.
    state->data = data.is_object() ? data : Json::object();
    if (auto first = Platform::ReadInteger<std::uint32_t>(state->data.value("firstPid", Json())))
        state->nextPid = *first;
    for (std::uint32_t command : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 22u, 23u, 24u, 25u, 26u, 27u})
        host.On("LauncherService", command,
                [state, command](const std::string& message, const Platform::NativeRpc::ProgressSink&) {
                    return Handle(*state, command, message);
                });
    Services::InstalledOn<State>::Put(host, state);
    return std::make_shared<SimulatedLauncher>(state);
}

std::shared_ptr<SimulatedLauncher> SimulatedLauncher::Of(const Platform::NativeRpc::ServiceHost& host) {
    auto state = Services::InstalledOn<State>::Find(host);
    // Each call makes a new view onto the same state; null means no launcher was installed on this
    // host.
    return state ? std::make_shared<SimulatedLauncher>(state) : nullptr;
}

std::vector<SimulatedLauncher::Request> SimulatedLauncher::Requests() const {
    // Returns a copy made under the lock, so the caller can walk it while further commands arrive.
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

VELMO_SIMULATED_SERVICE("LauncherService", Qx::Bridge::Client::RpcClient::AppHelperEndpoint, &InstallFromProfile);

}  // namespace Velmo::Tools
