/*
 * Wraps the keyboard dialog with a notification-area icon. Open first opens the dialog, then tries
 * to serve a StatusNotifierItem; if that works, it swaps the item in for the NoTray placeholder
 * and points close_ at it. tray_ is therefore never null, and every call made through it is
 * unconditional. Show, size, connection and language changes are passed on to the view or the tray
 * after the base class has handled them.
 */
#include "app/ui/tray_window.h"

#include "app/ui/close_tip_dlg.h"
#include "app/ui/sni_tray.h"
#include "pelta/core/manager.h"

#include <cstdio>

namespace vantrel::ui {

namespace {

// A tray that is never there: the close button then only minimises.
class NoTray final : public Tray {
public:
    bool Available() const override { return false; }
    void SetConnected(bool) override {}
    void SetTexts(const std::u16string&, const std::u16string&, const std::u16string&) override {}
};

} // namespace

TrayWindow::TrayWindow(Session& session, const LanguageTexts& texts, SettingsStore& settings, UiThread& ui,
                       WindowView& view)
    : KeyboardDlg(session, texts, settings, ui), texts_(texts), settings_(settings), ui_(ui), view_(view),
      tray_(std::make_unique<NoTray>()), close_(settings, texts, *this, tray_.get()) {}

TrayWindow::~TrayWindow() = default;

Pelta::HWND TrayWindow::Open(const std::u16string& title, bool minimized, const std::string& busAddress) {
    const Pelta::HWND hwnd = KeyboardDlg::Open(title);
    // A dialog that failed to open gets no tray; the null handle goes back to the caller.
    if (!hwnd) return hwnd;
    // If more than one page is an UpdatePage, the view keeps the last one in Pages().
    for (const PageEntry& entry : Pages())
        if (auto* updates = dynamic_cast<UpdatePage*>(entry.page.get())) view_.SetUpdatePage(updates);

    SniTray::Setup setup;
    setup.busAddress = busAddress;
    setup.title = title;
    setup.closeBehaviour = texts_.GetLanguageText(kTrayCloseBehaviourText);
    setup.exit = texts_.GetLanguageText(kTrayExitText);
    setup.iconFile = Pelta::Manager::GetSkinFolder() / "logo" / "logo.png";
    setup.events.activate = [this] { close_.OnTrayActivate(); };
    setup.events.command = [this](int command) { close_.OnTrayCommand(command); };
    // The tray serves its bus on a thread of its own, so its events reach close_ only through the
    // UI thread's queue.
    setup.post = [this](std::function<void()> job) { ui_.Post(std::move(job)); };
    std::string error;
    if (auto sni = SniTray::Create(std::move(setup), &error)) {
        tray_ = std::move(sni);
        // The move assignment above destroyed the NoTray that close_ pointed at, so close_ must
        // take the new tray before it is used again.
        close_.SetTray(tray_.get());
    } else {
        std::fprintf(stderr, "vantrel: no notification-area icon (%s); closing the window minimises it\n", error.c_str());
    }
    close_.UpdateTooltip();
    // Done after the tray is settled, so starting minimised can go to the tray when there is one.
    if (minimized) close_.StartMinimised();
    return hwnd;
}

void TrayWindow::RaiseWindow() {
    ShowWindow(Pelta::SW_SHOWNORMAL);
    Raise();
}

void TrayWindow::ShowCloseTip() {
    // A choice the settings file refused is said; the close then follows what is stored.
    if (const Status written = CloseWindowTipDlg::ShowCloseTip(this, settings_, texts_, close_.TrayAvailable()); !written.ok())
        ShowError(written);
}

void TrayWindow::SetCloseTooltip(const std::u16string& text) {
    if (Pelta::MControl* button = GetControl(kCloseId)) button->SetTooltip(text.c_str());
}

void TrayWindow::ShowWindow(int showCommand) {
    KeyboardDlg::ShowWindow(showCommand);
    // The worker streams live colours only to a window someone can see.
    view_.SetVisible(showCommand != Pelta::SW_HIDE && showCommand != Pelta::SW_MINIMIZE && !IsIconic());
    AnimationChanged(); // the preview animates only while it can be seen
}

long TrayWindow::OnSize(unsigned type, int cx, int cy) {
    const long result = KeyboardDlg::OnSize(type, cx, cy);
    // Restored from the taskbar: seen again.
    view_.SetVisible(IsWindowVisible() && !IsIconic());
    AnimationChanged();
    return result;
}

void TrayWindow::ShowConnected(const std::u16string& title, const std::u16string& picture) {
    KeyboardDlg::ShowConnected(title, picture);
    tray_->SetConnected(true);
}

void TrayWindow::ShowDisconnected(bool hideTopArea) {
    KeyboardDlg::ShowDisconnected(hideTopArea);
    tray_->SetConnected(false);
}

void TrayWindow::Broadcast(ReloadReason reason, const Page* from) {
    KeyboardDlg::Broadcast(reason, from);
    if (reason == ReloadReason::kLanguage || reason == ReloadReason::kAll) {
        UpdateTrayTexts();
        close_.UpdateTooltip();
    }
}

void TrayWindow::UpdateTrayTexts() {
    // After a language change the title is the device name, not the title Open was given.
    tray_->SetTexts(Pelta::Manager::GetDeviceName(), texts_.GetLanguageText(kTrayCloseBehaviourText),
                    texts_.GetLanguageText(kTrayExitText));
}

} // namespace vantrel::ui
