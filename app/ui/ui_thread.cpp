/*
 * Jobs from any thread are queued under the mutex, and wake_ prompts the owning thread to drain
 * them with RunPending. Once Shutdown runs, nothing more is queued or run, and each dropped job's
 * cancel fires so that Call waiters return empty.
 */
#include "app/ui/ui_thread.h"

#include <thread>

namespace vantrel::ui {

// The thread that constructs this object is the one that OnUiThread and Call treat as the window's
// thread.
UiThread::UiThread(std::function<void()> wake) : wake_(std::move(wake)), owner_(std::this_thread::get_id()) {}

UiThread::~UiThread() {
    Shutdown();
}

bool UiThread::OnUiThread() const {
    return std::this_thread::get_id() == owner_;
}

void UiThread::Post(std::function<void()> job) {
    Enqueue(std::move(job));
}

bool UiThread::Enqueue(std::function<void()> run, std::function<void()> cancel) {
    {
        MutexLock lock(mutex_);
        if (shutDown_) {
            if (cancel) cancel();
            return false;
        }
        jobs_.push_back({std::move(run), std::move(cancel)});
    }
    if (wake_) wake_();
    return true;
}

void UiThread::RunPending() {
    for (;;) {
        Job job;
        {
            MutexLock lock(mutex_);
            // shutDown_ is rechecked on each pass, so a job that calls Shutdown stops the loop.
            if (jobs_.empty() || shutDown_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job.run(); // unlocked: a job may post more, or open a modal loop that runs RunPending again
    }
}

void UiThread::Shutdown() {
    std::deque<Job> dropped;
    {
        MutexLock lock(mutex_);
        shutDown_ = true;
        dropped.swap(jobs_);
    }
    for (Job& job : dropped)
        if (job.cancel) job.cancel();
}

} // namespace vantrel::ui
