#include "app/core/device_task_queue.h"

namespace vantrel {

uint64_t DeviceTaskQueue::Queue(int code) {
    MutexLock lock(mutex_);
    codes_.push_back(code);
    return ++queued_;
}

uint64_t DeviceTaskQueue::Removed() const {
    MutexLock lock(mutex_);
    return removed_;
}

std::optional<int> DeviceTaskQueue::Front() const {
    MutexLock lock(mutex_);
    if (codes_.empty()) return std::nullopt;
    return codes_.front();
}

void DeviceTaskQueue::RemoveFront() {
    MutexLock lock(mutex_);
    if (codes_.empty()) return;
    codes_.pop_front();
    ++removed_;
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
