/*
 * Implements the simulated backend and the device handles it opens. SimulatedHid keeps its
 * keyboards behind one mutex. Each SimDevice stores only a keyboard index, connection mode and
 * interface number, and looks its firmware up again on every call. An unplugged connection or a
 * vanished keyboard therefore makes later calls fail without the handle being told. Plug, Unplug
 * and Trigger change state under the lock but call the notice handler after releasing it, so a
 * handler may call back into the simulator. Enumerate hands out paths of the form
 * sim:keyboard:mode:interface, which is the form Open parses.
 */
#include "app/device/sim_backend.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace vantrel {

// An open interface of a simulated keyboard; fails once its connection is unplugged.
class SimDevice final : public HidDevice {
public:
    SimDevice(SimulatedHid& hid, int keyboard, int mode, int interfaceNumber)
        : hid_(hid), keyboard_(keyboard), mode_(mode), interface_(interfaceNumber) {}

    int Write(const uint8_t* data, size_t length) override {
        // The result is the full length when the firmware accepts the report, else -1. The
        // slow-link delay is read under the same lock.
        int result = -1;
        int slowMs = 0;
        {
            MutexLock lock(hid_.mutex_);
            SimKeyboard* k = Live();
            if (k && k->Output(mode_, interface_, data, length)) result = static_cast<int>(length);
            if (k) slowMs = k->Faults().slowMs;
        }
        // The delay is taken after the lock is released.
        TakeTime(slowMs);
        return result;
    }
    int SendFeatureReport(const uint8_t* data, size_t length) override {
        int result = -1;
        int slowMs = 0;
        {
            MutexLock lock(hid_.mutex_);
            SimKeyboard* k = Live();
            if (k && k->FeatureOut(mode_, data, length)) result = static_cast<int>(length);
            if (k) slowMs = k->Faults().slowMs;
        }
        TakeTime(slowMs);
        return result;
    }
    int GetFeatureReport(uint8_t* data, size_t length) override {
        MutexLock lock(hid_.mutex_);
        SimKeyboard* k = Live();
        // The firmware fills `data` and returns its own count; reads take no slow-link delay.
        return k ? k->FeatureIn(mode_, data, length) : -1;
    }

    bool Gone() override {
        MutexLock lock(hid_.mutex_);
        return Live() == nullptr;
    }

private:
    // A slow link delays the writer, not the other users of the simulator: no lock is held.
    static void TakeTime(int ms) {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    SimKeyboard* Live() REQUIRES(hid_.mutex_) {
        auto& kb = *hid_.keyboards_[static_cast<size_t>(keyboard_)];
        // A connection is live only while it is plugged and its firmware has not vanished.
        // keyboard_ was range-checked in Open, and AddKeyboard only appends, so the index stays
        // valid.
        return kb.present[mode_] && !kb.firmware.Vanished() ? &kb.firmware : nullptr;
    }
    SimulatedHid& hid_;
    int keyboard_, mode_, interface_;
};

int SimulatedHid::AddKeyboard(const SimKeyboardSpec& spec) {
    MutexLock lock(mutex_);
    // Keyboards are held by unique_ptr so their addresses stay fixed as the vector grows. The
    // serial is the 1-based position: the first keyboard gets index 0 and serial 1.
    auto kb = std::make_unique<Keyboard>(Keyboard{spec, SimKeyboard(spec.family, clock_), {false, false, false}, 0, false});
    kb->serial = static_cast<int>(keyboards_.size()) + 1;
    keyboards_.push_back(std::move(kb));
    return static_cast<int>(keyboards_.size()) - 1;
}

std::string SimulatedHid::NoticePath(int keyboard, int mode) const {
    MutexLock lock(mutex_);
    return NoticePathLocked(keyboard, mode);
}

std::string SimulatedHid::NoticePathLocked(int keyboard, int mode) const {
    const Keyboard& kb = *keyboards_.at(static_cast<size_t>(keyboard));
    char name[96];
    // Mode 2 uses bus 0x0005 (Bluetooth), the others 0x0003 (USB). The hidraw number is
    // serial*3+mode, distinct for each keyboard and mode because mode is below 3. Example: serial
    // 2 on mode 1 gives ".0002" after the ids and hidraw7.
    std::snprintf(name, sizeof name, "/sys/devices/virtual/vantrel-sim/%04X:%04X:%04X.%04X/hidraw/hidraw%d",
                  mode == 2 ? 0x0005 : 0x0003, kb.spec.vendorId, kb.spec.productIds[mode], kb.serial,
                  kb.serial * 3 + mode);
    return name;
}

std::string SimulatedHid::PathOf(int keyboard, int mode, int interfaceNumber) const {
    return "sim:" + std::to_string(keyboard) + ":" + std::to_string(mode) + ":" + std::to_string(interfaceNumber);
}

void SimulatedHid::SetNoticeHandler(NoticeHandler handler) {
    MutexLock lock(mutex_);
    notices_ = std::move(handler);
}

void SimulatedHid::DenyOpen(int keyboard, bool deny) {
    MutexLock lock(mutex_);
    keyboards_.at(static_cast<size_t>(keyboard))->denyOpen = deny;
}

void SimulatedHid::Trigger(int keyboard) {
    NoticeHandler notify;
    std::vector<std::string> paths;
    {
        MutexLock lock(mutex_);
        const Keyboard& kb = *keyboards_.at(static_cast<size_t>(keyboard));
        for (int mode = 0; mode < 3; ++mode)
            if (kb.present[mode]) paths.push_back(NoticePathLocked(keyboard, mode));
        // The handler is copied under the lock and called only after the lock is released.
        notify = notices_;
    }
    if (!notify) return;
    // One change notice is sent per plugged connection, and none when no handler is set.
    for (const std::string& path : paths) notify(DeviceNotice::kChange, path);
}

bool SimulatedHid::Present(int keyboard, int mode) const {
    MutexLock lock(mutex_);
    // The mode is range-checked, but an unknown keyboard index makes at() throw.
    return mode >= 0 && mode < 3 && keyboards_.at(static_cast<size_t>(keyboard))->present[mode];
}

void SimulatedHid::Plug(int keyboard, int mode) {
    NoticeHandler notify;
    std::string path;
    {
        MutexLock lock(mutex_);
        Keyboard& kb = *keyboards_.at(static_cast<size_t>(keyboard));
        // A connection the spec lacks (product id -1), or one already plugged, is ignored and
        // sends no notice.
        if (kb.spec.productIds[mode] < 0 || kb.present[mode]) return;
        kb.present[mode] = true;
        kb.firmware.Reappear();
        notify = notices_;
        path = NoticePathLocked(keyboard, mode);
    }
    if (notify) notify(DeviceNotice::kArrival, path);
}

void SimulatedHid::Unplug(int keyboard, int mode) {
    NoticeHandler notify;
    std::string path;
    {
        MutexLock lock(mutex_);
        Keyboard& kb = *keyboards_.at(static_cast<size_t>(keyboard));
        // Unplugging an absent connection sends nothing. Firmware state is kept, so it is still
        // there after a replug.
        if (!kb.present[mode]) return;
        kb.present[mode] = false;
        notify = notices_;
        path = NoticePathLocked(keyboard, mode);
    }
    if (notify) notify(DeviceNotice::kRemoval, path);
}

std::vector<HidInterfaceInfo> SimulatedHid::Enumerate() {
    MutexLock lock(mutex_);
    std::vector<HidInterfaceInfo> out;
    for (size_t k = 0; k < keyboards_.size(); ++k) {
        const Keyboard& kb = *keyboards_[k];
        // A vanished keyboard lists no interfaces, though its connections stay present.
        if (kb.firmware.Vanished()) continue;
        for (int mode = 0; mode < 3; ++mode) {
            if (!kb.present[mode]) continue;
            auto add = [&](uint16_t page, uint16_t usage, int number) {
                HidInterfaceInfo info;
                info.path = PathOf(static_cast<int>(k), mode, number);
                info.vendorId = kb.spec.vendorId;
                info.productId = static_cast<uint16_t>(kb.spec.productIds[mode]);
                info.usagePage = page;
                info.usage = usage;
                info.interfaceNumber = number;
                out.push_back(info);
            };
            add(0x0001, 0x0006, 0); // the keyboard itself
            add(0xFF01, 0x0001, 1); // vendor configuration collection
            add(0xFF01, 0x0002, 2); // another vendor collection: opened and closed again
            // Family A on mode 0 therefore shows four interfaces; every other connection shows
            // three.
            if (kb.spec.family == KeyboardFamily::kA && mode == 0) add(0xFF01, 0x0001, 3); // streaming
        }
    }
    return out;
}

std::unique_ptr<HidDevice> SimulatedHid::Open(const std::string& path, OpenError* error) {
    *error = OpenError::kOther;
    int keyboard = -1, mode = -1, number = -1;
    if (std::sscanf(path.c_str(), "sim:%d:%d:%d", &keyboard, &mode, &number) != 3) return nullptr;
    MutexLock lock(mutex_);
    if (keyboard < 0 || static_cast<size_t>(keyboard) >= keyboards_.size() || mode < 0 || mode > 2) return nullptr;
    const Keyboard& kb = *keyboards_[static_cast<size_t>(keyboard)];
    if (!kb.present[mode]) return nullptr;
    if (kb.denyOpen) {
        *error = OpenError::kPermission;
        return nullptr;
    }
    *error = OpenError::kNone;
    // The handle holds a reference to the simulator, which must outlive it.
    return std::make_unique<SimDevice>(*this, keyboard, mode, number);
}

} // namespace vantrel
