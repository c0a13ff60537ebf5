#pragma once
// The JavaScript side's door, as JSON lines. Requests:
//   {"id":1,"module":"M","method":"m","args":[...]}  -> {"id":1,"result":<value>} or {"id":1,"error":"<text>"}
//   {"id":2,"constants":"M"}                          -> {"id":2,"result":{...}}
//   {"id":3,"modules":true}                           -> {"id":3,"result":[{"name":..,"methods":[..]}]}
//   {"id":4,"ui":"create",...}                        -> the views' requests (UIManager), on the UI thread
//   {"id":5,"viewManagers":true}                      -> the view managers in registration order
//   {"id":6,"simulate":{"<kind>":...}}               -> the simulation added for <kind> with AddSimulation
//   {"id":7,"<key>":...} for a key added with AddHandler (the host adds "host")
// Events are written as {"event":"name","emitter":"RCTDeviceEventEmitter","args":[...]}, a view's as
// {"event":"topChange","emitter":"RCTEventEmitter","tag":12,"args":<payload>}, the dialog host's as
// {"event":"dialogOpened","emitter":"XamlDialogHost","args":{"dialog":D,"type":"ContentDialog"}}.
// Every line gets exactly one answer; bad input is answered with an error, and the bridge keeps serving.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/react/ReactInstance.h"

namespace Velmo::Platform::React {

class MessageBridge {
public:
    using LineSink = std::function<void(const std::string& line)>;
    // A custom request: given the whole request, returns the result or throws for an error answer.
    using Handler = std::function<JSValue(const JSValue& request)>;

    explicit MessageBridge(LineSink out);

    void Attach(ReactInstance* instance);
    void AddHandler(std::string key, Handler handler);
    // A "simulate" request changes the simulated machine while the application runs. Its object names one
    // kind ({"audio":"setDevice",...}); the simulation added for that kind gets the object and returns the
    // result or throws for an error answer. Each stand-in that can be driven this way adds its kind.
    using Simulation = std::function<JSValue(const JSValue& simulate)>;
    void AddSimulation(std::string kind, Simulation simulation);

    // Thread-safe; answers through the sink, possibly later and from another thread.
    void HandleLine(std::string_view line);

    // The instance's event sink: writes one event line.
    void EmitEvent(const std::string& emitter, const std::string& name, const JSValue& args);
    EventSink MakeEventSink();

    // Blocks until every request taken so far has been answered. A call whose CallContext was abandoned
    // (the application ends on its behalf) no longer counts; its answer is still written if it comes.
    void WaitIdle();
    bool WaitIdle(std::chrono::milliseconds timeout);  // false when requests are still open then
    std::size_t Pending() const { return pending_.load(); }

private:
    JSValue Simulate(const JSValue& simulate);
    void Answer(const JSValue& id, const char* key, JSValue value);
    void Done();

    LineSink out_;
    std::atomic<ReactInstance*> instance_{nullptr};
    std::mutex handlersMutex_;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, Simulation> simulations_;
    std::atomic<std::size_t> pending_{0};
    std::mutex idleMutex_;
    std::condition_variable idle_;
};

}  // namespace Velmo::Platform::React
