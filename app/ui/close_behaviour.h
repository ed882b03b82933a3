// What the close button, the tray icon and the tray menu do to the main window, with the choice
// "exit_mode" kept in the settings. Without a notification area the window is minimised instead
// of hidden, so it can never be lost.
#pragma once

#include "app/core/language.h"
#include "app/core/settings.h"
#include "app/ui/tray.h"

namespace vantrel::ui {

enum class CloseAction { kHide, kMinimise, kQuit };

// The close button's effect once the mode is known (0 after the dialog counts as "end").
CloseAction CloseActionFor(int exitMode, bool trayAvailable);
// The close button's tooltip: text 172 when closing ends the program, 171 otherwise.
int CloseTooltipText(int exitMode);

inline constexpr int kCloseButton = 41;

// What the behaviour needs of the main window (window's thread).
class ClosableWindow {
public:
    virtual ~ClosableWindow() = default;
    virtual void HideWindow() = 0;
    virtual void MinimiseWindow() = 0;
    // Shows, restores and raises the window (tray click, second start).
    virtual void RaiseWindow() = 0;
    // Removes the tray icon and ends the program with exit code 0.
    virtual void Quit() = 0;
    // Closes message boxes and other secondary windows; their callers see a cancel.
    virtual void CloseSecondaryWindows() = 0;
    // Runs the close-behaviour dialog modally over the window.
    virtual void ShowCloseTip() = 0;
    virtual void SetCloseTooltip(const std::u16string& text) = 0;
};

class CloseBehaviour {
public:
    CloseBehaviour(SettingsStore& settings, const LanguageTexts& texts, ClosableWindow& window, const Tray* tray);

    // Frame control 41.
    void OnCloseButton();
    // Left click or double click on the icon.
    void OnTrayActivate() { window_.RaiseWindow(); }
    // Tray menu commands 100 and 200; false for any other id.
    bool OnTrayCommand(int command);
    // Start with --minimized: into the tray, or minimised when there is none.
    void StartMinimised();
    // The tooltip again (at start and after a language change).
    void UpdateTooltip();
    bool TrayAvailable() const { return tray_ && tray_->Available(); }
    // The icon, once it exists (the window is made first).
    void SetTray(const Tray* tray) { tray_ = tray; }

private:
    SettingsStore& settings_;
    const LanguageTexts& texts_;
    ClosableWindow& window_;
    const Tray* tray_;
};

} // namespace vantrel::ui
