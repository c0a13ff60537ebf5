/*
 * Drives an instance through its message bridge and turns the lines written back into answers and
 * events that a test can wait for. A request is sent with an id, and OnLine files the reply under
 * that id's dumped JSON text and wakes the waiter. One mutex guards the lines, events, answers and
 * id counter, and one condition variable serves both kinds of wait.
 */
#include "testing/HostHarness.h"

#include <stdexcept>

namespace Velmo::Testing {

HostHarness::HostHarness(std::vector<std::shared_ptr<Platform::React::IReactPackageProvider>> providers,
                         Platform::React::ReactInstanceSettings settings) {
    bridge_ = std::make_unique<Platform::React::MessageBridge>([this](const std::string& line) { OnLine(line); });
    // The bridge has to exist first because the instance takes its event sink; the bridge learns
    // of the instance only after Load returns.
    instance_ = std::make_unique<Platform::React::ReactInstance>(std::move(settings), std::move(providers),
                                                                 bridge_->MakeEventSink());
    instance_->Load();
    bridge_->Attach(instance_.get());
}

HostHarness::~HostHarness() {
    // Let answers still on their way finish before the bridge goes; a call that never settles is
    // rejected when its module's instance is destroyed below.
    bridge_->WaitIdle(std::chrono::seconds(10));
    // Detach first, so the bridge doesn't keep a pointer to an instance that is being destroyed.
    bridge_->Attach(nullptr);
    instance_.reset();
    // Wait again for the rejections caused by the reset, since their lines still reach OnLine
    // through the captured this.
    bridge_->WaitIdle(std::chrono::seconds(10));
}

void HostHarness::OnLine(const std::string& line) {
    const auto parsed = Platform::TryParseJson(line);
    std::lock_guard lock(mutex_);
    // Every line is kept raw, even one that isn't JSON or matches neither branch below.
    lines_.push_back(line);
    if (parsed && parsed->is_object()) {
        if (parsed->contains("event")) {
            events_.push_back({parsed->value("emitter", std::string()), parsed->value("event", std::string()),
                               parsed->value("args", Json()), parsed->value("tag", Json())});
        } else if (const Json* id = Platform::FindMember(*parsed, "id")) {
            Answer a;
            a.id = *id;
            if (const Json* result = Platform::FindMember(*parsed, "result")) a.result = *result;
            if (const Json* error = Platform::FindMember(*parsed, "error"))
                a.error = error->is_string() ? error->get<std::string>() : error->dump();
            // Dumping keeps the id's type in the key: number 7 is stored under 7, string "7" under
            // "7" with its quotes. A repeated id replaces an answer not yet collected.
            answers_[a.id.dump()] = a;
        }
    }
    cv_.notify_all();
}

Answer HostHarness::Call(const std::string& module, const std::string& method, Json args,
                         std::chrono::milliseconds timeout) {
    std::int64_t id;
    {
        // Hold the lock only to take the id: OnLine locks the same non-recursive mutex, so an
        // answer written on this thread during the send would deadlock.
        std::lock_guard lock(mutex_);
        id = nextId_++;
    }
    Json request = {{"id", id}, {"module", module}, {"method", method}, {"args", std::move(args)}};
    return SendLine(request.dump(), timeout);
}

Answer HostHarness::SendLine(const std::string& line, std::chrono::milliseconds timeout) {
    const auto parsed = Platform::TryParseJson(line);
    const Json* id = parsed ? Platform::FindMember(*parsed, "id") : nullptr;
    // A line that doesn't parse or has no id waits for an answer whose id is null.
    std::string key = id ? id->dump() : "null";
    bridge_->HandleLine(line);
    // An answer that arrived during HandleLine is already stored, so this wait finds it at once.
    return WaitForAnswer(key, timeout, line);
}

Answer HostHarness::WaitForAnswer(const Json& id, std::chrono::milliseconds timeout) {
    return WaitForAnswer(id.dump(), timeout, "the id " + id.dump());
}

Answer HostHarness::WaitForAnswer(const std::string& key, std::chrono::milliseconds timeout, const std::string& what) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [&] { return answers_.count(key) != 0; }))
        throw std::runtime_error("No answer within the time-out for: " + what);
    Answer a = answers_[key];
    // Each answer is handed out once; a second wait for the same id needs a new line or times out.
    answers_.erase(key);
    return a;
}

Answer HostHarness::Request(Json request, std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(mutex_);
        // Replaces any id the caller put in the request.
        request["id"] = nextId_++;
    }
    return SendLine(request.dump(), timeout);
}

Json HostHarness::Constants(const std::string& module) {
    std::int64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
    }
    auto a = SendLine(Json({{"id", id}, {"constants", module}}).dump());
    if (!a.result) throw std::runtime_error("No constants for " + module);
    return *a.result;
}

Json HostHarness::Methods(const std::string& module) {
    std::int64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
    }
    auto a = SendLine(Json({{"id", id}, {"modules", true}}).dump());
    if (a.result)
        for (const auto& m : *a.result)
            if (m.value("name", Json()) == module) return m.at("methods");
    throw std::runtime_error("No module " + module);
}

std::vector<RecordedEvent> HostHarness::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<RecordedEvent> HostHarness::WaitForEvents(const std::string& name, std::size_t count,
                                                      std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::vector<RecordedEvent> found;
    // Recounts from the whole record on each wake-up, so events from before the call count too:
    // with one recorded and count 2, one more is enough. ClearEvents restarts the count.
    auto collect = [&] {
        found.clear();
        for (const auto& e : events_)
            if (e.name == name) found.push_back(e);
        return found.size() >= count;
    };
    if (!cv_.wait_for(lock, timeout, collect)) throw std::runtime_error("Event did not arrive in time: " + name);
    return found;
}

void HostHarness::ClearEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

std::vector<std::string> HostHarness::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

}  // namespace Velmo::Testing
