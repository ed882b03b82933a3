// Work handed to the window's thread from other threads (the device worker, the socket that
// takes vantrelctl's commands). Controls are touched on that thread only.
#pragma once

#include "app/core/thread_annotations.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace vantrel::ui {

class UiThread {
public:
    // `wake` asks the window's thread to call RunPending soon (posts a window message); any thread.
    explicit UiThread(std::function<void()> wake);
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Runs `job` on the window's thread later; dropped after Shutdown.
    void Post(std::function<void()> job);
    // Runs `job` on the window's thread and waits for it; on that thread itself it runs at once.
    // Nothing when the window shut down first (the caller takes that as "cancelled").
    template <typename T>
    std::optional<T> Call(std::function<T()> job) {
        if (OnUiThread()) return job();
        auto result = std::make_shared<std::promise<std::optional<T>>>();
        std::future<std::optional<T>> answer = result->get_future();
        if (!Enqueue([job = std::move(job), result] { result->set_value(job()); },
                     [result] { result->set_value(std::nullopt); }))
            return std::nullopt;
        return answer.get();
    }

    // On the window's thread: runs every job posted so far.
    void RunPending();
    // Runs nothing more; callers waiting in Call get nothing. Window's thread, at teardown.
    void Shutdown();
    bool OnUiThread() const;

private:
    struct Job {
        std::function<void()> run;
        std::function<void()> cancel; // a Call's waiter is released with nothing
    };
    bool Enqueue(std::function<void()> run, std::function<void()> cancel = {});

    std::function<void()> wake_;
    const std::thread::id owner_;
    mutable Mutex mutex_;
    std::deque<Job> jobs_ GUARDED_BY(mutex_);
    bool shutDown_ GUARDED_BY(mutex_) = false;
};

} // namespace vantrel::ui
