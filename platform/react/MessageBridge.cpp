/*
 * Turns request lines into answers and events, written as JSON lines through one sink. HandleLine
 * counts a request in pending_, picks its kind by the members present, and the count drops through
 * Done once the answer is written or the call is abandoned; WaitIdle sleeps on that count. The
 * built-in kinds are tested before the added handlers, so a handler key never overrides them.
 * Handlers and simulations share one mutex, held for the lookup but not while they run.
 */
#include "platform/react/MessageBridge.h"

#include <stdexcept>

#include "platform/core/CallContext.h"
#include "platform/react/UIManager.h"

namespace Velmo::Platform::React {

namespace {

// A call in flight: open until it is answered or abandoned (the application ends on its behalf), whichever
// comes first. An answer that comes after an abandon is still written.
class OpenCall final : public CallContext {
public:
    explicit OpenCall(std::function<void()> close) : close_(std::move(close)) {}
    void Abandon() override { Close(); }
    // An answer and an abandon can race on different threads. The exchange lets just the first one
    // run close_, so one call lowers pending_ once; a second decrement at zero would wrap the
    // unsigned count and leave WaitIdle blocked.
    void Close() {
        if (!closed_.exchange(true)) close_();
    }

private:
    std::function<void()> close_;
    std::atomic<bool> closed_{false};
};

const char* KindName(MethodKind k) {
    switch (k) {
        case MethodKind::Promise:
            return "promise";
        case MethodKind::FireAndForget:
            return "fireAndForget";
        case MethodKind::Sync:
            return "sync";
    }
    return "promise";
}
}  // namespace

MessageBridge::MessageBridge(LineSink out) : out_(std::move(out)) {}

// The bridge keeps a plain pointer and does not own the instance, which must stay alive while
// requests use it. With null attached, calls and view requests are answered with an error.
void MessageBridge::Attach(ReactInstance* instance) { instance_.store(instance); }

// Adding a key a second time replaces its earlier handler.
void MessageBridge::AddHandler(std::string key, Handler handler) {
    std::lock_guard lock(handlersMutex_);
    handlers_[std::move(key)] = std::move(handler);
}

void MessageBridge::AddSimulation(std::string kind, Simulation simulation) {
    std::lock_guard lock(handlersMutex_);
    simulations_[std::move(kind)] = std::move(simulation);
}

// Copies the matching simulation out under the lock and runs it after release, so it may itself
// add handlers or simulations without deadlock. If the object names several kinds, the first in
// the map's sorted order wins.
JSValue MessageBridge::Simulate(const JSValue& simulate) {
    Simulation simulation;
    std::string kinds;
    {
        std::lock_guard lock(handlersMutex_);
        for (auto& [kind, s] : simulations_) {
            if (simulate.is_object() && simulate.contains(kind)) {
                simulation = s;
                break;
            }
            // Builds the list for the error text: kinds a and b give "a", "b", each in quotes.
            kinds += (kinds.empty() ? "\"" : ", \"") + kind + "\"";
        }
    }
    if (simulation) return simulation(simulate);
    if (kinds.empty()) throw std::invalid_argument("Nothing can be simulated here.");
    throw std::invalid_argument("Unknown simulation: \"simulate\" must be an object naming one of " + kinds + ".");
}

// The sink captures this bridge by pointer, so the bridge must outlive whoever holds the sink.
EventSink MessageBridge::MakeEventSink() {
    return [this](const std::string& emitter, const std::string& name, const JSValue& args) {
        EmitEvent(emitter, name, args);
    };
}

void MessageBridge::EmitEvent(const std::string& emitter, const std::string& name, const JSValue& args) {
    JSValue line = JSValue::object();
    line["event"] = name;
    line["emitter"] = emitter;
    // The shape is checked as well as the emitter: [12, {...}] becomes tag 12 with the object as
    // args, while an array of another size is written whole by the last branch.
    if (emitter == UIManager::EventEmitter && args.is_array() && args.size() == 2) {
        // A view's event: [tag, payload].
        line["tag"] = args[0];
        line["args"] = args[1];
    } else if (emitter == UIManager::DialogEmitter && args.is_array() && args.size() == 1) {
        // The dialog host's events carry one object.
        line["args"] = args[0];
    } else {
        line["args"] = args;
    }
    out_(DumpJs(line));
}

// Writes the line but leaves pending_ alone, so the caller must follow with Done or Close. In that
// order WaitIdle cannot return before the answer has reached the sink. No lock is held here, so
// the sink may be entered from several threads at once.
void MessageBridge::Answer(const JSValue& id, const char* key, JSValue value) {
    JSValue line = JSValue::object();
    line["id"] = id;
    line[key] = std::move(value);
    out_(DumpJs(line));
}

void MessageBridge::Done() {
    // Decrement under the lock: once WaitIdle sees zero, no Done is still touching the bridge.
    std::lock_guard lock(idleMutex_);
    // fetch_sub returns the count before the decrement, so 1 means this was the last open request.
    if (pending_.fetch_sub(1) == 1) idle_.notify_all();
}

void MessageBridge::WaitIdle() {
    std::unique_lock lock(idleMutex_);
    idle_.wait(lock, [this] { return pending_.load() == 0; });
}

bool MessageBridge::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(idleMutex_);
    return idle_.wait_for(lock, timeout, [this] { return pending_.load() == 0; });
}

void MessageBridge::HandleLine(std::string_view line) {
    // Blank lines carry nothing to answer.
    if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
    // From here on each way out must lower the count once, either through Done or, for a call
    // handed to the instance, through its OpenCall.
    pending_.fetch_add(1);
    // Read only through lookups that never insert a member (see FindMember).
    const auto parsed = TryParseJson(line);
    if (!parsed || !parsed->is_object()) {
        Answer(nullptr, "error", "The request is not a JSON object.");
        return Done();
    }
    const JSValue& request = *parsed;
    auto member = [&request](std::string_view key) { return FindMember(request, key); };
    const JSValue* idMember = member("id");
    // A copy, because the callbacks below may run after the parsed request is gone.
    JSValue id = idMember ? *idMember : JSValue(nullptr);
    if (!id.is_number() && !id.is_string()) {
        Answer(nullptr, "error", "The request has no id (a number or a text).");
        return Done();
    }
    // Loaded once, so the null checks and the uses below see the same instance even if Attach runs
    // meanwhile.
    auto* instance = instance_.load();
    try {
        const JSValue* module = member("module");
        const JSValue* method = member("method");
        // Either member alone marks the request as a call, so a missing partner is reported as
        // such and not as an unknown request.
        if (module || method) {
            if (!module || !method || !module->is_string() || !method->is_string()) {
                Answer(id, "error", "A call needs a \"module\" and a \"method\" text.");
                return Done();
            }
            const JSValue* argsMember = member("args");
            JSValue args = argsMember ? *argsMember : JSValue::array();
            if (!args.is_array()) {
                Answer(id, "error", "The \"args\" of a call must be an array.");
                return Done();
            }
            if (!instance) {
                Answer(id, "error", "The JavaScript instance is not loaded.");
                return Done();
            }
            // Everything the method does on the call's behalf, wherever it runs, can reach the call.
            auto call = std::make_shared<OpenCall>([this] { Done(); });
            CallContext::Scope scope(call);
            instance->Call(
                module->get<std::string>(), method->get<std::string>(), std::move(args),
                [this, id, call](JSValue v) {
                    // The answer goes out before the close for the sake of WaitIdle. Both
                    // callbacks share ownership of the call, which keeps it alive until the method
                    // has dropped them.
                    Answer(id, "result", std::move(v));
                    call->Close();
                },
                [this, id, call](std::string e) {
                    Answer(id, "error", std::move(e));
                    call->Close();
                });
            // No Done here: the call may still be running, and its Close lowers the count.
            return;
        }
        if (const JSValue* constants = member("constants")) {
            // A missing instance, a name that is not text and an unknown module all end as an
            // empty optional and share one error answer.
            auto c =
                instance && constants->is_string() ? instance->Constants(constants->get<std::string>()) : std::nullopt;
            if (c) {
                Answer(id, "result", *c);
            } else {
                Answer(
                    id, "error",
                    "Unknown module: " + (constants->is_string() ? constants->get<std::string>() : DumpJs(*constants)));
            }
            return Done();
        }
        // Only the member's presence counts, so "modules":false lists them too. Without an
        // instance the list is empty and not an error.
        if (member("modules")) {
            JSValue list = JSValue::array();
            if (instance) {
                for (const auto& m : instance->Modules()) {
                    JSValue methods = JSValue::array();
                    for (const auto& d : m.methods) methods.push_back({{"name", d.name}, {"kind", KindName(d.kind)}});
                    list.push_back({{"name", m.name}, {"methods", methods}});
                }
            }
            Answer(id, "result", std::move(list));
            return Done();
        }
        if (const JSValue* simulate = member("simulate")) {
            Answer(id, "result", Simulate(*simulate));
            return Done();
        }
        if (member("ui") || member("viewManagers")) {
            if (!instance) {
                Answer(id, "error", "The JavaScript instance is not loaded.");
            } else {
                // A request with both members is treated as a "ui" request.
                Answer(id, "result", member("ui") ? instance->HandleViewRequest(request) : instance->ViewManagers());
            }
            return Done();
        }
        // The handler is copied so that it runs without the lock and may call AddHandler. With
        // several matching keys, the first in sorted order is taken.
        Handler handler;
        {
            std::lock_guard lock(handlersMutex_);
            for (auto& [key, h] : handlers_)
                if (request.contains(key)) {
                    handler = h;
                    break;
                }
        }
        if (handler) {
            Answer(id, "result", handler(request));
            return Done();
        }
        Answer(id, "error", "Unknown request: expected a call, \"constants\", \"modules\" or \"simulate\".");
    } catch (const std::exception& e) {
        // This is how a throwing handler, simulation or instance request becomes an error answer;
        // control then falls through to the Done below.
        Answer(id, "error", e.what());
    }
    Done();
}

}  // namespace Velmo::Platform::React
