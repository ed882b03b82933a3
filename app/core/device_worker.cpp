/*
 * Steps the device worker one period at a time. Each Run looks at the queue's front code and first
 * runs the scan and software-check codes that need no keyboard. It then either drops the task when
 * no keyboard is connected, or runs its keyboard action with the window disabled, and finally
 * removes the front. The constructor hooks the queue's wake callback and the destructor unhooks it
 * before joining, so the queue never calls into a worker that is gone. IdleUntil stretches the
 * wait when there is neither a task nor live colour to stream.
 */
#include "app/core/device_worker.h"

namespace vantrel {

DeviceWorker::DeviceWorker(DeviceTaskQueue& queue, WorkerState& state, WorkerWindow& window,
                           DeviceTaskActions& actions)
    : queue_(queue), state_(state), window_(window), actions_(actions) {
    queue_.SetOnQueued([this] { Wake(); });
}

DeviceWorker::~DeviceWorker() {
    // Cleared before Join, so a Queue call made during destruction finds no hook to call on this
    // worker.
    queue_.SetOnQueued(nullptr);
    Join();
}

bool DeviceWorker::StreamDue() const {
    // Live modes follow the light page while it is seen, or always when the user asked for that.
    const bool seen = window_.IsWindowVisible() && state_.currentPage == kLightingPage;
    // Only device types below 200 stream, and only when the light mode has the music or the screen
    // bit.
    return state_.deviceFound && (seen || state_.keepLiveLighting) && state_.deviceType < 200 &&
           (state_.lightCapabilities & kLiveColourModes) != 0;
}

std::chrono::steady_clock::time_point DeviceWorker::IdleUntil(std::chrono::steady_clock::time_point periodEnd) {
    if (!queue_.Empty() || StreamDue()) return periodEnd;
    // Example: with an empty queue and nothing to stream, a period ending at t gives t + 250 ms
    // with the default idleCheck_.
    return periodEnd + idleCheck_;
}

void DeviceWorker::FinishWrite() {
    window_.EndWaitDialog();
    SleepFor(kAfterWrite);
}

void DeviceWorker::Run() {
    std::optional<int> front = queue_.Front();
    if (!front) {
        // With no task, a live frame is the period's only work and nothing is removed.
        if (StreamDue()) actions_.StreamLiveFrame();
        return;
    }

    const int task = *front;
    // Marked before any action runs, so HasWaitingTask stops counting this task as one that will
    // still read newer state.
    queue_.MarkFrontRunning();
    switch (task) {
    case kInitialScan:
        // exchange lets only the first kInitialScan scan and start audio analysis; later ones do
        // nothing here.
        if (!initialScanDone_.exchange(true)) {
            actions_.ScanDevices();
            actions_.StartAudioAnalysis();
        }
        break;
    case kDeviceArrived:
    case kDeviceRemoved:
        actions_.ScanDevices();
        break;
    case kCheckSoftwareUpdate:
        actions_.CheckSoftwareUpdate();
        break;
    default:
        break;
    }

    // Everything else needs a keyboard; without one the task is dropped, not kept.
    if (!state_.deviceFound || !state_.modePresent) {
        // Only the four writing tasks are reported as dropped; scans and the software check
        // already ran above and are just removed.
        if (task == kWriteKeys || task == kApplyLight || task == kWriteKeyColours || task == kFactoryReset)
            actions_.Dropped(task);
        queue_.RemoveFront();
        return;
    }

    // The window stays disabled for the whole keyboard action and is enabled again before the
    // front is removed.
    window_.EnableWindow(false);
    const KeyboardFamily family = FamilyForDeviceType(state_.deviceType);
    switch (task) {
    case kSyncDevice: actions_.SyncDevice(); break;
    case kWriteKeys:
        // Keys are written only for a known family, but the wait dialog is ended either way.
        if (family != KeyboardFamily::kNone) actions_.WriteKeys(family);
        FinishWrite();
        break;
    case kApplyLight:
        if (family != KeyboardFamily::kNone) actions_.ApplyLight(family);
        FinishWrite();
        break;
    case kWriteKeyColours:
        // Key colours and factory reset are passed the family even when it is kNone, and their
        // actions decide what to do.
        actions_.WriteKeyColours(family);
        FinishWrite();
        break;
    case kFactoryReset:
        actions_.FactoryReset(family);
        FinishWrite();
        break;
    case kCheckFirmwareUpdate: actions_.CheckFirmwareUpdate(); break;
    case kDownloadSoftware: actions_.DownloadSoftware(); break;
    case kDownloadFirmwareTool: actions_.DownloadFirmwareTool(); break;
    case kRunFirmwareTool: actions_.RunFirmwareTool(); break;
    default: break; // 4 (select model) and unknown codes: only the enable/disable round
    }
    window_.EnableWindow(true);
    queue_.RemoveFront();
}

} // namespace vantrel
