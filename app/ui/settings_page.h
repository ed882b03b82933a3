// The settings page: the interface language, starting with the system, keeping live lighting in
// the background, restoring the default keys and the defaults, and the two update buttons with
// their badge and the download's progress.
#pragma once

#include "app/core/autostart.h"
#include "app/core/language.h"
#include "app/ui/page.h"
#include "app/ui/keyboard_view_sink.h"
#include "app/ui/page_host.h"
#include "app/update/updates.h"

#include <atomic>
#include <functional>

namespace vantrel::ui {

inline constexpr unsigned kSettingsPanel = 235;
inline constexpr unsigned kLanguageLabel = 236;
inline constexpr unsigned kLanguageList = 237;
inline constexpr unsigned kAutostartBox = 238;
inline constexpr unsigned kRestoreKeysButton = 239;
inline constexpr unsigned kRestoreDefaultsButton = 240;
inline constexpr unsigned kSoftwareUpdateButton = 241;
inline constexpr unsigned kFirmwareUpdateButton = 242;
inline constexpr unsigned kSettingsKeyboard = 243;
inline constexpr unsigned kKeepLiveBox = 244;
inline constexpr unsigned kDownloadProgress = 245;
inline constexpr unsigned kUpdateHolder = 246; // the update buttons are panel controls

class SettingsPage final : public Page, public UpdatePage, public KeyboardViewSink {
public:
    // `restoreDefaultKeys` is the key page's own "restore default keys" (button 239), so that the
    // keys are reset by the code that shows them.
    // `language` is the window's own texts, whose language this page changes.
    SettingsPage(PageHost& host, LanguageTexts& language, Autostart autostart,
                 std::function<int()> restoreDefaultKeys = {});

    // Page
    void Build() override;
    void Layout(Pelta::CRect client) override;
    bool OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam, long* result) override;
    void Reload(ReloadReason reason) override;
    // The restores belong to a keyboard: shown only while one is connected.
    void OnShown(bool shown) override;

    // UpdatePage: from any thread; the controls are touched on the window's thread.
    void SetUpgradeStatus(int button) override;
    int ShowMessageBox(int text, int caption, int buttons) override;
    void Progress(int percent) override;

    // KeyboardViewSink: the models' layouts place the settings view over this page's own controls,
    // where it would hide them and offers nothing to do, so it takes the layout and stays hidden.
    void ClearKeys() override {}
    void SetKeyboard(const Rect&, const std::u16string&, int, int) override {}
    void AddKey(const KeyLayoutItem&) override {}

    // The operations of the page's controls; 1 when they acted, 0 when the user declined.
    int SelectLanguage();
    int ApplyAutostart();
    int ApplyKeepLiveLighting();
    int RestoreDefaults();

private:
    void ApplyTexts();
    void FillLanguages();
    void ShowProgress(int percent);
    void ShowFirmwareButton();

    PageHost& host_;
    LanguageTexts& language_;
    Autostart autostart_;
    std::function<int()> restoreDefaultKeys_;
};

} // namespace vantrel::ui
