// The program's host while it has no main window: it takes what the device link would show and
// reports connection changes as lines on a stream.
#pragma once

#include "app/core/thread_annotations.h"
#include "app/session/session_view.h"

#include <cstdio>
#include <string>

namespace vantrel {

class HeadlessHost : public SessionView {
public:
    HeadlessHost(std::FILE* out, const LanguageTexts* texts = nullptr) : out_(out), texts_(texts) {}

    // WorkerWindow
    void EnableWindow(bool) override {}
    bool IsWindowVisible() const override { return false; }
    void EndWaitDialog() override {}

    // DeviceInfoView: nothing to show without a window.
    void AddDevice(const std::u16string&, int) override {}
    // A model that cannot be used is said once, as a line.
    void AddUnusableDevice(const std::u16string& name, int deviceType, const std::string& why) override;
    void SetVersionLabel(const std::u16string&) override {}
    void SetCopyrightLabel(const std::u16string&) override {}
    void SetTabItemVisible(int, bool) override {}
    void SetFirmwareButtonVisible(bool) override {}
    void SetSliderMaxima(int, int) override {}
    void ClearKeys(int) override {}
    void SetKeyboard(int, const Rect&, const std::u16string&, int, int) override {}
    void AddKey(int, const KeyLayoutItem&) override {}

    // ConnectionView
    void CloseSecondaryWindows() override {}
    void ResetDeviceStates() override {}
    void SetDeviceState(int, int) override {}
    void SetStatusText(const std::u16string& text) override;
    void SelectTabItem(int) override {}
    void ShowSettingsButton(const std::u16string&) override {}
    void ShowConnected(const std::u16string&, const std::u16string&) override {}
    void ShowDisconnected(bool) override {}
    void ShowInaccessible(const std::vector<InaccessibleInterface>& interfaces) override;

    // UpdatePage: messages become lines; questions are answered "no", as nobody is there to ask.
    void SetUpgradeStatus(int) override {}
    int ShowMessageBox(int text, int caption, int buttons) override;

    // Called after each scan with the state it found.
    void ReportConnection(const std::u16string& model, int kind, bool found) override;
    // A write the keyboard did not take becomes a line.
    void ReportWrite(int task, WriteFailure failure) override;

private:
    void Line(const std::string& text);
    Mutex mutex_; // one line at a time
    std::FILE* out_ PT_GUARDED_BY(mutex_);
    const LanguageTexts* texts_;
    std::string lastReport_ GUARDED_BY(mutex_);
};

} // namespace vantrel
