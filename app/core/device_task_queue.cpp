/*
 * One mutex guards the codes, both ticket counters, the running flag and the wake hook, and every
 * method takes it, so each call is atomic with respect to the others.
 */
#include "app/core/device_task_queue.h"

#include <utility>

namespace vantrel {

uint64_t DeviceTaskQueue::Queue(int code) {
    MutexLock lock(mutex_);
    codes_.push_back(code);
    // Under the lock: the worker clears the hook under it too before it goes away.
    if (onQueued_) onQueued_();
    // Pre-increment makes tickets start at 1. After three Queue calls and one RemoveFront, Removed
    // is 1, so ticket 1 is done.
    return ++queued_;
}

uint64_t DeviceTaskQueue::Removed() const {
    MutexLock lock(mutex_);
    return removed_;
}

void DeviceTaskQueue::SetOnQueued(std::function<void()> onQueued) {
    MutexLock lock(mutex_);
    onQueued_ = std::move(onQueued);
}

std::optional<int> DeviceTaskQueue::Front() const {
    MutexLock lock(mutex_);
    if (codes_.empty()) return std::nullopt;
    return codes_.front();
}

void DeviceTaskQueue::MarkFrontRunning() {
    MutexLock lock(mutex_);
    // On an empty queue the flag stays false, so HasWaitingTask never discounts a task that is not
    // there.
    frontRunning_ = !codes_.empty();
}

void DeviceTaskQueue::RemoveFront() {
    MutexLock lock(mutex_);
    frontRunning_ = false;
    if (codes_.empty()) return;
    codes_.pop_front();
    ++removed_;
}

bool DeviceTaskQueue::HasWaitingTask() const {
    MutexLock lock(mutex_);
    // Example: three codes with the front running gives 3 > 1, true. One code that is running
    // gives 1 > 1, false.
    return codes_.size() > (frontRunning_ ? 1u : 0u);
}

bool DeviceTaskQueue::Empty() const {
    MutexLock lock(mutex_);
    return codes_.empty();
}

size_t DeviceTaskQueue::Size() const {
    MutexLock lock(mutex_);
    return codes_.size();
}

} // namespace vantrel
