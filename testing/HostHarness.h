#pragma once
// Test harness: builds a JavaScript instance from given package providers, drives it through the message
// bridge as the JavaScript side would, records every event, and waits on answers with a time-out.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/react/MessageBridge.h"
#include "platform/react/ReactInstance.h"

namespace Velmo::Testing {

using Velmo::Platform::Json;

struct Answer {
    Json id;
    std::optional<Json> result;
    std::optional<std::string> error;
    bool ok() const { return result.has_value(); }
};

struct RecordedEvent {
    std::string emitter;
    std::string name;
    Json args;
    Json tag;  // a view's event: the view's tag (null otherwise)
};

class HostHarness {
public:
    explicit HostHarness(std::vector<std::shared_ptr<Platform::React::IReactPackageProvider>> providers,
                         Platform::React::ReactInstanceSettings settings = {});
    ~HostHarness();

    // Sends a call and waits for its answer (fails the test's expectation through an exception on time-out).
    Answer Call(const std::string& module, const std::string& method, Json args = Json::array(),
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Sends a raw line; returns every answer line produced for it, parsed (a line with an id yields one).
    Answer SendLine(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits for the answer of a line with that id that went to Bridge().HandleLine directly.
    Answer WaitForAnswer(const Json& id, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    Json Constants(const std::string& module);
    // The module's methods as the bridge lists them: [{"name":..,"kind":..}, ...] in registration order.
    Json Methods(const std::string& module);
    // Sends any request object (a "ui" request, "viewManagers") with the next id and waits for its answer.
    Answer Request(Json request, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::vector<RecordedEvent> Events() const;
    // Waits until an event of that name has arrived `count` times in all; returns the events of that name.
    std::vector<RecordedEvent> WaitForEvents(const std::string& name, std::size_t count = 1,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void ClearEvents();

    Platform::React::ReactInstance& Instance() { return *instance_; }
    Platform::React::MessageBridge& Bridge() { return *bridge_; }
    std::vector<std::string> Lines() const;  // every line written, in order

private:
    void OnLine(const std::string& line);
    Answer WaitForAnswer(const std::string& key, std::chrono::milliseconds timeout, const std::string& what);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    std::vector<RecordedEvent> events_;
    std::map<std::string, Answer> answers_;  // by dumped id
    std::int64_t nextId_ = 1;
    std::unique_ptr<Platform::React::MessageBridge> bridge_;
    std::unique_ptr<Platform::React::ReactInstance> instance_;
};

}  // namespace Velmo::Testing
