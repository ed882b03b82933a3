/*
 * Maps the stored exit mode to what the close button does. When the mode is still to be asked, it
 * runs the choice dialog first. It also keeps the close button's tooltip in step with the setting.
 */
#include "app/ui/close_behaviour.h"

#include "app/core/user_settings.h"

namespace vantrel::ui {

CloseAction CloseActionFor(int exitMode, bool trayAvailable) {
    // Every mode but hide quits, including ask left unchanged when the dialog closes without
    // Apply.
    if (exitMode != kExitModeHide) return CloseAction::kQuit;
    return trayAvailable ? CloseAction::kHide : CloseAction::kMinimise;
}

int CloseTooltipText(int exitMode) {
    // Hide and ask share text 171.
    return exitMode == kExitModeQuit ? 172 : 171;
}

CloseBehaviour::CloseBehaviour(SettingsStore& settings, const LanguageTexts& texts, ClosableWindow& window,
                               const Tray* tray)
    : settings_(settings), texts_(texts), window_(window), tray_(tray) {}

void CloseBehaviour::OnCloseButton() {
    int mode = settings_.ReadSetting(kExitModeSetting);
    if (mode == kExitModeAsk) {
        window_.ShowCloseTip();
        // The mode is re-read because the dialog may have stored a new one.
        mode = settings_.ReadSetting(kExitModeSetting);
        UpdateTooltip();
    }
    switch (CloseActionFor(mode, TrayAvailable())) {
    case CloseAction::kHide: window_.HideWindow(); break;
    case CloseAction::kMinimise: window_.MinimiseWindow(); break;
    case CloseAction::kQuit: window_.Quit(); break;
    }
}

bool CloseBehaviour::OnTrayCommand(int command) {
    if (command == kTrayExitCommand) {
        window_.Quit();
        return true;
    }
    if (command != kTrayCloseBehaviourCommand) return false;
    window_.CloseSecondaryWindows();
    window_.ShowCloseTip();
    UpdateTooltip();
    return true;
}

void CloseBehaviour::StartMinimised() {
    if (TrayAvailable())
        window_.HideWindow();
    else
        window_.MinimiseWindow();
}

void CloseBehaviour::UpdateTooltip() {
    window_.SetCloseTooltip(texts_.GetLanguageText(CloseTooltipText(settings_.ReadSetting(kExitModeSetting))));
}

} // namespace vantrel::ui
