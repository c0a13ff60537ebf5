/*
 * Runs submitted work on detached threads that take items from one shared queue, oldest first.
 * Submit adds an item and either wakes an idle worker or starts a new one; Worker loops over the
 * queue until it retires or the pool stops. The queue, the counters and the stop flag are guarded
 * by mutex_, which is released while an item runs.
 */
#include "platform/core/ThreadPool.h"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <thread>

#include "platform/core/CallContext.h"
#include "platform/core/DiagnosticConsole.h"

namespace Velmo::Platform {

ThreadPool::ThreadPool(std::size_t coreThreads) : core_(coreThreads == 0 ? 1 : coreThreads) {}

ThreadPool::~ThreadPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    cv_.notify_all();
    drained_.wait(lock, [this] { return threads_ == 0; });
}

ThreadPool& ThreadPool::Default() {
    static ThreadPool* pool = new ThreadPool(std::thread::hardware_concurrency());
    return *pool;
}

void ThreadPool::Submit(std::function<void()> work) {
    work = CallContext::Bind(std::move(work));  // the work goes on for the call that handed it over
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    // Grow when no worker is free to take this item.
    if (idle_ < queue_.size()) {
        // Counted here under the lock, not in the new thread, so the destructor also waits for a
        // worker that has not begun. With one idle worker and two queued items, a second thread
        // starts.
        ++threads_;
        std::thread([this] { Worker(); }).detach();
    } else {
        cv_.notify_one();
    }
}

std::size_t ThreadPool::ThreadCount() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

void ThreadPool::Worker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            // Stopping is looked at only when the queue is empty, so items already queued still
            // run.
            if (stopping_) break;
            ++idle_;
            bool woke = cv_.wait_for(lock, std::chrono::seconds(30), [this] { return !queue_.empty() || stopping_; });
            --idle_;
            if (!woke && threads_ > core_) break;  // surplus worker retires
            continue;
        }
        auto work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            work();
        } catch (const std::exception& e) {
            DiagnosticConsole::WriteLine(fmt::format("velmo: unhandled exception on a pool thread: {}", e.what()));
        } catch (...) {
            DiagnosticConsole::WriteLine("velmo: unhandled exception on a pool thread");
        }
        lock.lock();
    }
    if (--threads_ == 0) drained_.notify_all();
}

}  // namespace Velmo::Platform
