// SimulatedHid: a HID backend made of simulated keyboards that can be plugged and unplugged on
// each of their connections. Each present connection shows the interfaces a real one does: the
// keyboard collection, the vendor configuration collection (usage page 0xFF01, usage 1), a second
// vendor collection (usage 2), and on a family-A cable the streaming interface (number 3).
// Thread-safe: the worker, the UI thread and the level-capture thread may use it at once.
#pragma once

#include "app/core/thread_annotations.h"
#include "app/device/hid_backend.h"
#include "app/device/sim_keyboard.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel {

struct SimKeyboardSpec {
    KeyboardFamily family = KeyboardFamily::kA;
    uint16_t vendorId = 0x1209;
    int productIds[3] = {-1, -1, -1}; // per connection mode 0, 1, 2; -1: the keyboard lacks it
};

class SimulatedHid final : public HidBackend {
public:
    // The keyboards stamp their reports with `clock`'s time.
    explicit SimulatedHid(const Clock& clock = SteadyClock()) : clock_(clock) {}

    // Arrival, removal or change of an interface, with the path a device monitor would report.
    using NoticeHandler = std::function<void(DeviceNotice notice, const std::string& path)>;

    int AddKeyboard(const SimKeyboardSpec& spec) EXCLUDES(mutex_);
    // Connects or disconnects one connection of a keyboard and sends the notices.
    void Plug(int keyboard, int mode) EXCLUDES(mutex_);
    void Unplug(int keyboard, int mode) EXCLUDES(mutex_);
    void SetNoticeHandler(NoticeHandler handler) EXCLUDES(mutex_);
    // Opening the keyboard's interfaces fails for lack of permission, as a missing udev rule does.
    void DenyOpen(int keyboard, bool deny) EXCLUDES(mutex_);
    // Sends a change notice for every plugged connection of a keyboard, as `udevadm trigger` does
    // once a rule changed who may open it.
    void Trigger(int keyboard) EXCLUDES(mutex_);
    // Whether a connection of a keyboard is plugged in (a vanished keyboard stays plugged).
    bool Present(int keyboard, int mode) const EXCLUDES(mutex_);

    // Runs `f` on a keyboard's firmware state under the simulator's lock.
    template <typename F>
    auto With(int keyboard, F&& f) EXCLUDES(mutex_) {
        MutexLock lock(mutex_);
        return f(keyboards_.at(static_cast<size_t>(keyboard))->firmware);
    }

    std::vector<HidInterfaceInfo> Enumerate() override EXCLUDES(mutex_);
    std::unique_ptr<HidDevice> Open(const std::string& path, OpenError* error) override EXCLUDES(mutex_);

    // The path a device monitor reports for a connection (USB or Bluetooth bus, ids, serial).
    std::string NoticePath(int keyboard, int mode) const EXCLUDES(mutex_);

private:
    struct Keyboard {
        SimKeyboardSpec spec;
        SimKeyboard firmware;
        bool present[3] = {false, false, false};
        int serial = 0;
        bool denyOpen = false;
    };
    friend class SimDevice;
    std::string PathOf(int keyboard, int mode, int interfaceNumber) const;
    std::string NoticePathLocked(int keyboard, int mode) const REQUIRES(mutex_);

    const Clock& clock_;
    mutable Mutex mutex_;
    std::vector<std::unique_ptr<Keyboard>> keyboards_ GUARDED_BY(mutex_);
    NoticeHandler notices_ GUARDED_BY(mutex_);
};

} // namespace vantrel
