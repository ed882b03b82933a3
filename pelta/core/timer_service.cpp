/*
 * Runs every timer on one background thread that the constructor starts. Start stores an Entry
 * under a fresh token and pushes its deadline onto a min-heap. Run takes the earliest deadline,
 * waits on wake_ until it is due, and then calls the callback with the mutex released. Stop only
 * erases the entry, and Run and Push treat a deadline as stale once its entry is gone or its due
 * no longer matches. running_ and finished_ let Stop wait until a callback already running on the
 * timer thread has returned.
 */
#include "pelta/core/timer_service.h"

#include <algorithm>

namespace Pelta {

TimerService& TimerService::Instance() {
    static TimerService service;
    return service;
}

TimerService::TimerService() : thread_([this] { Run(); }) {}

TimerService::~TimerService() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

uint64_t TimerService::Start(unsigned periodMs, std::function<void()> callback, bool oneShot) {
    // A zero period becomes 1 ms, so a periodic timer always waits a little between firings
    // instead of spinning the thread.
    const auto period = std::chrono::milliseconds(std::max(1u, periodMs));
    uint64_t token;
    {
        std::lock_guard lock(mutex_);
        token = next_++;
        const Clock::time_point due = Clock::now() + period;
        entries_[token] = Entry{due, period, oneShot, std::move(callback)};
        Push(due, token);
    }
    wake_.notify_all();
    return token;
}

void TimerService::Push(Clock::time_point due, uint64_t token) {
    // Stopped timers leave their deadlines behind; drop them before they outnumber the live ones.
    if (heap_.size() > 2 * entries_.size() + 64) {
        std::erase_if(heap_, [&](const Deadline& d) {
            auto it = entries_.find(d.token);
            return it == entries_.end() || it->second.due != d.due;
        });
        std::make_heap(heap_.begin(), heap_.end(), std::greater<>());
    }
    heap_.push_back({due, token});
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
}

void TimerService::Stop(uint64_t token) {
    std::unique_lock lock(mutex_);
    entries_.erase(token);
    // From inside a callback running_ equals this token until that callback returns, so waiting
    // would deadlock. Erasing is enough here, because the deadline Run already pushed for the next
    // period is now stale.
    if (std::this_thread::get_id() == thread_.get_id()) return;
    finished_.wait(lock, [&] { return running_ != token; });
}

size_t TimerService::Pending() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void TimerService::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (heap_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const Deadline next = heap_.front();
        auto found = entries_.find(next.token);
        if (found == entries_.end() || found->second.due != next.due) { // stopped, or moved on
            std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
            heap_.pop_back();
            continue;
        }
        if (Clock::now() < next.due) {
            // Start notifies wake_, so a newly started timer with an earlier deadline ends this
            // wait. The loop then reads the heap front again either way.
            wake_.wait_until(lock, next.due);
            continue;
        }
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
        heap_.pop_back();
        const uint64_t token = next.token;
        Entry& e = found->second;
        // A copy: the entry may go while the lock is released.
        std::function<void()> callback = e.callback;
        if (e.oneShot) {
            entries_.erase(found);
        } else {
            e.due += e.period;
            // After a long stall, skip the missed periods instead of firing a burst.
            if (e.due < Clock::now()) e.due = Clock::now() + e.period;
            Push(e.due, token);
        }
        running_ = token;
        lock.unlock();
        callback();
        lock.lock();
        running_ = 0;
        finished_.notify_all();
    }
}

} // namespace Pelta
