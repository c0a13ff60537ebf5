#include "framework/appservice/ResponseTimer.h"

#include <chrono>
#include <stdexcept>

#include "platform/core/Text.h"

namespace QX::AppFramework::AppService {

namespace {
void CheckName(const std::string& appServiceName) {
    if (appServiceName.empty())
        throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("appServiceName"));
}
}  // namespace

ResponseTimer& ResponseTimer::Instance() {
    static ResponseTimer* instance = new ResponseTimer();  // never destroyed: expiries may run during exit
    return *instance;
}

ResponseTimer::~ResponseTimer() {
    std::lock_guard lock(mutex_);
    for (const auto& [name, pending] : WaitingForReponse) pending.clock->Cancel(pending.id);
}

void ResponseTimer::StartTimer(const std::string& appServiceName, Handler handler) {
    CheckName(appServiceName);
    std::lock_guard lock(mutex_);
    if (WaitingForReponse.count(appServiceName) != 0) return;
    auto& clock = ::Velmo::Platform::Clock::Current();
    const std::uint64_t generation = nextGeneration_++;
    // The expiry takes this lock before it looks at the map, so it always finds the entry made here.
    auto id = clock.ScheduleAfter(std::chrono::milliseconds(responseTimeout),
                                  [this, appServiceName, generation, handler = std::move(handler)] {
                                      OnTimerElapsed(appServiceName, generation, handler);
                                  });
    WaitingForReponse.emplace(appServiceName, Pending{generation, &clock, id});
}

void ResponseTimer::StopTimer(const std::string& appServiceName, bool& hasTimer) {
    CheckName(appServiceName);
    std::lock_guard lock(mutex_);
    auto it = WaitingForReponse.find(appServiceName);
    hasTimer = it != WaitingForReponse.end();
    if (!hasTimer) return;
    // If the expiry has already started it waits for this lock and then finds its entry gone.
    it->second.clock->Cancel(it->second.id);
    WaitingForReponse.erase(it);
}

void ResponseTimer::OnTimerElapsed(const std::string& appServiceName, std::uint64_t generation,
                                   const Handler& handler) {
    {
        std::lock_guard lock(mutex_);
        auto it = WaitingForReponse.find(appServiceName);
        if (it == WaitingForReponse.end() || it->second.generation != generation) return;  // an answer came first
        WaitingForReponse.erase(it);
    }
    try {
        if (handler) handler(appServiceName);
    } catch (...) {
        // The expiry action's failure ends here; the map is already consistent.
    }
}

void ResponseTimer::ResetForTesting() {
    std::lock_guard lock(mutex_);
    WaitingForReponse.clear();
}

}  // namespace QX::AppFramework::AppService
