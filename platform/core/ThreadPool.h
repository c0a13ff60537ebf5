#pragma once
// Process-wide pool for blocking work. It grows whenever every worker is busy, because long-running
// service commands hold a worker each; idle workers beyond the core size retire after a while. Work runs
// with the CallContext of the code that submitted it.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <type_traits>

namespace Velmo::Platform {

class ThreadPool {
public:
    explicit ThreadPool(std::size_t coreThreads = 4);
    ~ThreadPool();  // waits for queued work to finish
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    static ThreadPool& Default();  // never destroyed

    void Submit(std::function<void()> work);

    // Runs fn on the pool; its result or exception arrives through the future.
    template <class F>
    auto Run(F&& fn) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
        auto future = task->get_future();
        Submit([task] { (*task)(); });
        return future;
    }

    std::size_t ThreadCount() const;

private:
    void Worker();
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable drained_;
    std::deque<std::function<void()>> queue_;
    std::size_t core_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace Velmo::Platform
