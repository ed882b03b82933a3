// The transport operations of HidDeviceList: output and feature reports with the keyboard's
// retries and pauses.
#include "app/device/hid_device_list.h"

#include <chrono>
#include <cstring>

namespace vantrel {
namespace {

using std::chrono::milliseconds;

// Pause between the two attempts of a full output report.
constexpr milliseconds kOutputRetryPause{10};
// Pause between the two attempts of a report built from a payload.
constexpr milliseconds kPayloadRetryPause{32};

} // namespace

// Callers hold the channel's lock, since the device is asked whether it vanished. A missing or
// vanished device makes the failure kGone, any other makes it kRefused, and the counter grows
// either way.
void HidDeviceList::CountFailure(Channel& channel) {
    lastFailure_ = !channel.device || channel.device->Gone() ? WriteFailure::kGone : WriteFailure::kRefused;
    ++failedWrites_;
}

int HidDeviceList::WriteOnce(const std::shared_ptr<Channel>& channel, const uint8_t* report) {
    MutexLock lock(channel->mutex);
    if (!channel->device) return -1; // closed while we waited
    return channel->device->Write(report, kOutputLength);
}

bool HidDeviceList::WriteWithRetry(const std::shared_ptr<Channel>& channel, const uint8_t* report,
                                   std::chrono::milliseconds pause) {
    // A write counts as sent only when it reports at least one byte. There are two attempts with a
    // pause between them, and only the second failure is counted.
    if (WriteOnce(channel, report) >= 1) return true;
    clock_.Sleep(pause);
    if (WriteOnce(channel, report) >= 1) return true;
    MutexLock lock(channel->mutex);
    CountFailure(*channel);
    return false;
}

bool HidDeviceList::WriteOutput65(const uint8_t* report) {
    std::shared_ptr<Channel> channel = Selected();
    return channel && WriteWithRetry(channel, report, kOutputRetryPause);
}

bool HidDeviceList::WriteStreamOutput65(const uint8_t* report) {
    std::shared_ptr<Channel> channel = Streaming();
    if (!channel) return false;
    // Same two attempts as WriteWithRetry, but the second result is ignored and nothing is
    // counted. True means only that a streaming channel exists.
    if (WriteOnce(channel, report) >= 1) return true;
    clock_.Sleep(kOutputRetryPause);
    WriteOnce(channel, report); // live frames come again soon: a lost one is not an error
    return true;
}

bool HidDeviceList::WriteOutput64(const uint8_t* payload) {
    std::shared_ptr<Channel> channel = Selected();
    if (!channel) return false;
    // Report id 0 goes in byte 0, then the payload, so the payload must supply kOutputLength - 1
    // bytes.
    uint8_t report[kOutputLength] = {0x00};
    std::memcpy(report + 1, payload, kOutputLength - 1);
    return WriteWithRetry(channel, report, kPayloadRetryPause);
}

bool HidDeviceList::SendFeature8(const uint8_t* report) {
    std::shared_ptr<Channel> channel = Selected();
    if (!channel) return false;
    // The pause comes before each feature transfer and before the lock, so other users of the
    // channel are not held up during it.
    clock_.Sleep(kFeaturePause);
    MutexLock lock(channel->mutex);
    // A feature send counts when it returns zero or more, unlike output writes, which need at
    // least one byte.
    if (channel->device && channel->device->SendFeatureReport(report, kFeatureLength) >= 0) return true;
    CountFailure(*channel);
    return false;
}

int HidDeviceList::GetFeature8(uint8_t* report) {
    std::shared_ptr<Channel> channel = Selected();
    if (!channel) return -1;
    clock_.Sleep(kFeaturePause);
    MutexLock lock(channel->mutex);
    // Read failures are not counted. -1 also stands for no selected channel or a closed device.
    return channel->device ? channel->device->GetFeatureReport(report, kFeatureLength) : -1;
}

} // namespace vantrel
