// Test doubles of the main window for the device link: they record what they are asked to show.
#pragma once

#include "app/core/text_encoding.h"
#include "app/device/connection.h"
#include "app/device/device_info.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vantrel::testing {

// Turns each call into plain values the tests compare: devices become "name/type" strings, with "
// unusable: " and the reason added for those that cannot be used, and labels are converted to
// UTF-8.
class RecordingInfoView : public DeviceInfoView {
public:
    void AddDevice(const std::u16string& name, int deviceType) override {
        devices.push_back(WideToUtf8(name) + "/" + std::to_string(deviceType));
    }
    void AddUnusableDevice(const std::u16string& name, int deviceType, const std::string& why) override {
        devices.push_back(WideToUtf8(name) + "/" + std::to_string(deviceType) + " unusable: " + why);
    }
    void SetVersionLabel(const std::u16string& text) override { version = WideToUtf8(text); }
    void SetCopyrightLabel(const std::u16string& text) override { copyright = WideToUtf8(text); }
    void SetTabItemVisible(int item, bool visible) override { tabs[item] = visible; }
    void SetFirmwareButtonVisible(bool visible) override { firmwareButton = visible; }
    void SetSliderMaxima(int brightness, int speed) override { maxima = {brightness, speed}; }
    // Only the keys of the given view are cleared; AddKey then appends codes in call order.
    void ClearKeys(int view) override { keys[view].clear(); }
    // The two trailing ints are ignored; only the picture and the rect are kept for each view.
    void SetKeyboard(int view, const Rect& rect, const std::u16string& image, int, int) override {
        pictures[view] = WideToUtf8(image);
        rects[view] = rect;
    }
    void AddKey(int view, const KeyLayoutItem& key) override { keys[view].push_back(key.code); }

    std::vector<std::string> devices;
    std::string version, copyright;
    std::map<int, bool> tabs;
    bool firmwareButton = false;
    std::pair<int, int> maxima{0, 0};
    std::map<int, std::vector<int>> keys;
    std::map<int, std::string> pictures;
    std::map<int, Rect> rects;
};

// Keeps an ordered event log for window changes and two sets for device states, all three guarded
// by mutex_.
class RecordingConnectionView : public ConnectionView {
public:
    void CloseSecondaryWindows() override { Add("close-windows"); }
    void ResetDeviceStates() override {
        std::lock_guard lock(mutex_);
        connected.clear();
        noAccess.clear();
    }
    // States other than connected and no-access change nothing, and adding a type to one set never
    // removes it from the other; only ResetDeviceStates empties them.
    void SetDeviceState(int deviceType, int state) override {
        std::lock_guard lock(mutex_);
        if (state == kDeviceConnected) connected.insert(deviceType);
        if (state == kDeviceNoAccess) noAccess.insert(deviceType);
    }
    void SetStatusText(const std::u16string& text) override { Add("status " + WideToUtf8(text)); }
    void SetTabItemVisible(int item, bool visible) override { Add((visible ? "show-tab " : "hide-tab ") + std::to_string(item)); }
    void SelectTabItem(int item) override { Add("select-tab " + std::to_string(item)); }
    void ShowSettingsButton(const std::u16string&) override { Add("settings-button"); }
    void ShowConnected(const std::u16string& title, const std::u16string& picture) override {
        Add("connected " + WideToUtf8(title) + " " + WideToUtf8(picture));
    }
    void ShowDisconnected(bool hideTop) override { Add(hideTop ? "disconnected+top" : "disconnected"); }
    // Only the number of interfaces is kept.
    void ShowInaccessible(const std::vector<InaccessibleInterface>& list) override { inaccessible = list.size(); }
    size_t inaccessible = 0;

    // Returns the events since the last call, joined by ", ", and empties the log; for example,
    // "status X" then "select-tab 2" give "status X, select-tab 2".
    std::string Trace() {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& e : events_) out += (out.empty() ? "" : ", ") + e;
        events_.clear();
        return out;
    }
    std::set<int> connected;
    std::set<int> noAccess; // found, but may not be opened

private:
    // Every logged call goes through here, so the order of the trace is the order in which the
    // lock was taken.
    void Add(const std::string& e) {
        std::lock_guard lock(mutex_);
        events_.push_back(e);
    }
    std::mutex mutex_;
    std::vector<std::string> events_;
};

} // namespace vantrel::testing
