#include "app/device/connection.h"

#include "app/core/text_encoding.h"

#include <cctype>

namespace vantrel {
namespace {

constexpr int kTextKeyboard = 51;
constexpr int kTextFound = 60;
constexpr int kTextNotFound = 61;
constexpr int kTextNotAccessible = 760;
constexpr int kTextSettingsButton = 153;
constexpr int kFamilyBCablePages = 0x47;
constexpr int kFamilyBWirelessPages = 0x44;
constexpr char16_t kKeyboardPicture[] = u"icon/icon_keyboard.png";

} // namespace

Connection::Connection(HidDeviceList& link, DeviceInfo& info, WorkerState& state, DeviceTaskQueue& queue,
                       const LanguageTexts& texts, ConnectionView& view, SyncHooks& hooks)
    : link_(link), info_(info), state_(state), queue_(queue), texts_(texts), view_(view), hooks_(hooks) {}

void Connection::OnDeviceChange(DeviceNotice notice, const std::string& path) {
    // A change is looked at like an arrival: the interface may have become ours to open.
    const bool arrival = notice != DeviceNotice::kRemoval;
    std::string upperBytes = path;
    for (char& c : upperBytes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::u16string upper = Utf8ToWide(upperBytes);
    const bool lowEnergy = upper.find(kHidOverGattUuid) != std::u16string::npos;

    const std::vector<ModelRecord>& modes = info_.Modes();
    for (size_t i = 0; i < modes.size(); ++i) {
        if (!arrival && !info_.IsModePresent(i)) continue;
        // Bluetooth LE HID interfaces come and go on their own; their state is picked up later.
        if (lowEnergy) return;
        if (upper.find(modes[i].interfacePattern) == std::u16string::npos) continue;
        if (!arrival) info_.SetModePresent(i, false);
        queue_.Queue(arrival ? kDeviceArrived : kDeviceRemoved);
        return;
    }
}

void Connection::ScanDevices() {
    state_.modePresent = false;
    link_.CloseAllInterfaces();
    link_.ScanInterfaces();
    link_.SetOpened(true);
    link_.SetSelectedModel(0);
    link_.ForgetSelectedInterface();
    std::vector<int> found;
    state_.deviceFound = link_.CollectModelInterfaces(&found) && !found.empty();
    view_.ResetDeviceStates();

    const std::vector<ModelRecord>& modes = info_.Modes();
    for (size_t i = 0; i < modes.size(); ++i) {
        const ModelRecord& mode = modes[i];
        if (link_.FindOpenedInterface(mode.vendorId, mode.productId, mode.name, mode.modeValue) < 0) continue;
        state_.modePresent = true;
        info_.SetModePresent(i, true);
        view_.SetDeviceState(mode.deviceType, kDeviceConnected);
    }
    // A keyboard this user may not open is listed as such (unless another of its connections
    // opened), and the view explains how to fix it; an empty list takes the explanation away.
    const std::vector<InaccessibleInterface> blocked = link_.Inaccessible();
    for (const InaccessibleInterface& b : blocked)
        for (size_t i = 0; i < modes.size(); ++i)
            if (modes[i].vendorId == b.vendorId && modes[i].productId == b.productId && !ModelOpened(modes[i].deviceType)) {
                view_.SetDeviceState(modes[i].deviceType, kDeviceNoAccess);
                break;
            }
    view_.ShowInaccessible(blocked);
}

bool Connection::ModelOpened(int deviceType) const {
    const std::vector<ModelRecord>& modes = info_.Modes();
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].deviceType == deviceType && link_.FindOpenedInterface(modes[i].vendorId, modes[i].productId,
                                                                           modes[i].name, modes[i].modeValue) >= 0)
            return true;
    return false;
}

void Connection::ApplyConnectionState() {
    const ModelSettings model = info_.Model();
    state_.deviceType = model.deviceType;
    view_.CloseSecondaryWindows();
    // A model whose description did not load whole is not connected: nothing is written to a
    // keyboard from key positions and pages that are not its own.
    if (state_.deviceFound && !model.unusable.empty()) {
        state_.deviceFound = false;
        {
            MutexLock lock(mutex_);
            connectionKind_ = -1;
        }
        view_.SetStatusText(model.name + u": " + texts_.GetLanguageText(kTextModelUnusable) + u" (" +
                            Utf8ToWide(model.unusable) + u")");
        view_.SelectTabItem(0);
        view_.ShowDisconnected(false);
        return;
    }
    if (!state_.deviceFound) {
        {
            MutexLock lock(mutex_);
            connectionKind_ = -1;
        }
        // "No keyboard" would send the user looking for a cable when a permission is missing.
        view_.SetStatusText(texts_.GetLanguageText(link_.Inaccessible().empty() ? kTextNotFound : kTextNotAccessible));
        view_.SelectTabItem(0);
        view_.ShowDisconnected(false);
        return;
    }
    // The keyboard whose pages are shown went, another one stays: its pages must not stay up as
    // if it were there (a change made there would reach no keyboard).
    if (!ModelOpened(info_.Model().deviceType)) {
        int other = 0;
        for (const ModelRecord& mode : info_.Modes())
            if (other == 0 && ModelOpened(mode.deviceType)) other = mode.deviceType;
        if (other != 0) {
            {
                MutexLock lock(mutex_);
                connectionKind_ = -1;
            }
            state_.deviceFound = false; // for the loaded model: its jobs are dropped, and said to be
            view_.SetStatusText(texts_.GetLanguageText(kTextFound));
            view_.SelectTabItem(0);
            view_.ShowDisconnected(false);
            view_.ShowOtherKeyboard(other);
            return;
        }
    }
    // The loaded model (201 unless another one was chosen), so that every configured model works.
    link_.SetSelectedModel(info_.Model().deviceType);
    link_.ForgetSelectedInterface();
    const int kind = link_.ConnectionKind();
    {
        MutexLock lock(mutex_);
        connectionKind_ = kind;
    }
    view_.SetStatusText(texts_.GetLanguageText(kTextFound));

    const bool wireless = kind == 1 || kind == 2;
    const KeyboardFamily family = Family();
    if (family == KeyboardFamily::kB) {
        view_.SetTabItemVisible(1, !wireless);
        view_.SetTabItemVisible(2, !wireless);
        view_.SelectTabItem(wireless ? 0 : 1);
        view_.SetTabItemVisible(3, true);
        view_.SetTabItemVisible(4, true);
        info_.SetPageFlags(wireless ? kFamilyBWirelessPages : kFamilyBCablePages);
        view_.ShowSettingsButton(texts_.GetLanguageText(kTextSettingsButton));
    } else if (family == KeyboardFamily::kA) {
        for (int item = 1; item <= 4; ++item) view_.SetTabItemVisible(item, true);
        view_.SelectTabItem(1);
    }

    if (!wireless || state_.modePresent) {
        view_.ShowConnected(texts_.GetLanguageText(kTextKeyboard), kKeyboardPicture);
        view_.SelectTabItem(family == KeyboardFamily::kB && wireless ? 3 : 1);
        queue_.Queue(kCheckFirmwareUpdate);
        queue_.Queue(kSyncDevice);
    } else {
        view_.SetStatusText(texts_.GetLanguageText(kTextNotFound));
        view_.SelectTabItem(0);
        view_.ShowDisconnected(true);
    }
}

void Connection::SyncDevice() {
    const int pages = info_.Model().pageFlags;
    const int type = info_.Model().deviceType;
    if (pages & kPageMacros) hooks_.ReloadMacroList();
    if (pages & kPageKeys) {
        SlotTable slots{};
        bool complete = false;
        // A keyboard slow to answer looks as if all its slots were free: never delete on that.
        if (type >= 200 && type <= 300 && ReadAssignmentSlots(link_, &slots, &complete) && complete)
            hooks_.ReconcileKeyFunctions(slots);
        hooks_.ReloadProfileList();
    }
    if (pages & kPageLighting) {
        hooks_.ReloadLightingPage();
        hooks_.LoadMusicLayers();
    }
}

void Connection::FactoryReset() {
    SendFactoryReset(link_, Family(), ConnectionKind());
    hooks_.ReloadMacroList();
    hooks_.ReloadProfileList();
    hooks_.ReloadLightingPage();
}

int Connection::ConnectionKind() const {
    MutexLock lock(mutex_);
    return connectionKind_;
}

bool Connection::IsModePresent(size_t modeIndex) const {
    return info_.IsModePresent(modeIndex);
}

} // namespace vantrel
