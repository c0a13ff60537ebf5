#pragma once
// An event with any number of handlers. Handlers are called in the order they were added, on the raising
// thread; a handler may add or remove handlers (the change applies from the next raise). The same handler
// may be added several times and then runs once per addition.
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Velmo::Platform::WinRT {

using EventToken = std::int64_t;

template <class... Args>
class TypedEvent {
public:
    using Handler = std::function<void(Args...)>;

    EventToken Add(Handler handler) {
        std::lock_guard lock(mutex_);
        EventToken token = next_++;
        handlers_.emplace_back(token, std::move(handler));
        return token;
    }
    EventToken operator()(Handler handler) { return Add(std::move(handler)); }

    void Remove(EventToken token) {
        std::lock_guard lock(mutex_);
        std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

    void Raise(Args... args) const {
        std::vector<std::pair<EventToken, Handler>> copy;
        {
            std::lock_guard lock(mutex_);
            copy = handlers_;
        }
        for (const auto& [token, handler] : copy) handler(args...);
    }

private:
    mutable std::mutex mutex_;
    EventToken next_ = 1;
    std::vector<std::pair<EventToken, Handler>> handlers_;
};

}  // namespace Velmo::Platform::WinRT
