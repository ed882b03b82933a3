#include "app/core/thread_basic.h"

namespace vantrel {

CThreadBasic::~CThreadBasic() {
    Join();
}

bool CThreadBasic::Start(std::chrono::milliseconds period, bool looping) {
    {
        MutexLock lock(mutex_);
        if (running_) return false;
    }
    if (thread_.joinable()) thread_.join(); // an earlier run that outlived its stop
    MutexLock lock(mutex_);
    period_ = period;
    looping_ = looping;
    startTime_ = std::chrono::steady_clock::now();
    done_ = false;
    woken_ = false;
    running_ = true;
    thread_ = std::thread([this] { ThreadMain(); });
    return true;
}

bool CThreadBasic::Stop() {
    bool finished;
    {
        MutexLock lock(mutex_);
        if (!running_) return done_;
        running_ = false;
        wake_.notify_all();
        finished = finished_.wait_for(mutex_, kStopWait, [this]() REQUIRES(mutex_) { return done_; });
    }
    if (finished && thread_.joinable()) thread_.join();
    return finished;
}

void CThreadBasic::Join() {
    {
        MutexLock lock(mutex_);
        running_ = false;
        wake_.notify_all();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool CThreadBasic::IsRunning() const {
    MutexLock lock(mutex_);
    return running_;
}

std::chrono::steady_clock::time_point CThreadBasic::StartTime() const {
    MutexLock lock(mutex_);
    return startTime_;
}

void CThreadBasic::Wake() {
    MutexLock lock(mutex_);
    woken_ = true;
    wake_.notify_all();
}

bool CThreadBasic::SleepFor(std::chrono::milliseconds duration) {
    MutexLock lock(mutex_);
    return !wake_.wait_for(mutex_, duration, [this]() REQUIRES(mutex_) { return !running_; });
}

bool CThreadBasic::SleepUntil(std::chrono::steady_clock::time_point when) {
    MutexLock lock(mutex_);
    return !wake_.wait_until(mutex_, when, [this]() REQUIRES(mutex_) { return !running_; });
}

bool CThreadBasic::WaitForWake(std::chrono::steady_clock::time_point when) {
    MutexLock lock(mutex_);
    wake_.wait_until(mutex_, when, [this]() REQUIRES(mutex_) { return woken_ || !running_; });
    woken_ = false;
    return running_;
}

void CThreadBasic::ThreadMain() {
    bool looping;
    std::chrono::milliseconds period;
    {
        MutexLock lock(mutex_);
        looping = looping_;
        period = period_;
    }
    if (!looping) {
        Run();
    } else {
        // The period is kept from start to start, so a body that takes a few milliseconds does
        // not stretch it.
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            {
                MutexLock lock(mutex_);
                if (!running_) break;
            }
            Run();
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (next < now) next = now; // a long task: the next period starts at once
            if (!SleepUntil(next)) break;
            // A wake before this point is answered by the check below, so it is not kept.
            {
                MutexLock lock(mutex_);
                woken_ = false;
            }
            const auto idle = IdleUntil(next);
            if (idle > next) {
                // Nothing to do: sleep until there is, rather than waking every period.
                if (!WaitForWake(idle)) break;
                next = std::chrono::steady_clock::now();
            }
        }
    }
    MutexLock lock(mutex_);
    done_ = true;
    finished_.notify_all();
}

} // namespace vantrel
