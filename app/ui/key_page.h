// The key assignment page: the profile list with its buttons, the keyboard view to pick a key, the
// function keyboard to pick what it sends, the key's context menu and the restore button. The
// page shows the Profiles and KeyAssignments models and carries out what they ask of a view.
#pragma once

#include "app/keys/key_assignments.h"
#include "app/macros/macros.h"
#include "app/store/name_rules.h"
#include "app/store/profiles.h"
#include "app/ui/page.h"
#include "app/ui/page_host.h"
#include "pelta/core/messages.h"

#include <functional>

namespace Pelta {
class CArea;
class CImageButton;
class DListBox;
class KeyboardCtrl;
class KeyFuncControl;
class MButton;
class MControl;
class MPanel;
} // namespace Pelta

namespace vantrel {
struct KeyLayoutItem;
struct Rect;
} // namespace vantrel

namespace vantrel::ui {

class CustomKeyDlg;

// Control ids of the page; its controls live in the window's page container.
inline constexpr unsigned kKeyPageContainerId = 51;
inline constexpr unsigned kProfilePanelId = 59;
inline constexpr unsigned kNewProfileId = 60;
inline constexpr unsigned kDeleteProfileId = 61;
inline constexpr unsigned kRenameProfileId = 62;
inline constexpr unsigned kImportProfileId = 63;
inline constexpr unsigned kExportProfileId = 64;
inline constexpr unsigned kProfileListPanelId = 65;
inline constexpr unsigned kProfileListId = 66;
inline constexpr unsigned kKeyViewId = 67;
inline constexpr unsigned kRestoreKeysId = 68;
inline constexpr unsigned kFunctionListId = 69;
// The key's context menu reports its command to the window with this message.
inline constexpr unsigned kKeyMenuMessage = 0x0721;

// The keyboard view's flag among the description's views.
inline constexpr int kKeyViewFlag = 0x01;

class KeyPage : public Page, public ::vantrel::ProfilePage, public ::vantrel::KeyPage, public KeyboardViewSink {
public:
    explicit KeyPage(PageHost& host);
    ~KeyPage() override;

    // Page
    void Build() override;
    void Layout(Pelta::CRect client) override;
    bool OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam, long* result) override;
    bool OnWindowMessage(unsigned msg, unsigned wParam, long lParam, long* result) override;
    void OnShown(bool shown) override;
    void Reload(ReloadReason reason) override;

    // The device description fills view 67 (the window hands DeviceInfoView's calls for it here).
    void ClearKeys() override;
    void SetKeyboard(const Rect& rect, const std::u16string& image, int width, int height) override;
    void AddKey(const KeyLayoutItem& key) override;
    // The keys are there again: they show the active profile's functions.
    void LayoutDone() override;
    // Fills the view from the loaded model's layout at once (start-up, a model loaded before the
    // page was built).
    void ShowLayout();

    // For tests and the window: the models and the controls behind them.
    Profiles& ProfileModel() { return profiles_; }
    KeyAssignments& Keys() { return keys_; }
    Pelta::KeyboardCtrl* View() const { return view_; }
    Pelta::KeyFuncControl* Functions() const { return functions_; }
    Pelta::DListBox* ProfileList() const { return list_; }
    // The key's context menu last opened (gone once it closed).
    Pelta::HWND KeyMenu() const { return keyMenu_; }
    // The assignment dialog while it runs, else null.
    CustomKeyDlg* ActiveDialog() const { return dialog_; }

    // ProfilePage and KeyPage (the models' view side).
    void ShowMessage(int text, int caption) override;
    bool AskYesNo(int text, int caption) override;
    void RefreshKeyPage() override;
    void SetKeyboardViewEnabled(bool enabled) override;
    void QueueWriteKeys() override;
    void ShowError(const Status& status) override;
    void ClearMarks() override;
    void MarkKey(int keyCode, const std::u16string& tipTitle, const std::u16string& tipText) override;
    void UnmarkKey(int keyCode) override;
    void ClearSelection() override;
    void HighlightListItem(int value, int value2, int value3) override;
    bool RunAssignmentDialog(int kind, int keyCode) override;
    void QueueWriteKeys(bool singleKey) override;
    void SelectFirstColourSet() override;

private:
    // Handlers (key_page_handlers.cpp).
    void OnNewProfile();
    void OnDeleteProfile();
    void OnRenameProfile();
    void OnRenameDone(int row);
    void OnImportProfile();
    std::vector<FileFilter> ProfileFilter() const; // named in the language now chosen
    void OnExportProfile();
    void OnProfileListClick(int row);
    void OnKeyClick(unsigned index, long keyValue, bool right);
    void OnFunctionChosen();
    void OnRestore();
    void ShowKeyMenu();
    // Shows the model's profile list in control 66.
    void ShowProfiles();
    void ProfileChanged();
    std::u16string Text(int number) const;
    void Repaint(Pelta::MControl* control) const;

    PageHost& host_;
    NameFilter filter_;
    Macros macros_;
    Profiles profiles_;
    KeyAssignments keys_;
    bool built_ = false;
    bool shown_ = true;
    Pelta::CRect keyboardRect_; // from the layout; placed by Layout
    int pictureWidth_ = 0, pictureHeight_ = 0;
    Pelta::CRect client_;

    Pelta::MPanel* container_ = nullptr;
    bool ownContainer_ = false;
    Pelta::CArea* buttonPanel_ = nullptr;
    Pelta::CArea* listPanel_ = nullptr;
    Pelta::CImageButton* buttons_[5] = {};
    Pelta::DListBox* list_ = nullptr;
    Pelta::KeyboardCtrl* view_ = nullptr;
    Pelta::MButton* restore_ = nullptr;
    Pelta::KeyFuncControl* functions_ = nullptr;
    CustomKeyDlg* dialog_ = nullptr;
    Pelta::HWND keyMenu_ = 0;
};

} // namespace vantrel::ui
