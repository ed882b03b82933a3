// What the key page does with its controls' notices and the key menu's commands.
#include "app/core/text_encoding.h"
#include "app/keys/key_function.h"
#include "app/session/session.h"
#include "app/store/profile_exchange.h"
#include "app/ui/key_page.h"
#include "pelta/core/dialog.h"
#include "pelta/core/menu.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/key_func_control.h"
#include "pelta/keyboard/keyboard_ctrl.h"

#include <system_error>

namespace vantrel::ui {
namespace {

// Language text numbers for the no-profile message and the chooser titles. The titles reuse the
// import and export button tooltips (26 and 27).
constexpr int kNoProfileText = 344, kNoProfileCaption = 345;
constexpr int kImportTitle = 26, kExportTitle = 27;
constexpr int kMenuWidth = 220;

// One entry of the key menu: the command the menu reports back and the language text it shows.
struct MenuEntry {
    int command;
    int text;
};
// The key's context menu, in the order the user sees it.
constexpr MenuEntry kKeyMenu[] = {
    {kMenuOwnFunction, 201},
    {kMenuMacro, 206},
    {kMenuShortcut, 209},
    {kMenuDisable, 202},
};

// Language text for the name of the XML filter.
constexpr int kProfileFilterText = 811;

} // namespace

// Returns true for every control of this page, so the window stops looking once one matches. The
// list, the keyboard view and the function keyboard are handled in the first switch; the buttons
// fall through to the click check.
bool KeyPage::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam, long* result) {
    *result = 0;
    switch (id) {
    case kProfileListId:
        // A click gives its row in wParam, and the end of an edit gives its row in lParam.
        if (code == Pelta::NOTIFY_CLICK) OnProfileListClick(static_cast<int>(wParam));
        else if (code == Pelta::NOTIFY_EDITEND) OnRenameDone(static_cast<int>(lParam));
        return true;
    case kKeyViewId:
        // Left and right clicks take the same path; only the right one opens the key menu.
        if (code == Pelta::NOTIFY_CLICK) OnKeyClick(wParam, lParam, false);
        else if (code == Pelta::NOTIFY_RCLICK) OnKeyClick(wParam, lParam, true);
        return true;
    case kFunctionListId:
        if (code == Pelta::NOTIFY_PRESS) OnFunctionChosen();
        return true;
    case kNewProfileId:
    case kDeleteProfileId:
    case kRenameProfileId:
    case kImportProfileId:
    case kExportProfileId:
    case kRestoreKeysId:
        break;
    default:
        return false;
    }
    // The buttons act on a click only.
    if (code != Pelta::NOTIFY_CLICK) return true;
    switch (id) {
    case kNewProfileId: OnNewProfile(); break;
    case kDeleteProfileId: OnDeleteProfile(); break;
    case kRenameProfileId: OnRenameProfile(); break;
    case kImportProfileId: OnImportProfile(); break;
    case kExportProfileId: OnExportProfile(); break;
    case kRestoreKeysId: OnRestore(); break;
    default: break;
    }
    return true;
}

bool KeyPage::OnWindowMessage(unsigned msg, unsigned wParam, long lParam, long* result) {
    if (msg != kKeyMenuMessage) return false;
    // The menu posts its item's id as lParam; a sender that puts it in wParam is served too.
    const int command = lParam != 0 ? static_cast<int>(lParam) : static_cast<int>(wParam);
    // The command acts on the key that SelectKey chose just before the menu was shown.
    keys_.OnMenuCommand(command);
    *result = 0;
    return true;
}

// ---- profiles ---------------------------------------------------------------------------------

void KeyPage::ProfileChanged() {
    ShowProfiles();
    // The list is redrawn here first, then the other pages hear of the profile change.
    host_.Broadcast(ReloadReason::kProfile, this);
}

void KeyPage::OnNewProfile() {
    if (profiles_.NewProfile()) ProfileChanged();
}

void KeyPage::OnDeleteProfile() {
    if (profiles_.DeleteSelectedProfile()) ProfileChanged();
}

void KeyPage::OnRenameProfile() {
    // With no row selected there is nothing to rename. The list's editor reports its row back
    // through NOTIFY_EDITEND.
    if (list_->GetCurSel() < 0) return;
    list_->ShowEdit();
}

void KeyPage::OnRenameDone(int row) {
    // The row must still name an entry, and an unchanged text stores nothing.
    if (row < 0 || static_cast<size_t>(row) >= profiles_.Entries().size()) return;
    const std::u16string typed = list_->GetItemText(row);
    if (typed == profiles_.Entries()[static_cast<size_t>(row)].display) return;
    // On success only the other pages are told, since the list already shows the typed text.
    if (profiles_.Rename(row, typed)) {
        host_.Broadcast(ReloadReason::kProfile, this);
    } else {
        // Refused: the entry shows what is stored again.
        list_->ModifyItemString(row, profiles_.Entries()[static_cast<size_t>(row)].display);
    }
    Repaint(list_);
}

void KeyPage::OnProfileListClick(int row) {
    // Clicking the profile that is both selected and active writes nothing. Any other row goes to
    // SwitchProfile, and a refusal puts the list's selection back on the model's row.
    if (row >= 0 && row == profiles_.Selected() &&
        profiles_.Entries()[static_cast<size_t>(row)].id == profiles_.ActiveProfile())
        return; // the active profile again: nothing to write
    if (profiles_.SwitchProfile(row)) ProfileChanged();
    else list_->SetCurSel(profiles_.Selected());
}

std::vector<FileFilter> KeyPage::ProfileFilter() const {
    return {{WideToUtf8(Text(kProfileFilterText)), {"*.xml"}}};
}

void KeyPage::OnImportProfile() {
    FileChooser& files = host_.Files();
    const std::optional<std::filesystem::path> file = files.Open(Text(kImportTitle), ProfileFilter());
    // No path: after a cancel Error() is empty and nothing is shown, while a chooser that could
    // not be shown reports why.
    if (!file) {
        if (!files.Error().empty()) host_.ShowError(Status(StatusCode::kInvalid, files.Error()));
        return;
    }
    std::error_code ec;
    // ec keeps is_regular_file from throwing, so a missing file, a folder and an unreadable path
    // all end as not found.
    if (!std::filesystem::is_regular_file(*file, ec)) {
        host_.ShowError(Status(StatusCode::kNotFound, file->string()));
        return;
    }
    const ProfileImport imported = ImportProfile(host_.GetSession().GetStore(), *file);
    if (imported.profile == 0) {
        // The file's fault or the store's, each with its own cause (a full disk is a full disk).
        host_.ShowError(imported.error.ok() ? Status(StatusCode::kIo, file->string()) : imported.error);
        return;
    }
    // Imported macros are announced before the profile is adopted, so the pages hear of them even
    // when AdoptImported refuses.
    if (!imported.importedMacros.empty()) host_.Broadcast(ReloadReason::kMacros, this);
    if (profiles_.AdoptImported(imported.profile)) ProfileChanged();
}

void KeyPage::OnExportProfile() {
    const int selected = profiles_.Selected();
    // With no row selected there is nothing to export.
    if (selected < 0) {
        ShowMessage(kNoProfileText, kNoProfileCaption);
        return;
    }
    const ProfileEntry entry = profiles_.Entries()[static_cast<size_t>(selected)];
    FileChooser& files = host_.Files();
    // The suggested name is the profile's shown name plus .xml; a profile shown as Gaming suggests
    // Gaming.xml.
    const std::optional<std::filesystem::path> file = files.Save(Text(kExportTitle), entry.display + u".xml", ProfileFilter());
    if (!file) {
        if (!files.Error().empty()) host_.ShowError(Status(StatusCode::kInvalid, files.Error()));
        return;
    }
    const Status written = ExportProfile(host_.GetSession().GetStore(), entry.id, entry.display, *file);
    if (!written.ok()) host_.ShowError(written);
}

// ---- keys -------------------------------------------------------------------------------------

void KeyPage::OnKeyClick(unsigned index, long keyValue, bool right) {
    // An index of all ones, or a key value of 0, means the click hit no key, and the selection is
    // cleared.
    if (index == 0xFFFFFFFFu || keyValue == 0) {
        keys_.Deselect();
        return;
    }
    // A refused selection opens no menu.
    if (!keys_.SelectKey(static_cast<int>(keyValue))) return;
    if (right) ShowKeyMenu();
}

void KeyPage::ShowKeyMenu() {
    Pelta::MDialog& w = host_.Window();
    auto* menu = new Pelta::MenuWnd(&w); // deletes itself when its window is gone
    const Pelta::CPoint at = Pelta::WindowSystem::Current().CursorPos();
    keyMenu_ = menu->Create(w.GetSafeHwnd(), at, kKeyMenuMessage, kMenuWidth);
    // A menu whose window could not be made never deletes itself, so it is freed here.
    if (!keyMenu_) {
        delete menu;
        return;
    }
    // Entries are added after Create, in kKeyMenu order, each with the command it reports through
    // kKeyMenuMessage.
    for (const MenuEntry& e : kKeyMenu) menu->AddMenu(Text(e.text), static_cast<unsigned>(e.command));
    menu->SetMenuPoint();
    menu->ShowWindow(Pelta::SW_SHOW);
}

void KeyPage::OnFunctionChosen() {
    int unused = 0, value = 0, value2 = 0, value3 = 0;
    std::u16string label;
    // Nothing happens when the function keyboard has no current item.
    if (!functions_->GetCurItemData(unused, value, value2, value3, label)) return;
    // Icon items carry no text of their own on the button; the tip shows the function's name.
    if (label.empty())
        if (const FunctionListItem* item = FindFunctionItem(value)) label = item->label;
    keys_.ChooseListItem(value, value2, value3, label);
}

void KeyPage::OnRestore() {
    // The restore is broadcast as a profile change, which the light page answers by showing the
    // profile again.
    keys_.RestoreDefaultKeys();
    host_.Broadcast(ReloadReason::kProfile, this);
}

} // namespace vantrel::ui
