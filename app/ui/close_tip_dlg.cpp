/*
 * Builds and runs the exit-mode dialog. InitUI lays out a title, two radios in one named group, an
 * optional note and Apply. OnInitDialog then selects the radio that matches the stored mode, and
 * Apply writes the choice and closes. ShowCloseTip wraps creation, centring, the modal run and
 * destruction, and returns the write's status.
 */
#include "app/ui/close_tip_dlg.h"

#include "app/core/user_settings.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/static_text.h"
#include "pelta/core/messages.h"

namespace vantrel::ui {

using Pelta::CRect;

namespace {

constexpr Pelta::ARGB kWhite = 0xFFFFFFFF;
constexpr unsigned kCentre = 1;
constexpr unsigned kVCentre = 4;

} // namespace

CloseWindowTipDlg::CloseWindowTipDlg(SettingsStore& settings, const LanguageTexts& texts, bool trayAvailable)
    : settings_(settings), texts_(texts), trayAvailable_(trayAvailable) {}

CloseWindowTipDlg::~CloseWindowTipDlg() = default;

void CloseWindowTipDlg::InitUI(CRect client) {
    LoadBKImage(u"bk_prompt.png");
    SetBackMode(Pelta::BACK_MODE_FRAME, 30);
    // x is the client's horizontal centre, so the 260-wide title sits centred.
    const int x = (client.right - client.left) / 2;
    if (auto* title = static_cast<Pelta::MText*>(
            CreateControl(u"MText", kCloseTipTitle, CRect{x - 130, 5, x + 130, 35}, texts_.GetLanguageText(170), 1, 0))) {
        title->SetTextColor(kWhite);
        title->SetAlignment(kCentre, kVCentre);
    }
    // The second choice shows the text of what it does ("exit"), not the dialog's title again.
    const struct {
        int id, text, top;
    } radios[] = {{kCloseTipHide, 171, 60}, {kCloseTipQuit, 172, 95}};
    for (const auto& r : radios) {
        auto* radio = static_cast<Pelta::CRadioButton*>(
            CreateControl(u"CRadioButton", r.id, CRect{30, r.top, 355, r.top + 30}, texts_.GetLanguageText(r.text), 1, 1));
        if (!radio) continue;
        radio->SetImage(u"btn_radiobox.png", 8);
        // Both radios get the same group name.
        radio->SetGroupName(std::u16string(kExitModeSetting));
        radio->SetTextColor(kWhite);
        // Hide is checked only as a default here; OnInitDialog then selects from the setting.
        if (r.id == kCloseTipHide) radio->SetCheck(1);
    }
    // Room for this note comes from the taller kCloseTipNoTrayHeight chosen in ShowCloseTip.
    if (!trayAvailable_) {
        if (auto* note = static_cast<Pelta::MText*>(CreateControl(
                u"MText", kCloseTipNoTray, CRect{30, 132, client.right - 20, client.bottom - 58},
                texts_.GetLanguageText(173), 1, 0))) {
            note->SetTextColor(0xFFFFD27A);
            note->EnableMultiLine(1);
        }
    }
    if (auto* apply = static_cast<Pelta::MControlFont*>(CreateControl(
            u"MButton", kCloseTipApply, CRect{client.right - 120, client.bottom - 50, client.right - 20, client.bottom - 20},
            texts_.GetLanguageText(22), 1, 1))) {
        apply->SetImage(u"btn_apply.png", 4);
        apply->SetTextColor(kWhite);
        apply->SetAlignment(kCentre, kVCentre);
    }
}

int CloseWindowTipDlg::OnInitDialog() {
    MDialog::OnInitDialog();
    // Any stored mode other than quit, including ask, preselects Hide.
    const bool quit = settings_.ReadSetting(kExitModeSetting) == kExitModeQuit;
    if (auto* radio = static_cast<Pelta::CRadioButton*>(GetControl(quit ? kCloseTipQuit : kCloseTipHide))) {
        radio->SetCheck(1);
        radio->ResetGroupCheck();
    }
    return 1;
}

long CloseWindowTipDlg::OnMessage(unsigned id, unsigned code, unsigned, long) {
    if (code != Pelta::NOTIFY_CLICK) return 0;
    if (id == kCloseTipApply) {
        auto* hide = static_cast<Pelta::CRadioButton*>(GetControl(kCloseTipHide));
        // Hide writes "1", and Quit or a missing Hide control writes "2". The write's Status is
        // kept for ShowCloseTip to return.
        written_ = settings_.WriteSetting(kExitModeSetting, hide && hide->GetCheck() ? u"1" : u"2");
        DoOK();
    }
    return 1;
}

Status CloseWindowTipDlg::ShowCloseTip(Pelta::MWindow* parent, SettingsStore& settings, const LanguageTexts& texts,
                                       bool trayAvailable) {
    CloseWindowTipDlg dialog(settings, texts, trayAvailable);
    const int height = trayAvailable ? kCloseTipHeight : kCloseTipNoTrayHeight;
    if (!dialog.Create(parent ? parent->GetSafeHwnd() : 0, u"CloseWindowTipDlg", 0x96020000, 0,
                       CRect{0, 0, kCloseTipWidth, height}))
        return {};
    dialog.CenterWindow();
    dialog.ShowModal(5);
    dialog.DestroyWindow();
    // Without Apply, written_ still holds its default Status.
    return dialog.written_;
}

} // namespace vantrel::ui
