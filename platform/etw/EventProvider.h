#pragma once
// Event tracing stand-in: providers register by name and GUID; trace sessions enable providers by name and
// receive their events. With VELMO_TRACE_FILE set, every provider is enabled and every event is appended to
// that file as one JSON line.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/json/Json.h"

namespace Velmo::Platform::Etw {

enum class Level : std::uint8_t { Critical = 1, Error = 2, Warning = 3, Informational = 4, Verbose = 5 };
// The event-log channel an event declares (None: it declares none).
enum class Channel : std::uint8_t { None = 0, Admin = 16, Operational = 17, Analytic = 18, Debug = 19 };

struct EventRecord {
    std::string provider;
    std::string providerGuid;
    int id = 0;
    Level level = Level::Informational;
    std::string name;  // the event's name ("LogInfo")
    Json payload;      // an object of the event's fields, in order
    WallTime time;
    Etw::Channel channel = Etw::Channel::None;
};

class EventProvider {
public:
    EventProvider(std::string name, std::string guid);
    ~EventProvider();
    EventProvider(const EventProvider&) = delete;
    EventProvider& operator=(const EventProvider&) = delete;

    // True when some session (or the trace file) listens: one atomic load.
    bool IsEnabled() const { return enabled_.load(std::memory_order_relaxed) != 0; }
    bool IsEnabled(Level level) const {
        return static_cast<std::uint8_t>(level) <= enabled_.load(std::memory_order_relaxed);
    }
    // Delivers the event to every listening session whose level admits it.
    void Write(int id, Level level, std::string_view eventName, Json payload, Channel channel = Channel::None) const;

    const std::string& Name() const { return name_; }
    const std::string& Guid() const { return guid_; }

private:
    friend class Registry;
    std::string name_;
    std::string guid_;
    std::atomic<std::uint8_t> enabled_{0};  // highest level any listener admits; 0 = none
};

// In-memory session, for tests and tools.
class TraceSession {
public:
    TraceSession();
    ~TraceSession();
    TraceSession(const TraceSession&) = delete;
    TraceSession& operator=(const TraceSession&) = delete;

    void EnableProvider(const std::string& providerName, Level level = Level::Verbose);
    std::vector<EventRecord> Events() const;
    std::vector<EventRecord> EventsOf(std::string_view providerName) const;
    void Clear();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Writes one JSON line of an event record (used by the trace file sink); "channel" only when it has one.
std::string EventLine(const EventRecord& record);

}  // namespace Velmo::Platform::Etw
