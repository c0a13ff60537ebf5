/*
 * Routes events from providers to in-memory sessions and to an optional trace file. One Registry
 * holds the providers and sessions and keeps in each provider the highest level a listener admits,
 * so a Write that nobody wants ends after one atomic load. An admitted event becomes an
 * EventRecord, which Deliver copies to each matching session and appends to the file. Locks are
 * taken in the order registry, then session, so code that holds a session's mutex must not call
 * into the registry.
 */
#include "platform/etw/EventProvider.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/core/DiagnosticConsole.h"
#include "platform/core/Text.h"

namespace Velmo::Platform::Etw {

struct TraceSession::State {
    mutable std::mutex mutex;
    std::map<std::string, Level> enabled;
    std::vector<EventRecord> events;
};

// Process-wide list of providers and sessions. Never destroyed: providers may log during exit.
class Registry {
public:
    // The exchange clears the failure flag before the line is written, so when the line's own
    // event comes back through here it is not reported again, and of several threads only one
    // reports it.
    static Registry& Get() {
        static Registry* r = new Registry();
        // Reported only once the registry exists: the console's line is itself an event.
        if (r->traceFileFailed_.load(std::memory_order_acquire) && r->traceFileFailed_.exchange(false))
            DiagnosticConsole::WriteLine("velmo: cannot open trace file " + r->traceFilePath_);
        return *r;
    }

    void Add(EventProvider* p) {
        std::lock_guard lock(mutex_);
        providers_.push_back(p);
        Recompute(p);
    }
    void Remove(EventProvider* p) {
        std::lock_guard lock(mutex_);
        providers_.erase(std::remove(providers_.begin(), providers_.end(), p), providers_.end());
    }
    // A new session has no provider enabled, so no level needs recomputing until EnableProvider is
    // called.
    void AddSession(const std::shared_ptr<TraceSession::State>& s) {
        std::lock_guard lock(mutex_);
        sessions_.push_back(s);
    }
    void RemoveSession(const std::shared_ptr<TraceSession::State>& s) {
        std::lock_guard lock(mutex_);
        sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), s), sessions_.end());
        for (auto* p : providers_) Recompute(p);
    }
    void SessionChanged() {
        std::lock_guard lock(mutex_);
        for (auto* p : providers_) Recompute(p);
    }

    void Deliver(const EventProvider& p, const EventRecord& rec) {
        std::vector<std::shared_ptr<TraceSession::State>> targets;
        {
            std::lock_guard lock(mutex_);
            // Copying the shared pointers frees the registry's mutex during delivery and keeps a
            // session's State alive if the session is destroyed meanwhile.
            targets = sessions_;
        }
        for (auto& s : targets) {
            std::lock_guard lock(s->mutex);
            auto it = s->enabled.find(p.Name());
            // Lower numbers are more severe: a session at Warning (3) takes Error (2) and refuses
            // Verbose (5).
            if (it != s->enabled.end() && rec.level <= it->second) s->events.push_back(rec);
        }
        // The constructor alone sets file_, so it is read without a lock; fileMutex_ only keeps
        // whole lines apart.
        if (file_) {
            std::string line = EventLine(rec) + "\n";
            std::lock_guard lock(fileMutex_);
            std::fwrite(line.data(), 1, line.size(), file_);
            std::fflush(file_);
        }
    }

private:
    Registry() {
        if (const char* path = std::getenv("VELMO_TRACE_FILE"); path && *path) {
            file_ = std::fopen(path, "a");
            if (!file_) {
                traceFilePath_ = path;
                traceFileFailed_.store(true, std::memory_order_release);
            }
        }
    }
    // Needs mutex_ held. With one session at Warning (3) and another at Verbose (5) the provider
    // gets 5, and Deliver then filters for each session; with no listener it gets 0.
    void Recompute(EventProvider* p) {
        std::uint8_t level = file_ ? static_cast<std::uint8_t>(Level::Verbose) : 0;
        for (auto& s : sessions_) {
            std::lock_guard lock(s->mutex);
            auto it = s->enabled.find(p->Name());
            if (it != s->enabled.end()) level = std::max(level, static_cast<std::uint8_t>(it->second));
        }
        p->enabled_.store(level, std::memory_order_relaxed);
    }

    std::mutex mutex_;
    std::vector<EventProvider*> providers_;
    std::vector<std::shared_ptr<TraceSession::State>> sessions_;
    std::FILE* file_ = nullptr;
    std::mutex fileMutex_;
    std::string traceFilePath_;
    std::atomic<bool> traceFileFailed_{false};
};

namespace {
// The diagnostic console's lines, as events of one provider, made when the program starts (a line written
// while it is being made reaches standard error only).
std::atomic<const EventProvider*> consoleProvider{nullptr};
void TraceConsoleLine(std::string_view line) {
    const EventProvider* provider = consoleProvider.load(std::memory_order_acquire);
    if (provider && provider->IsEnabled(Level::Informational))
        provider->Write(1, Level::Informational, "Line", Json{{"message", SanitizeUtf8(line)}});
}
[[maybe_unused]] const bool consoleTraced = [] {
    // The provider is stored before the hook is attached, and the release store pairs with the
    // acquire load in TraceConsoleLine, so a thread that sees the pointer sees a finished
    // provider.
    consoleProvider.store(new EventProvider("Velmo-Platform-DiagnosticConsole", "6b0e3c52-8f1d-4a7e-9c35-2d4f81a6e907"),
                          std::memory_order_release);
    DiagnosticConsole::AttachTrace(&TraceConsoleLine);
    return true;
}();
}  // namespace

EventProvider::EventProvider(std::string name, std::string guid) : name_(std::move(name)), guid_(std::move(guid)) {
    Registry::Get().Add(this);
}

// Removal waits for the registry's mutex, so a recompute on another thread cannot touch a
// destroyed provider.
EventProvider::~EventProvider() { Registry::Get().Remove(this); }

void EventProvider::Write(int id, Level level, std::string_view eventName, Json payload, Channel channel) const {
    if (!IsEnabled(level)) return;
    EventRecord rec{name_,  guid_, id, level, std::string(eventName), std::move(payload), Clock::Current().WallNow(),
                    channel};
    Registry::Get().Deliver(*this, rec);
}

TraceSession::TraceSession() : state_(std::make_shared<State>()) { Registry::Get().AddSession(state_); }

TraceSession::~TraceSession() { Registry::Get().RemoveSession(state_); }

void TraceSession::EnableProvider(const std::string& providerName, Level level) {
    {
        std::lock_guard lock(state_->mutex);
        state_->enabled[providerName] = level;
    }
    // Called after the session's mutex is released, because Recompute locks that same mutex and
    // would deadlock inside the block above.
    Registry::Get().SessionChanged();
}

std::vector<EventRecord> TraceSession::Events() const {
    std::lock_guard lock(state_->mutex);
    return state_->events;
}

std::vector<EventRecord> TraceSession::EventsOf(std::string_view providerName) const {
    std::lock_guard lock(state_->mutex);
    std::vector<EventRecord> out;
    for (const auto& e : state_->events)
        if (e.provider == providerName) out.push_back(e);
    return out;
}

void TraceSession::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->events.clear();
}

std::string EventLine(const EventRecord& r) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.time.time_since_epoch()).count();
    Json j;
    j["time"] = ms;
    j["provider"] = r.provider;
    j["guid"] = r.providerGuid;
    j["id"] = r.id;
    j["level"] = static_cast<int>(r.level);
    if (r.channel != Channel::None) j["channel"] = static_cast<int>(r.channel);
    j["event"] = r.name;
    j["payload"] = r.payload;
    return DumpJs(j);
}

}  // namespace Velmo::Platform::Etw
