// The first-in first-out queue of device task codes. Any thread appends; only the device
// worker looks at and removes the front.
#pragma once

#include "app/core/thread_annotations.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace vantrel {

enum DeviceTask : int {
    kInitialScan = 1,
    kDeviceArrived = 2,
    kDeviceRemoved = 3,
    kSelectModel = 4,
    kSyncDevice = 5,
    kWriteKeys = 6,
    kApplyLight = 7,
    kWriteKeyColours = 8,
    kFactoryReset = 10,
    kCheckSoftwareUpdate = 12,
    kCheckFirmwareUpdate = 13,
    kDownloadSoftware = 14,
    kDownloadFirmwareTool = 15,
    kRunFirmwareTool = 16,
};

class DeviceTaskQueue {
public:
    // Never refuses: callers that must not pile up requests test Empty first. Returns the task's
    // ticket: its place among every task ever queued (1, 2, ...).
    uint64_t Queue(int code);
    // How many tasks have left the queue: a ticket up to this number is done.
    uint64_t Removed() const;
    std::optional<int> Front() const;
    // The worker has started the front task: it has read, or is reading, the stored state.
    void MarkFrontRunning();
    void RemoveFront();
    // A task waits that has not started yet: it will still read the newest stored state.
    bool HasWaitingTask() const;
    bool Empty() const;
    size_t Size() const;
    // Called (under the queue's lock, so it must not queue) each time a code is queued: the
    // worker sleeps while idle and is woken by it. Empty to stop.
    void SetOnQueued(std::function<void()> onQueued);

private:
    mutable Mutex mutex_;
    std::deque<int> codes_ GUARDED_BY(mutex_);
    uint64_t queued_ GUARDED_BY(mutex_) = 0;
    uint64_t removed_ GUARDED_BY(mutex_) = 0;
    bool frontRunning_ GUARDED_BY(mutex_) = false;
    std::function<void()> onQueued_ GUARDED_BY(mutex_);
};

} // namespace vantrel
