// The first-in first-out queue of device task codes. Any thread appends; only the device
// worker looks at and removes the front.
#pragma once

#include "app/core/thread_annotations.h"

#include <cstdint>
#include <deque>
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
    void RemoveFront();
    bool Empty() const;
    size_t Size() const;

private:
    mutable Mutex mutex_;
    std::deque<int> codes_ GUARDED_BY(mutex_);
    uint64_t queued_ GUARDED_BY(mutex_) = 0;
    uint64_t removed_ GUARDED_BY(mutex_) = 0;
};

} // namespace vantrel
