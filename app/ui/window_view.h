// The session as the main window shows it: every call of the worker (and of the session's set-up)
// is handed to the window's thread. Displays are posted; a question waits for its answer.
#pragma once

#include "app/session/headless_host.h"
#include "app/session/session_view.h"
#include "app/ui/ui_thread.h"

#include <atomic>
#include <cstdio>

namespace vantrel {
class DeviceTaskQueue;
}

namespace vantrel::ui {

class KeyboardDlg;

class WindowView final : public SessionView {
public:
    // `log` gets the connection lines the headless program writes too (for scripts and logs);
    // null: none.
    WindowView(UiThread& ui, std::FILE* log, const LanguageTexts* texts);

    // The queue whose tasks the worker finishes (before the worker starts).
    void SetQueue(DeviceTaskQueue* queue) { queue_ = queue; }
    // The window that shows it all from now on (window's thread). Calls before the window exists
    // wait in the UiThread until it runs them.
    void Attach(KeyboardDlg* window);
    void Detach();
    // The settings page takes the update messages; until one does, they are message boxes.
    void SetUpdatePage(UpdatePage* page);

    // WorkerWindow
    void EnableWindow(bool) override {}
    bool IsWindowVisible() const override { return visible_; }
    void EndWaitDialog() override;
    void SetVisible(bool visible) { visible_ = visible; }

    // DeviceInfoView
    void AddDevice(const std::u16string& name, int deviceType) override;
    void AddUnusableDevice(const std::u16string& name, int deviceType, const std::string& why) override;
    void SetVersionLabel(const std::u16string& text) override;
    void SetCopyrightLabel(const std::u16string& text) override;
    void SetTabItemVisible(int item, bool visible) override;
    void SetFirmwareButtonVisible(bool visible) override;
    void SetSliderMaxima(int, int) override {} // the light page reads the model's maxima itself
    void ClearKeys(int view) override;
    void SetKeyboard(int view, const Rect& rect, const std::u16string& image, int width, int height) override;
    void AddKey(int view, const KeyLayoutItem& key) override;

    // ConnectionView
    void CloseSecondaryWindows() override;
    void ResetDeviceStates() override;
    void SetDeviceState(int deviceType, int state) override;
    void SetStatusText(const std::u16string& text) override;
    void SelectTabItem(int item) override;
    void ShowSettingsButton(const std::u16string&) override {}
    void ShowConnected(const std::u16string& title, const std::u16string& picture) override;
    void ShowDisconnected(bool hideTopArea) override;
    void ShowInaccessible(const std::vector<InaccessibleInterface>& interfaces) override;
    void ShowOtherKeyboard(int deviceType) override;

    // UpdatePage
    void SetUpgradeStatus(int button) override;
    int ShowMessageBox(int text, int caption, int buttons) override;
    void Progress(int percent) override;
    void ShowError(const Status& failure) override;
    void ShowCheckFailure(int caption, const Status& failure) override;

    // SyncHooks: the pages read the stored state again.
    void ReloadMacroList() override;
    void ReconcileKeyFunctions(const SlotTable&) override;
    void ReloadProfileList() override;
    void ReloadLightingPage() override;
    void LoadMusicLayers() override;

    void ReportConnection(const std::u16string& model, int kind, bool found) override;
    void ReportWrite(int task, WriteFailure failure) override;

private:
    template <typename F> void Show(F&& f);
    void LayoutStep(int view, std::function<void(class KeyboardViewSink&)> step);

    UiThread& ui_;
    HeadlessHost lines_;
    bool writeLines_;
    const LanguageTexts* texts_;
    KeyboardDlg* window_ = nullptr; // window's thread only
    std::atomic<DeviceTaskQueue*> queue_{nullptr};
    std::atomic<UpdatePage*> updatePage_{nullptr};
    std::atomic<bool> visible_{false};
};

} // namespace vantrel::ui
