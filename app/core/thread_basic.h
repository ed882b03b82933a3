// CThreadBasic: a thread that calls its body once or periodically until asked to stop.
#pragma once

#include "app/core/thread_annotations.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace vantrel {

class CThreadBasic {
public:
    static constexpr std::chrono::milliseconds kStopWait{1000};

    CThreadBasic() = default;
    virtual ~CThreadBasic();
    CThreadBasic(const CThreadBasic&) = delete;
    CThreadBasic& operator=(const CThreadBasic&) = delete;

    // Starts the thread unless it runs already. Looping: call Run, sleep `period`, repeat.
    bool Start(std::chrono::milliseconds period, bool looping = true) EXCLUDES(mutex_);
    // Asks the thread to stop and waits at most one second for it to finish; true when it did.
    // A thread still busy after that is joined by Join or the destructor.
    bool Stop() EXCLUDES(mutex_);
    bool IsRunning() const EXCLUDES(mutex_);
    std::chrono::steady_clock::time_point StartTime() const EXCLUDES(mutex_);
    // Ends an idle wait (see IdleUntil) so that the body runs at once; any thread may call it.
    void Wake() EXCLUDES(mutex_);

protected:
    // The body; called on the thread.
    virtual void Run() = 0;
    // Looping threads: once a period has ended the thread runs again at once, unless this says
    // it has nothing to do before a later time; Wake ends that idle wait early. On the thread.
    virtual std::chrono::steady_clock::time_point IdleUntil(std::chrono::steady_clock::time_point periodEnd) {
        return periodEnd;
    }
    // Sleeps on the thread, waking early when a stop is asked. False when stopping.
    bool SleepFor(std::chrono::milliseconds duration) EXCLUDES(mutex_);
    bool SleepUntil(std::chrono::steady_clock::time_point when) EXCLUDES(mutex_);
    // Waits for the thread without limit. A derived class calls it in its destructor, so that
    // the thread never calls Run on a half-destroyed object.
    void Join() EXCLUDES(mutex_);

private:
    void ThreadMain() EXCLUDES(mutex_);
    // The idle wait: until `when`, a Wake or a stop. False when stopping.
    bool WaitForWake(std::chrono::steady_clock::time_point when) EXCLUDES(mutex_);

    mutable Mutex mutex_;
    std::condition_variable_any wake_;     // stop requests and wakes
    std::condition_variable_any finished_; // the thread left
    bool running_ GUARDED_BY(mutex_) = false;
    bool done_ GUARDED_BY(mutex_) = true;
    bool woken_ GUARDED_BY(mutex_) = false;
    bool looping_ GUARDED_BY(mutex_) = true;
    std::chrono::milliseconds period_ GUARDED_BY(mutex_){0};
    std::chrono::steady_clock::time_point startTime_ GUARDED_BY(mutex_){};
    // Started and joined by the controlling thread only.
    std::thread thread_;
};

} // namespace vantrel
