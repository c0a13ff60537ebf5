#pragma once
// Work that must run in order but not on the caller's thread: items run one at a time, in the order they
// were posted, on the thread pool. A queue with nothing to do holds no thread; one that is busy keeps a
// single pool thread until it has run dry, so a burst of items costs one hand-over, not one each.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/core/ThreadPool.h"

namespace Velmo::Platform {

class SerialQueue {
public:
    explicit SerialQueue(ThreadPool& pool = ThreadPool::Default());
    ~SerialQueue();  // waits for the items posted so far
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // An item that throws is reported on standard error; the items after it still run.
    void Post(std::function<void()> work);
    // Blocks until every item posted so far has run. Never called from an item of this queue.
    void WaitIdle();

private:
    void Drain();

    ThreadPool& pool_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> items_;
    bool draining_ = false;
};

}  // namespace Velmo::Platform
