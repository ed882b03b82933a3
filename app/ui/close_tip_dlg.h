// The small dialog that asks what the close button should do: hide the window to the tray or end
// the program. Apply stores the choice as "exit_mode"; closing it otherwise stores nothing. On a
// desktop without a notification area it also says that "hide" will minimise instead.
#pragma once

#include "app/core/language.h"
#include "app/core/settings.h"
#include "pelta/core/dialog.h"

namespace vantrel::ui {

inline constexpr int kCloseTipTitle = 30;
inline constexpr int kCloseTipHide = 31;
inline constexpr int kCloseTipQuit = 32;
inline constexpr int kCloseTipApply = 33;
inline constexpr int kCloseTipNoTray = 34;
inline constexpr int kCloseTipWidth = 360;
inline constexpr int kCloseTipHeight = 200;
// The note about the missing notification area needs room for three lines.
inline constexpr int kCloseTipNoTrayHeight = 270;

class CloseWindowTipDlg : public Pelta::MDialog {
public:
    CloseWindowTipDlg(SettingsStore& settings, const LanguageTexts& texts, bool trayAvailable);
    ~CloseWindowTipDlg() override;

    int OnInitDialog() override;
    void InitUI(Pelta::CRect client) override;
    void UISize(Pelta::CRect) override {}
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;

    // Creates the dialog over `parent`, centred, runs it modally and destroys it. The result is
    // the settings file's refusal of the choice, when it refused.
    static Status ShowCloseTip(Pelta::MWindow* parent, SettingsStore& settings, const LanguageTexts& texts,
                             bool trayAvailable);

private:
    SettingsStore& settings_;
    const LanguageTexts& texts_;
    bool trayAvailable_;
    Status written_;
};

} // namespace vantrel::ui
