/*
 * Runs posted functions one after another on a thread of the dispatcher's own. Posting appends to
 * a queue under the state's mutex; the thread's Run loop swaps out the whole queue and works
 * through it without the lock. The thread co-owns the state, while delayed work refers to it only
 * weakly. Stopping refuses new work but lets the loop empty the queue first.
 */
#include "platform/core/Dispatcher.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <pthread.h>

#include "platform/core/CallContext.h"
#include "platform/core/DiagnosticConsole.h"

namespace Velmo::Platform {

namespace {
thread_local Dispatcher* current = nullptr;
}  // namespace

struct Dispatcher::State {
    std::string name;
    Clock* clock;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    bool sleeping = false;
    std::thread thread;
    std::thread::id id;
    // Mirrors the queue's size so that the spin in Run can watch for work without the mutex. It is
    // only a hint: what to do is decided on queue and stopping under the lock.
    std::atomic<std::size_t> queued{0};

    bool Enqueue(std::function<void()> work) {
        std::lock_guard lock(mutex);
        if (stopping) return false;
        queue.push_back(std::move(work));
        queued.store(queue.size(), std::memory_order_release);
        // A loop that is working or spinning looks at the queue again under the lock before it
        // sleeps, so only a sleeping one needs the signal.
        if (sleeping) cv.notify_one();
        return true;
    }
    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (queue.empty() && !stopping) {
                // Calls tend to come in bursts: look again for a short while before sleeping, which saves
                // the wake-up latency of the next item.
                lock.unlock();
                auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
                while (queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until) {}
                lock.lock();
                sleeping = true;
                // The condition is tested before the first sleep, so work or a stop that arrived
                // during the spin is not missed.
                cv.wait(lock, [this] { return stopping || !queue.empty(); });
                sleeping = false;
            }
            // Reached with an empty queue only when stopping. If items are still queued at the
            // stop, the loop goes on and runs them first.
            if (queue.empty()) return;
            // Take everything queued at once: one lock round per burst instead of one per item.
            std::deque<std::function<void()>> batch;
            batch.swap(queue);
            queued.store(0, std::memory_order_release);
            lock.unlock();
            for (auto& work : batch) {
                try {
                    work();
                } catch (const std::exception& e) {
                    DiagnosticConsole::WriteLine(
                        fmt::format("velmo: unhandled exception on dispatcher {}: {}", name, e.what()));
                } catch (...) {
                    DiagnosticConsole::WriteLine(fmt::format("velmo: unhandled exception on dispatcher {}", name));
                }
            }
            // Destroys the items before the lock is taken again: a captured object whose
            // destructor posts here would otherwise lock a mutex this thread already holds.
            batch.clear();
            lock.lock();
        }
    }
};

Dispatcher::Dispatcher(std::string name, Clock& clock) : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->clock = &clock;
    std::promise<void> started;
    auto ready = started.get_future();
    // The thread holds the state too, so a dispatcher destroyed by its own work item leaves it valid.
    state_->thread = std::thread([this, s = state_, &started] {
        s->id = std::this_thread::get_id();
        current = this;
        // Linux takes at most 15 characters plus the terminator and refuses a longer name.
        pthread_setname_np(pthread_self(), s->name.substr(0, 15).c_str());
        started.set_value();
        s->Run();
    });
    // HasThreadAccess reads the id without a lock, so the constructor must not return before the
    // thread has stored it.
    ready.wait();
}

Dispatcher::~Dispatcher() {
    if (HasThreadAccess()) current = nullptr;  // destroyed by its own work: what is left runs without it
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        // Ends the spin in Run at once; here the value is a signal, not a count.
        state_->queued.store(1, std::memory_order_release);
        state_->cv.notify_all();
    }
    // A thread cannot join itself. Detached, it finishes the queue on its own reference to the
    // state.
    if (state_->thread.get_id() == std::this_thread::get_id()) {
        state_->thread.detach();
    } else {
        state_->thread.join();
    }
}

// Posted work goes on for the call that posted it.
void Dispatcher::Post(std::function<void()> work) { state_->Enqueue(CallContext::Bind(std::move(work))); }

bool Dispatcher::TryPost(std::function<void()> work) { return state_->Enqueue(std::move(work)); }

void Dispatcher::PostDelayed(Duration delay, std::function<void()> work) {
    // A pending timer must not keep the state alive: once it is gone, the callback does nothing.
    std::weak_ptr<State> weak = state_;
    state_->clock->ScheduleAfter(delay, [weak, work = CallContext::Bind(std::move(work))]() mutable {
        if (auto s = weak.lock()) s->Enqueue(std::move(work));
    });
}

bool Dispatcher::HasThreadAccess() const { return std::this_thread::get_id() == state_->id; }

Dispatcher* Dispatcher::Current() { return current; }

const std::string& Dispatcher::Name() const { return state_->name; }

void Dispatcher::RunSync(const std::function<void()>& work) {
    // Queueing here would wait for an item that cannot start until the current one returns.
    if (HasThreadAccess()) {
        work();
        return;
    }
    std::promise<void> done;
    auto f = done.get_future();
    // Capturing locals by reference holds because f.get() keeps this frame alive until the work
    // has ended; it also rethrows the work's exception to the caller.
    bool queued = state_->Enqueue(CallContext::Bind([&] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    }));
    // Refused work would never fulfil the promise, so this must come before the wait.
    if (!queued) throw std::runtime_error("The dispatcher " + state_->name + " has shut down.");
    f.get();
}

}  // namespace Velmo::Platform
