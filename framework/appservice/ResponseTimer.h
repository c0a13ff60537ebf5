#pragma once
// Bounds the time the JavaScript side may take to answer a request that arrived on an inbound app-service
// connection: one pending timer per app-service name. Between an answer (StopTimer) and the expiry of the
// same timer exactly one wins: either StopTimer reports true and the expiry action does not run, or the
// action runs and a later StopTimer reports false.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/core/Clock.h"

namespace QX::AppFramework::AppService {

class ResponseTimer {
public:
    static constexpr std::int32_t responseTimeout = 5000;  // milliseconds
    using Handler = std::function<void(const std::string& appServiceName)>;

    ResponseTimer() = default;
    ~ResponseTimer();  // cancels pending timers
    ResponseTimer(const ResponseTimer&) = delete;
    ResponseTimer& operator=(const ResponseTimer&) = delete;

    // The process-wide timer; never destroyed.
    static ResponseTimer& Instance();

    // Starts a timer on the process clock unless the name already has one (whose deadline then stays).
    // An empty name is an invalid argument.
    void StartTimer(const std::string& appServiceName, Handler handler);
    // hasTimer: whether a pending timer existed; it is stopped and forgotten. An empty name is an invalid
    // argument.
    void StopTimer(const std::string& appServiceName, bool& hasTimer);

    // Forgets every pending timer without touching the clocks they were made on (tests only).
    void ResetForTesting();

private:
    struct Pending {
        std::uint64_t generation;
        ::Velmo::Platform::Clock* clock;
        ::Velmo::Platform::Clock::TimerId id;
    };
    void OnTimerElapsed(const std::string& appServiceName, std::uint64_t generation, const Handler& handler);

    std::mutex mutex_;
    std::map<std::string, Pending> WaitingForReponse;
    std::uint64_t nextGeneration_ = 1;
};

}  // namespace QX::AppFramework::AppService
