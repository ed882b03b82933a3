/*
 * Keeps the supported-interface table, opens the matching vendor interfaces on a scan and answers
 * which of them carries a model's traffic. ScanInterfaces fills the opened list and the streaming
 * channel, Selected and Streaming return nothing until SetOpened(true), and the channels they hand
 * out are shared so that CloseAllInterfaces can close a device while a caller still holds its
 * channel. One list lock guards the table, the opened list, the selection and the flags; each
 * channel's own lock guards its device.
 */
#include "app/device/hid_device_list.h"

#include <algorithm>
#include <cctype>

namespace vantrel {

// For example 2 gives Bluetooth, while -1 or 5 gives none.
const char* ConnectionKindName(int kind) {
    switch (kind) {
    case 0: return "cable";
    case 1: return "2.4 GHz receiver";
    case 2: return "Bluetooth";
    default: return "none";
    }
}

HidDeviceList::HidDeviceList(HidBackend& backend, Clock& clock) : backend_(backend), clock_(clock) {}

HidDeviceList::~HidDeviceList() {
    CloseAllInterfaces();
}

void HidDeviceList::AddSupportedInterface(const SupportedInterface& row) {
    MutexLock lock(mutex_);
    supported_.push_back(row);
}

std::vector<SupportedInterface> HidDeviceList::SupportedInterfaces() const {
    MutexLock lock(mutex_);
    return supported_;
}

const SupportedInterface* HidDeviceList::FindSupported(uint16_t vendorId, uint16_t productId,
                                                       std::u16string_view product) const {
    // A row with an empty product name matches any product string; otherwise the string must be
    // equal. The first matching row is returned.
    for (const SupportedInterface& row : supported_)
        if (row.vendorId == vendorId && row.productId == productId &&
            (row.productName.empty() || row.productName == product))
            return &row;
    return nullptr;
}

void HidDeviceList::ScanInterfaces() {
    // Enumeration runs before the list lock is taken, so other threads can still query the list
    // while the backend works.
    const std::vector<HidInterfaceInfo> found = backend_.Enumerate();
    MutexLock lock(mutex_);
    // Only the permission list is rebuilt here; opened interfaces are appended to what the list
    // already holds.
    inaccessible_.clear();
    for (const HidInterfaceInfo& info : found) {
        if (!FindSupported(info.vendorId, info.productId, info.product)) continue;
        // An upper-cased copy of the path, so the interface marker below is found whatever case
        // the platform uses.
        std::string upper = info.path;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

        OpenError error = OpenError::kNone;
        std::unique_ptr<HidDevice> device = backend_.Open(info.path, &error);
        if (!device) {
            // Only permission failures are kept, for the window to report; other open failures
            // drop the interface without trace.
            if (error == OpenError::kPermission) inaccessible_.push_back({info.path, info.vendorId, info.productId});
            continue;
        }
        if (info.usagePage != 0xFF01 || info.usage != 1) continue; // closed again as it goes

        auto channel = std::make_shared<Channel>(std::move(device));
        // An interface is taken as the streaming one by its USB interface number or by the marker
        // in its path; a later such interface replaces an earlier one.
        if (info.interfaceNumber == kStreamingInterfaceNumber || upper.find("&MI_03") != std::string::npos) {
            streaming_ = std::move(channel);
            continue;
        }
        // Device type and mode come from the first row with these ids, whatever its name.
        OpenedInterface entry;
        entry.vendorId = info.vendorId;
        entry.productId = info.productId;
        entry.product = info.product;
        for (const SupportedInterface& row : supported_)
            if (row.vendorId == info.vendorId && row.productId == info.productId) {
                entry.deviceType = row.deviceType;
                entry.connectionMode = row.connectionMode;
                break;
            }
        entry.channel = std::move(channel);
        interfaces_.push_back(std::move(entry));
    }
}

void HidDeviceList::CloseAllInterfaces() {
    std::vector<std::shared_ptr<Channel>> closing;
    {
        MutexLock lock(mutex_);
        // Closing a list that is not opened does nothing.
        if (!opened_) return;
        opened_ = false;
        // Channels are moved out under the list lock, so no new caller can reach them once it is
        // released.
        for (OpenedInterface& e : interfaces_) closing.push_back(std::move(e.channel));
        interfaces_.clear();
        if (streaming_) closing.push_back(std::move(streaming_));
        streaming_.reset();
        selected_.reset();
    }
    // Wait for a transfer in progress on another thread, then close.
    for (auto& channel : closing) {
        MutexLock lock(channel->mutex);
        channel->device.reset();
    }
}

void HidDeviceList::SetOpened(bool opened) {
    MutexLock lock(mutex_);
    opened_ = opened;
}

bool HidDeviceList::IsOpened() const {
    MutexLock lock(mutex_);
    return opened_;
}

void HidDeviceList::SetSelectedModel(int deviceType) {
    MutexLock lock(mutex_);
    selectedModel_ = deviceType;
}

int HidDeviceList::SelectedModel() const {
    MutexLock lock(mutex_);
    return selectedModel_;
}

void HidDeviceList::ForgetSelectedInterface() {
    MutexLock lock(mutex_);
    selected_.reset();
}

// The choice is cached until ForgetSelectedInterface or closing resets it; otherwise the selected
// model's cable interface wins, then mode 1, then mode 2.
std::shared_ptr<HidDeviceList::Channel> HidDeviceList::Selected() {
    MutexLock lock(mutex_);
    if (!opened_) return nullptr;
    if (selected_) return selected_;
    for (int mode : {0, 1, 2})
        for (const OpenedInterface& e : interfaces_)
            if (e.deviceType == selectedModel_ && e.connectionMode == mode) return selected_ = e.channel;
    return nullptr;
}

std::shared_ptr<HidDeviceList::Channel> HidDeviceList::Streaming() {
    MutexLock lock(mutex_);
    return opened_ ? streaming_ : nullptr;
}

bool HidDeviceList::HasSelectedInterface() {
    return Selected() != nullptr;
}

// Reports the kind by a different preference from Selected: cable first, then mode 2, then mode 1;
// -1 when the model has no opened interface.
int HidDeviceList::ConnectionKind() const {
    MutexLock lock(mutex_);
    bool has[3] = {false, false, false};
    for (const OpenedInterface& e : interfaces_)
        if (e.deviceType == selectedModel_ && e.connectionMode >= 0 && e.connectionMode <= 2) has[e.connectionMode] = true;
    if (has[0]) return 0;
    if (has[2]) return 2;
    if (has[1]) return 1;
    return -1;
}

bool HidDeviceList::CollectModelInterfaces(std::vector<int>* deviceTypes) const {
    MutexLock lock(mutex_);
    if (interfaces_.empty()) return false;
    for (const OpenedInterface& e : interfaces_)
        if (selectedModel_ == 0 || e.deviceType == selectedModel_) deviceTypes->push_back(e.deviceType);
    return true;
}

// Returns the index into the opened list, or -1; an empty product name matches any product string.
int HidDeviceList::FindOpenedInterface(int vendorId, int productId, std::u16string_view productName,
                                       int connectionMode) const {
    MutexLock lock(mutex_);
    for (size_t i = 0; i < interfaces_.size(); ++i) {
        const OpenedInterface& e = interfaces_[i];
        if (e.vendorId == vendorId && e.productId == productId && e.connectionMode == connectionMode &&
            (productName.empty() || e.product == productName))
            return static_cast<int>(i);
    }
    return -1;
}

int HidDeviceList::OpenedCount() const {
    MutexLock lock(mutex_);
    return static_cast<int>(interfaces_.size());
}

bool HidDeviceList::HasStreamingInterface() const {
    MutexLock lock(mutex_);
    return streaming_ != nullptr;
}

std::vector<InaccessibleInterface> HidDeviceList::Inaccessible() const {
    MutexLock lock(mutex_);
    return inaccessible_;
}

} // namespace vantrel
