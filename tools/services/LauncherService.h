#pragma once
// "LauncherService" of the simulator, on the application-helper endpoint. It records what it was asked
// to start, download, wait for or kill, answers every start with a new process id, and starts nothing.
//
//   "LauncherService": { "firstPid": 4242, "exitCode": 0 }
// firstPid: the id of the first "process" (each start gets the next one); exitCode: what waiting
// commands report. Either may be {"$status": N}, which every command of that kind then answers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/nativerpc/ServiceHost.h"

namespace Velmo::Tools {

class SimulatedLauncher {
public:
    struct Request {
        std::uint32_t Command = 0;
        Platform::Json Message;  // the request as sent
        std::uint32_t Pid = 0;   // the id a start was answered with (0 for other commands)
    };

    static std::shared_ptr<SimulatedLauncher> Install(Platform::NativeRpc::ServiceHost& host,
                                                      const Platform::Json& data = Platform::Json::object());
    static std::shared_ptr<SimulatedLauncher> Of(const Platform::NativeRpc::ServiceHost& host);

    std::vector<Request> Requests() const;

    struct State;
    explicit SimulatedLauncher(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

}  // namespace Velmo::Tools
