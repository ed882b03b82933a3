/*
 * Shows a small modal wait window that ends itself with DoOK once done_ reports true, checked at
 * init and on every kCheckTimer tick. ended_ keeps it from ending twice and lets ShowWait skip the
 * modal loop when the job finished during Create.
 */
#include "app/ui/wait_dlg.h"

#include "pelta/controls/picture.h"
#include "pelta/core/manager.h"

namespace vantrel::ui {

int WaitDlg::ShowWait(Pelta::HWND parent) {
    Pelta::CRect around = Pelta::WindowSystem::Current().WorkArea();
    if (Pelta::MWindow* owner = Pelta::Manager::FindWnd(parent)) around = owner->GetWindowRect();
    // Centred over the owner, or over the work area: a 1000-wide area at left 0 with a kSize of
    // 100 gives x = 450.
    const int x = around.left + (around.Width() - kSize) / 2;
    const int y = around.top + (around.Height() - kSize) / 2;
    if (!Create(parent, u"WaitDlg", 0x96020000, Pelta::WS_EX_TOOLWINDOW, Pelta::CRect{x, y, x + kSize, y + kSize}))
        return 0;
    if (ended_) {
        DestroyWindow(); // the job ended while the window was being made
        return 1;
    }
    const unsigned result = ShowModal(5);
    // A result of 0xFFFFFFFF comes back as 0, the same as a failed Create.
    return result == 0xFFFFFFFF ? 0 : static_cast<int>(result);
}

void WaitDlg::CheckDone() {
    if (ended_ || !done_ || !done_()) return;
    ended_ = true;
    KillTimer(kCheckTimer);
    if (GetSafeHwnd()) DoOK();
}

int WaitDlg::OnInitDialog() {
    MDialog::OnInitDialog();
    manager_.SetBackColor(0x333333, 0x333333);
    ModifyExStyle(0, Pelta::WS_EX_TOPMOST);
    SetMTimer(10);
    EnableWndDrag(1);
    // A job the worker drops without a word (no keyboard any more) still ends the wait.
    SetTimer(kCheckTimer, 100);
    // Checked at once so that a job already done does not wait for the first tick.
    CheckDone();
    return 1;
}

void WaitDlg::OnTimer(unsigned id) {
    if (id == kCheckTimer) CheckDone();
}

void WaitDlg::InitUI(Pelta::CRect) {
    SetLayeredWindow(1);
    if (auto* gif = static_cast<Pelta::CGifPicture*>(
            CreateControl(u"CGifPicture", 30, Pelta::CRect{1, 1, 101, 101}, u"", 1, 1))) {
        gif->SetImage(u"loading.gif", 1);
        gif->SetRunState(1, 0);
        manager_.AddMTimer(gif);
    }
}

} // namespace vantrel::ui
