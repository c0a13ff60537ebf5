/*
 * Runs posted functions in order on a shared pool by keeping at most one drain submitted or
 * running. draining_, guarded by mutex_, records whether there is one: Post submits a drain only
 * when it is false, and Drain clears it when the queue is empty.
 */
#include "platform/core/SerialQueue.h"

#include <exception>
#include <string>

#include "platform/core/DiagnosticConsole.h"

namespace Velmo::Platform {

SerialQueue::SerialQueue(ThreadPool& pool) : pool_(pool) {}

SerialQueue::~SerialQueue() { WaitIdle(); }

void SerialQueue::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(work));
    if (draining_) return;  // the running drain takes it
    draining_ = true;
    pool_.Submit([this] { Drain(); });
}

void SerialQueue::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !draining_; });
}

void SerialQueue::Drain() {
    std::unique_lock lock(mutex_);
    while (!items_.empty()) {
        auto work = std::move(items_.front());
        items_.pop_front();
        // Unlocked while the item runs, so that it can post to this queue.
        lock.unlock();
        try {
            work();
        } catch (const std::exception& e) {
            DiagnosticConsole::WriteLine(std::string("velmo: unhandled exception in queued work: ") + e.what());
        } catch (...) {
            DiagnosticConsole::WriteLine("velmo: unhandled exception in queued work");
        }
        work = nullptr;  // what the item holds goes before the next one runs
        lock.lock();
    }
    draining_ = false;
    // Signalled with the mutex held: once it is free, a waiting destructor may destroy idle_.
    idle_.notify_all();
}

}  // namespace Velmo::Platform
