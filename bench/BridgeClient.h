#pragma once
// A benchmark's client of the message bridge: an instance of the given packages behind a bridge, and a
// round trip that sends one line and spins on the answer, so the bridge and not the client's wake-up is
// measured.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/react/MessageBridge.h"
#include "platform/react/ReactInstance.h"

namespace Velmo::Bench {

class BridgeClient {
public:
    explicit BridgeClient(std::vector<std::shared_ptr<Platform::React::IReactPackageProvider>> providers) {
        instance_ = std::make_unique<Platform::React::ReactInstance>(Platform::React::ReactInstanceSettings{},
                                                                     std::move(providers), bridge_.MakeEventSink());
        instance_->Load();
        bridge_.Attach(instance_.get());
    }

    // Sends a request line and returns once an answer line has come (event lines are not answers).
    void RoundTrip(const std::string& line) {
        answered_.store(false, std::memory_order_relaxed);
        bridge_.HandleLine(line);
        while (!answered_.load(std::memory_order_acquire)) {}
    }
    // Whether any answer so far was a rejection.
    bool Failed() const { return failed_.load(); }

private:
    std::atomic<bool> answered_{false};
    std::atomic<bool> failed_{false};
    Platform::React::MessageBridge bridge_{[this](const std::string& line) {
        if (line.rfind(R"({"id":)", 0) != 0) return;
        if (auto comma = line.find(','); comma != std::string::npos && line.compare(comma, 9, R"(,"error":)") == 0)
            failed_.store(true);
        answered_.store(true, std::memory_order_release);
    }};
    std::unique_ptr<Platform::React::ReactInstance> instance_;
};

}  // namespace Velmo::Bench
