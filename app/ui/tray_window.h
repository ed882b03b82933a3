// The main window with its notification-area icon: the close button follows "exit_mode", the
// icon raises the window and offers the close-behaviour dialog and exit, and the worker is told
// whether anyone can see the window (live colours stop while it is hidden unless the user chose
// to keep them).
#pragma once

#include "app/ui/close_behaviour.h"
#include "app/ui/keyboard_dlg.h"
#include "app/ui/tray.h"
#include "app/ui/window_view.h"

#include <memory>
#include <string>

namespace vantrel::ui {

class TrayWindow final : public KeyboardDlg, public ClosableWindow {
public:
    TrayWindow(Session& session, const LanguageTexts& texts, SettingsStore& settings, UiThread& ui, WindowView& view);
    ~TrayWindow() override;

    // Opens the window and adds the icon (on `busAddress`, or the session bus when empty);
    // `minimized` starts it in the tray, or minimised without one.
    Pelta::HWND Open(const std::u16string& title, bool minimized, const std::string& busAddress = {});
    const Tray* GetTray() const { return tray_.get(); }

    // ClosableWindow
    void HideWindow() override { ShowWindow(Pelta::SW_HIDE); }
    void MinimiseWindow() override { ShowWindow(Pelta::SW_MINIMIZE); }
    void RaiseWindow() override;
    void Quit() override { RequestClose(); }
    void CloseSecondaryWindows() override { KeyboardDlg::CloseSecondaryWindows(); }
    void ShowCloseTip() override;
    void SetCloseTooltip(const std::u16string& text) override;

    void ShowWindow(int showCommand) override;
    long OnSize(unsigned type, int cx, int cy) override;
    void ShowConnected(const std::u16string& title, const std::u16string& picture) override;
    void ShowDisconnected(bool hideTopArea) override;
    void Broadcast(ReloadReason reason, const Page* from) override;

protected:
    void OnCloseButton() override { close_.OnCloseButton(); }

private:
    void UpdateTrayTexts();

    const LanguageTexts& texts_;
    SettingsStore& settings_;
    UiThread& ui_;
    WindowView& view_;
    std::unique_ptr<Tray> tray_;
    CloseBehaviour close_;
};

} // namespace vantrel::ui
