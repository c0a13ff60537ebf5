#pragma once
// The server side of the native RPC wire: serves endpoints for tests and the service simulator.
//
// Handlers are registered per (service module, command id); each receives the request text and a
// progress sink and returns a status and an optional reply. Every command runs on its own thread.
// Every open and command that arrives is recorded for assertions, and the host can refuse opens, drop
// a session, stop and restart (with new session ids) to show faults to a client.
//
// Any local process of this user may connect, so the host bounds what a connection costs: a frame's
// buffer grows only as its bytes arrive, a frame that does not complete within FrameTimeLimit (on the
// host's clock; for a connection's first frame counted from its acceptance) drops its connection, at
// most a connection limit's worth of connections are served at once (further ones wait in the listen
// backlog), and an accept that fails for lack of descriptors is retried after AcceptRetryDelay.
// Commands themselves have no time limit.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Clock.h"

namespace Velmo::Platform::NativeRpc {

struct ServiceReply {
    std::int32_t Status = 0;
    std::optional<std::string> Reply;  // absent: the client receives a null reply
};

// Sends one progress text (UTF-8) to the client of the running command. Safe from any thread; calls
// after the handler returned, or after the client went away, are ignored.
using ProgressSink = std::function<void(std::string_view text)>;
using CommandHandler = std::function<ServiceReply(const std::string& message, const ProgressSink& progress)>;

struct OpenRecord {
    std::string Endpoint;
    std::string ClientId;
};

struct CommandRecord {
    std::string Endpoint;
    std::uint64_t Session = 0;
    std::string Module;
    std::uint32_t Command = 0;
    std::string Message;
};

class ServiceHost {
public:
    // The service host is not ready to serve (answer to OPEN, see SetOpenStatus).
    static constexpr std::int32_t NotReadyStatus = 0x60000002;
    // No handler is registered for the module at all.
    static constexpr std::int32_t UnknownModuleStatus = 0x60000005;
    // The module has handlers, but none for this command id ("function is not supported").
    static constexpr std::int32_t UnknownCommandStatus = 0x20000001;
    // The handler threw ("internal service error"); the reply is dropped.
    static constexpr std::int32_t HandlerFailedStatus = 0x20000002;

    // Frames must complete within this; a connection whose frame does not is dropped.
    static constexpr std::chrono::seconds FrameTimeLimit{30};
    // Wait before accepting again after an accept failed for lack of descriptors or memory.
    static constexpr std::chrono::milliseconds AcceptRetryDelay{200};
    static constexpr std::size_t DefaultConnectionLimit = 256;

    // Times frames and accept retries on `clock`.
    explicit ServiceHost(Clock& clock = Clock::Current());
    // Stops, then waits for every running handler to return.
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    // Adds an endpoint with the server-information text its OPENED carries. Only while stopped; the
    // name must be a valid endpoint name (std::invalid_argument otherwise).
    void AddEndpoint(std::string endpoint, std::string serverInfo = {});
    // Registers (or replaces) the handler of a command. Allowed at any time.
    void On(std::string module, std::uint32_t command, CommandHandler handler);
    // Status that OPEN is answered with: 0 opens sessions; anything else refuses every open with that
    // status (NotReadyStatus for a host that is not ready) and closes the socket.
    void SetOpenStatus(std::int32_t status);
    // How many connections (open sessions and running commands together) are served at once; at least 1.
    // Applies to connections accepted from now on.
    void SetConnectionLimit(std::size_t limit);

    // Listens on every endpoint, in the folder the endpoint rules give now. Throws std::system_error
    // or std::runtime_error when a socket cannot be made or another host serves the endpoint already,
    // and std::runtime_error saying why when the folder belongs to another user or is open to others.
    void Start();
    // Stops listening and removes the socket files, and closes every session and command socket at
    // once, so clients see the host gone. Handlers still running finish on their own threads; what
    // they send goes nowhere.
    void Stop();
    // Stop, then Start: sessions of before are unknown to the new host.
    void Restart();
    bool Running() const;

    // The ids of the open sessions.
    std::vector<std::uint64_t> Sessions() const;
    // Forgets the session and closes its socket; false when there is no such session.
    bool DropSession(std::uint64_t session);
    // Blocks until the host has forgotten the session (closed, dropped, or its socket went away).
    void WaitForSessionEnd(std::uint64_t session) const;

    std::vector<OpenRecord> Opens() const;
    std::vector<CommandRecord> Commands() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;  // shared with retry timers, which hold it weakly
};

}  // namespace Velmo::Platform::NativeRpc
