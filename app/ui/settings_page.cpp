/*
 * Builds and runs the settings page inside a dialog owned by the PageHost: Build creates the
 * controls by id, Layout places them from the fixed table in PlaceOf, and OnMessage sends clicks
 * on ids 235 to 246 to the operations for language, autostart, keep-live lighting and the
 * restores. Reload and OnShown refresh texts, check states and which buttons show after changes
 * made elsewhere. The update interface may be called from any thread: SetUpgradeStatus and
 * Progress move to the window's thread through host_.Ui() before they touch controls, and
 * ShowMessageBox runs the box there and waits for its answer. Each use looks its control up again
 * by id, so a missing or differently typed control is skipped instead of used.
 */
#include "app/ui/settings_page.h"

#include "app/core/language_list.h"
#include "app/core/text_encoding.h"
#include "app/core/user_settings.h"
#include "app/session/restore_defaults.h"
#include "app/session/session.h"
#include "pelta/controls/area.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/combo_box.h"
#include "pelta/controls/panel.h"
#include "pelta/controls/progress.h"
#include "pelta/controls/static_text.h"
#include "pelta/core/dialog.h"
#include "pelta/core/messages.h"
#include "pelta/keyboard/keyboard_ctrl.h"
#include "pelta/keyboard/status_buttons.h"

namespace vantrel::ui {

using Pelta::CRect;

namespace {

// Text colour given to the label, list, check boxes, buttons and progress bar.
constexpr Pelta::ARGB kWhite = 0xFFFFFFFF;
// Horizontal and vertical alignment arguments, always passed together to SetAlignment on the
// buttons.
constexpr unsigned kCentre = 1;
constexpr unsigned kVCentre = 4;
// Text numbers for the restore-defaults confirmation: its question and its caption.
constexpr int kRestoreDefaultsQuestion = 167;
constexpr int kRestoreDefaultsCaption = 168;
// The mode handed to the settings keyboard view and the flag under which the page claims that
// view; both are passed on unchanged.
constexpr int kKeyboardViewMode = 102;
constexpr int kSettingsViewFlag = 0x40;

// Each control's text number.
constexpr struct {
    // Control id, looked up among the window's controls in ApplyTexts.
    unsigned id;
    // Number looked up in the host's language texts to give that control its title.
    int text;
} kTexts[] = {
    {kLanguageLabel, 150}, {kAutostartBox, 151}, {kKeepLiveBox, 158},         {kRestoreKeysButton, 152},
    {kRestoreDefaultsButton, 153}, {kSoftwareUpdateButton, 156}, {kFirmwareUpdateButton, 157},
};

// Places in client coordinates; the panel reaches the bottom of the window. 239 and the keep-live
// box use the free rows between the autostart box and the restore button.
CRect PlaceOf(unsigned id, CRect client) {
    // Only the panel depends on the client: with a client 600 high it spans {80, 50, 320, 599},
    // while the rest stay fixed. The holder's rows 415 to 545 cover both update buttons (415 to
    // 508) and the bar (518 to 540). An unknown id gets an empty rect.
    const int h = client.Height();
    switch (id) {
    case kSettingsPanel: return {80, 50, 320, h - 1};
    case kLanguageLabel: return {90, 120, 245, 150};
    case kLanguageList: return {85, 150, 320, 188};
    case kAutostartBox: return {85, 200, 320, 238};
    case kKeepLiveBox: return {85, 250, 320, 288};
    case kRestoreKeysButton: return {85, 305, 320, 343};
    case kRestoreDefaultsButton: return {85, 360, 320, 398};
    case kSoftwareUpdateButton: return {85, 415, 320, 453};
    case kFirmwareUpdateButton: return {85, 470, 320, 508};
    case kDownloadProgress: return {90, 518, 315, 540};
    case kUpdateHolder: return {85, 415, 320, 545};
    default: return {};
    }
}

template <typename T>
T* Control(PageHost& host, unsigned id) {
    // Null when no control has the id or it is not a T, so every caller checks the result before
    // using it.
    return dynamic_cast<T*>(host.Window().GetControl(id));
}

} // namespace

// Autostart and the restore callback are moved in; host_ and language_ are kept by reference and
// must outlive the page.
SettingsPage::SettingsPage(PageHost& host, LanguageTexts& language, Autostart autostart,
                           std::function<int()> restoreDefaultKeys)
    : host_(host), language_(language), autostart_(std::move(autostart)),
      restoreDefaultKeys_(std::move(restoreDefaultKeys)) {}

void SettingsPage::OnShown(bool shown) {
    // Nothing happens on hiding; each time the page is shown, the restore buttons follow the
    // current connection.
    if (!shown) return;
    // A negative ConnectionKind counts as no keyboard and hides both restores.
    const bool keyboard = host_.GetSession().GetConnection().ConnectionKind() >= 0;
    Pelta::MDialog& w = host_.Window();
    if (Pelta::MControl* c = w.GetControl(kRestoreDefaultsButton)) c->SetControlVisible(keyboard ? 1 : 0);
    // The key restore also needs the callback from the constructor.
    if (Pelta::MControl* c = w.GetControl(kRestoreKeysButton)) c->SetControlVisible(keyboard && restoreDefaultKeys_ ? 1 : 0);
}

void SettingsPage::Build() {
    // Controls are created with empty rects and titles; Layout places them and ApplyTexts titles
    // them later.
    Pelta::MDialog& w = host_.Window();
    if (auto* panel = dynamic_cast<Pelta::CArea*>(w.CreateArea(u"CArea", kSettingsPanel, {}, u"", 1, 0)))
        panel->SetTransparent(70, 70, 0x00555028);
    if (auto* label = dynamic_cast<Pelta::MText*>(w.CreateControl(u"MText", kLanguageLabel, {}, u"", 1, 0)))
        label->SetTextColor(kWhite);
    if (auto* list = dynamic_cast<Pelta::MComboBox*>(w.CreateControl(u"MComboBox", kLanguageList, {}, u"", 1, 1))) {
        list->SetImage(u"img_combobox.png", 4);
        list->SetTextColor(kWhite);
    }
    for (unsigned id : {kAutostartBox, kKeepLiveBox}) {
        if (auto* box = dynamic_cast<Pelta::CCheckButton*>(w.CreateControl(u"CCheckButton", id, {}, u"", 1, 1))) {
            box->SetImage(u"btn_checkbox.png", 8);
            box->SetTextColor(kWhite);
        }
    }
    for (unsigned id : {kRestoreKeysButton, kRestoreDefaultsButton}) {
        if (auto* button = dynamic_cast<Pelta::MControlFont*>(w.CreateControl(u"MButton", id, {}, u"", 1, 1))) {
            button->SetImage(u"btn_apply.png", 4);
            button->SetTextColor(kWhite);
            button->SetAlignment(kCentre, kVCentre);
        }
    }
    // The update buttons and the download's progress live in a panel of their own: the factory
    // makes update buttons only inside panels. It covers their rows alone, so that it takes no
    // clicks meant for the controls above.
    auto* holder = dynamic_cast<Pelta::MPanel*>(w.CreateControl(u"MTabLayout", kUpdateHolder, {}, u"", 1, 1));
    // Without the holder neither update button nor the progress bar is created.
    for (unsigned id : {kSoftwareUpdateButton, kFirmwareUpdateButton}) {
        if (!holder) break;
        if (auto* button = dynamic_cast<Pelta::UpgradeButton*>(holder->CreateControl(u"UpgradeButton", id, {}, u"", 1, 1))) {
            button->SetImage(u"btn_apply.png", 4);
            button->SetTextColor(kWhite);
            button->SetAlignment(kCentre, kVCentre);
        }
    }
    // The bar also lives in the holder; ShowProgress shows and hides it by the download's
    // percentage.
    if (auto* bar = holder ? dynamic_cast<Pelta::MProgress*>(holder->CreateControl(u"MProgress", kDownloadProgress, {}, u"", 0, 1))
                           : nullptr) {
        bar->SetShowText(1);
        bar->SetTextColor(kWhite);
    }
    if (auto* view = dynamic_cast<Pelta::KeyboardCtrl*>(w.CreateControl(u"KeyboardCtrl", kSettingsKeyboard, {}, u"", 0, 0)))
        view->SetKeyboardCtrlMode(kKeyboardViewMode);
    // Registers this page as the sink of the settings keyboard view, so any layout sent to it
    // lands in the empty KeyboardViewSink overrides.
    host_.OwnKeyboardView(kSettingsViewFlag, this);

    // Shown only where the key page lends its restore: a button that does nothing is worse than none.
    if (Pelta::MControl* c = w.GetControl(kRestoreKeysButton)) c->SetControlVisible(restoreDefaultKeys_ ? 1 : 0);
    // Texts, the language list and the check states are filled only once every control exists,
    // since each step finds its control by id.
    ApplyTexts();
    FillLanguages();
    if (auto* box = Control<Pelta::CCheckButton>(host_, kAutostartBox)) box->SetCheck(autostart_.IsEnabled() ? 1 : 0);
    if (auto* box = Control<Pelta::CCheckButton>(host_, kKeepLiveBox))
        box->SetCheck(ReadKeepLiveLighting(host_.Settings()) ? 1 : 0);
    // Last, the firmware button follows the device model and the window is repainted.
    ShowFirmwareButton();
}

void SettingsPage::Layout(CRect client) {
    // The holder is placed along with its children; an id with no control is skipped.
    for (unsigned id : {kSettingsPanel, kLanguageLabel, kLanguageList, kAutostartBox, kKeepLiveBox, kRestoreKeysButton,
                        kRestoreDefaultsButton, kUpdateHolder, kSoftwareUpdateButton, kFirmwareUpdateButton, kDownloadProgress})
        if (Pelta::MControl* c = host_.Window().GetControl(id)) c->SetControlRect(PlaceOf(id, client));
}

void SettingsPage::ApplyTexts() {
    const LanguageTexts& texts = host_.Texts();
    // Titles come from the host's texts, so after a language change they follow the new language.
    for (const auto& t : kTexts)
        if (auto* c = Control<Pelta::MControlFont>(host_, t.id)) c->SetTitle(texts.GetLanguageText(t.text).c_str());
}

void SettingsPage::FillLanguages() {
    auto* list = Control<Pelta::MComboBox>(host_, kLanguageList);
    if (!list) return;
    // Emptied first, so a refill after a language change leaves no duplicate items.
    list->DelAllItems();
    // One item per language found under the resources' language folder, with its id as the item's
    // data.
    for (const LanguageChoice& language : ListLanguages(host_.GetSession().GetFolders().resources / "language"))
        list->AddItem(language.name, language.id);
    // No item when the current language has no file; the list then shows no choice.
    if (!list->SelectData(language_.LanguageId())) list->SetCurSel(-1);
}

void SettingsPage::ShowFirmwareButton() {
    // The button shows only when the model names both a firmware version and a firmware file; if
    // either is empty it is hidden.
    const ModelSettings model = host_.GetSession().Info().Model();
    if (Pelta::MControl* c = host_.Window().GetControl(kFirmwareUpdateButton))
        c->SetControlVisible(!model.firmwareVersion.empty() && !model.firmwareFile.empty());
    host_.Window().GetPaintManager().Invalidate();
}

bool SettingsPage::OnMessage(unsigned id, unsigned code, unsigned, long, long* result) {
    // Only click notifications on the page's own ids are handled; anything else returns false as
    // unhandled.
    if (code != Pelta::NOTIFY_CLICK || id < kSettingsPanel || id > kUpdateHolder) return false;
    switch (id) {
    case kLanguageList: *result = SelectLanguage(); return true;
    case kAutostartBox: *result = ApplyAutostart(); return true;
    case kKeepLiveBox: *result = ApplyKeepLiveLighting(); return true;
    // Without a restore callback the click does nothing and reports 0.
    case kRestoreKeysButton: *result = restoreDefaultKeys_ ? restoreDefaultKeys_() : 0; return true;
    case kRestoreDefaultsButton: *result = RestoreDefaults(); return true;
    case kSoftwareUpdateButton:
        host_.GetSession().GetUpdates().OnSoftwareButton();
        *result = 1;
        return true;
    case kFirmwareUpdateButton:
        host_.GetSession().GetUpdates().OnFirmwareButton();
        *result = 1;
        return true;
    default: return false;
    }
}

void SettingsPage::Reload(ReloadReason reason) {
    // A language change retitles and refills the list, a device change only re-checks the firmware
    // button, and kAll does both and also re-reads both check boxes from their stores.
    if (reason == ReloadReason::kLanguage || reason == ReloadReason::kAll) {
        ApplyTexts();
        FillLanguages();
    }
    if (reason == ReloadReason::kDevice || reason == ReloadReason::kAll) ShowFirmwareButton();
    if (reason == ReloadReason::kAll) {
        if (auto* box = Control<Pelta::CCheckButton>(host_, kAutostartBox)) box->SetCheck(autostart_.IsEnabled() ? 1 : 0);
        if (auto* box = Control<Pelta::CCheckButton>(host_, kKeepLiveBox))
            box->SetCheck(ReadKeepLiveLighting(host_.Settings()) ? 1 : 0);
    }
}

int SettingsPage::SelectLanguage() {
    auto* list = Control<Pelta::MComboBox>(host_, kLanguageList);
    // The id is the selected item's data; no list, no selection or a non-positive id leaves the
    // language alone and returns 0.
    const int id = list && list->GetCurSel() >= 0 ? static_cast<int>(list->GetCurData()) : 0;
    if (id <= 0) return 0;
    // The window's texts change before the write, so the new language shows even when storing it
    // fails.
    language_.SetLanguageId(id);
    // Refused: the language changes for this run all the same; the next start says so again.
    if (const Status written = host_.Settings().WriteLanguageId(id); !written.ok()) host_.ShowError(written);
    // Retitles this page directly, then tells the other pages through the host.
    ApplyTexts();
    host_.Broadcast(ReloadReason::kLanguage, this);
    return 1;
}

int SettingsPage::ApplyAutostart() {
    auto* box = Control<Pelta::CCheckButton>(host_, kAutostartBox);
    if (!box) return 0;
    // Apply gets the box's new state; on failure the box is reset from IsEnabled and the error
    // shown, and 1 is still returned.
    const Status status = autostart_.Apply(box->GetCheck() != 0);
    if (!status.ok()) {
        // The box shows what is true, not what was asked for.
        box->SetCheck(autostart_.IsEnabled() ? 1 : 0);
        host_.ShowError(status);
    }
    return 1;
}

int SettingsPage::ApplyKeepLiveLighting() {
    auto* box = Control<Pelta::CCheckButton>(host_, kKeepLiveBox);
    if (!box) return 0;
    const bool keep = box->GetCheck() != 0;
    SettingsStore& settings = host_.Settings();
    // Written, then read back: a write that reports success but does not stick is reported as a
    // read-only settings file.
    const Status written = settings.WriteSetting(kKeepLiveLightingSetting, keep ? u"1" : u"0");
    if (!written.ok() || ReadKeepLiveLighting(settings) != keep) {
        box->SetCheck(ReadKeepLiveLighting(settings) ? 1 : 0); // what is stored
        // Example: the box is checked, the write succeeds but the read gives false; the error then
        // names the settings file plus any warning the store holds.
        host_.ShowError(!written.ok() ? written
                                      : Status(StatusCode::kReadOnly, settings.File().string() + " cannot be written" +
                                                                          (settings.Warning().empty() ? "" : ": " + settings.Warning())));
        return 1;
    }
    // The running session sees the new value only after it has been stored.
    host_.GetSession().State().keepLiveLighting = keep;
    return 1;
}

int SettingsPage::RestoreDefaults() {
    // A No answer leaves everything as it was and returns 0.
    if (host_.ShowMessageBox(kRestoreDefaultsQuestion, kRestoreDefaultsCaption, kTwoButtons) == kAnswerNo) return 0;
    // The language stays the one shown; a language without an item keeps the current id.
    auto* list = Control<Pelta::MComboBox>(host_, kLanguageList);
    int languageId = language_.LanguageId();
    // SelectData moves the list to the item for the current id, and that item's data becomes the
    // id the restore keeps.
    if (list && list->SelectData(languageId) && list->GetCurSel() >= 0) languageId = static_cast<int>(list->GetCurData());
    language_.SetLanguageId(languageId);
    // The box is cleared before the restore and set again from IsEnabled afterwards, so it ends on
    // the state the restore left.
    if (auto* box = Control<Pelta::CCheckButton>(host_, kAutostartBox)) box->SetCheck(0);

    const RestoreOutcome outcome = vantrel::RestoreDefaults(host_.GetSession(), host_.Settings(), autostart_, languageId);
    if (auto* box = Control<Pelta::CCheckButton>(host_, kAutostartBox)) box->SetCheck(autostart_.IsEnabled() ? 1 : 0);
    ApplyTexts();
    if (!outcome.status.ok()) host_.ShowError(outcome.status);
    // A profile database that could not be read is kept under another name, and the user is told
    // which.
    if (!outcome.setAside.empty())
        host_.ShowMessageText(Utf8ToWide("The unreadable profile database was kept as " + outcome.setAside), u"",
                              kOneButton);
    // Without a keyboard reset the pages reload at once and 0 is returned.
    if (!outcome.resetKeyboard) {
        host_.Broadcast(ReloadReason::kAll, this);
        return 0;
    }
    // The broadcast comes only after QueueAndWait returns, so the pages reload after the reset
    // command.
    host_.QueueAndWait(kFactoryReset);
    host_.Broadcast(ReloadReason::kAll, this);
    return 1;
}

void SettingsPage::SetUpgradeStatus(int button) {
    // Called from another thread, the method re-posts itself to the window's thread; the queued
    // job holds this, so the page must outlive it.
    if (!host_.Ui().OnUiThread()) {
        host_.Ui().Post([this, button] { SetUpgradeStatus(button); });
        return;
    }
    // The button id arrives as an int and is matched against the control ids; status 1 is set on
    // that button.
    if (auto* b = Control<Pelta::UpgradeButton>(host_, static_cast<unsigned>(button))) b->SetUpgradeStatus(1);
}

int SettingsPage::ShowMessageBox(int text, int caption, int buttons) {
    // The box runs on the window's thread while this thread waits on the result; when Call gives
    // no value, a two-button box counts as No and any other as Yes.
    return host_.Ui().Call<int>([this, text, caption, buttons] { return host_.ShowMessageBox(text, caption, buttons); })
        .value_or(buttons == kTwoButtons ? kAnswerNo : kAnswerYes);
}

void SettingsPage::Progress(int percent) {
    // The same hand-off as SetUpgradeStatus, but straight to ShowProgress.
    if (!host_.Ui().OnUiThread()) {
        host_.Ui().Post([this, percent] { ShowProgress(percent); });
        return;
    }
    ShowProgress(percent);
}

void SettingsPage::ShowProgress(int percent) {
    auto* bar = Control<Pelta::MProgress>(host_, kDownloadProgress);
    if (!bar) return;
    // Shown while a download runs; gone when it ends.
    const bool running = percent >= 0 && percent < 100;
    if (running) bar->SetProgress(percent);
    bar->SetControlVisible(running ? 1 : 0);
    host_.Window().GetPaintManager().Invalidate();
}

} // namespace vantrel::ui
