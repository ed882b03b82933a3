/*
 * Builds and lays out the key assignment page and acts as the view for its Profiles and
 * KeyAssignments models. Build makes the controls inside a tab container, fills the keyboard view
 * from the session's layout and shows the profile list. Layout then places the controls from the
 * client size and from the keyboard picture size that SetKeyboard records. The models call back
 * through ShowMessage, MarkKey, RunAssignmentDialog and the like; most of these forward to the
 * host or touch the keyboard view and the function keyboard, returning early while the view is not
 * built. Reload refreshes titles, layout and list according to the reason the host broadcasts.
 */
#include "app/ui/key_page.h"

#include "app/device/device_info.h"
#include "app/keys/key_function.h"
#include "app/session/session.h"
#include "app/ui/custom_key_dlg.h"
#include "app/ui/macro_page.h"
#include "pelta/controls/area.h"
#include "pelta/controls/button.h"
#include "pelta/controls/image_button.h"
#include "pelta/controls/panel.h"
#include "pelta/core/dialog.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/key_func_control.h"
#include "pelta/keyboard/keyboard_ctrl.h"

#include <algorithm>
#include <iterator>

namespace vantrel::ui {
namespace {

// Colour given to the two half-transparent panels behind the profile buttons and the profile list.
constexpr Pelta::COLORREF kPanelColour = 0x00555028;
constexpr int kKeyViewTitleText = 304;
constexpr int kRestoreText = 166;

// One profile button: its control id, image, tooltip text number and left edge in pixels. Build
// makes each one, and Layout places it 30 pixels wide from that edge, between y 60 and 90.
struct ButtonSpec {
    unsigned id;
    const char16_t* image;
    int tooltip;
    int left;
};
constexpr ButtonSpec kProfileButtons[] = {
    {kNewProfileId, u"imgbtn_add.png", 28, 110},     {kDeleteProfileId, u"imgbtn_del.png", 30, 145},
    {kRenameProfileId, u"imgbtn_edit.png", 29, 180}, {kImportProfileId, u"imgbtn_import.png", 26, 215},
    {kExportProfileId, u"imgbtn_export.png", 27, 250},
};

// Left edge of the page's right part (the profile column ends at 320).
constexpr int kRightPartLeft = 322;
// Height of the function keyboard from its top at y 60. The restore button sits 8 pixels below it,
// from y 306 to 342.
constexpr int kFunctionListHeight = 238;
constexpr int kFooterHeight = 42;

} // namespace

// Macros and profiles share filter_, which is declared before them and so is built first. keys_
// gets a name lookup that reads a macro from the store and returns its display name through
// macros_ (declared before keys_), or an empty string when the id is not stored.
KeyPage::KeyPage(PageHost& host)
    : host_(host), macros_(host.GetSession().GetStore(), host.Texts(), filter_),
      profiles_(host.GetSession().GetStore(), host.Texts(), filter_, *this),
      keys_(host.GetSession().GetStore(), host.Texts(), *this, [this](int id) {
          MacroRecord m;
          return host_.GetSession().GetStore().GetMacro(id, &m) ? macros_.DisplayName(m.name) : std::u16string();
      }) {}

KeyPage::~KeyPage() = default;

std::u16string KeyPage::Text(int number) const {
    return host_.Texts().GetLanguageText(number);
}

// Null is skipped, so callers may repaint before Build has made the control.
void KeyPage::Repaint(Pelta::MControl* control) const {
    if (control) control->UpdateControl(1, 1);
}

void KeyPage::Build() {
    // The page's controls live in its tab page container (the window makes it; a host without
    // tabs gets one here), so showing the tab shows them; lists exist only inside a panel.
    Pelta::MDialog& window = host_.Window();
    container_ = dynamic_cast<Pelta::MPanel*>(window.GetControl(kKeyPageContainerId));
    if (!container_) {
        const Pelta::CRect client = window.GetClientRect();
        // Placed like the window's own container, 80 pixels from the left and 50 from the top.
        // ownContainer_ tells Layout and OnShown to size and show it here.
        container_ = static_cast<Pelta::MPanel*>(window.CreateControl(
            u"MTabLayout", kKeyPageContainerId, Pelta::CRect{80, 50, client.Width() - 1, client.Height() - 1}, u"", 1, 1));
        ownContainer_ = true;
    }
    Pelta::MPanel& w = *container_;
    // Every control starts with an empty rectangle; Layout places them once built_ is set below.
    const Pelta::CRect none;
    buttonPanel_ = static_cast<Pelta::CArea*>(w.CreateArea(u"CArea", kProfilePanelId, none, u"", 1, 1));
    buttonPanel_->SetTransparent(70, 70, kPanelColour);
    listPanel_ = static_cast<Pelta::CArea*>(w.CreateArea(u"CArea", kProfileListPanelId, none, u"", 1, 1));
    listPanel_->SetTransparent(70, 70, kPanelColour);
    // buttons_ has five slots, one for each entry of kProfileButtons, in the same order.
    for (size_t i = 0; i < std::size(kProfileButtons); ++i) {
        const ButtonSpec& b = kProfileButtons[i];
        buttons_[i] = static_cast<Pelta::CImageButton*>(w.CreateControl(u"CImageButton", b.id, none, u"", 1, 1));
        buttons_[i]->SetImage(b.image, 4);
        buttons_[i]->SetTooltip(Text(b.tooltip).c_str());
    }
    list_ = static_cast<Pelta::DListBox*>(w.CreateControl(u"DListBox", kProfileListId, none, u"", 1, 1));
    list_->SetEditImage(u"img_edit.png", 4);
    list_->SetImage(u"icon/icon_circle.png", 2);
    list_->SetTextColor(0xFFFFFFFF);
    list_->EnableShowEdit(1);

    view_ = static_cast<Pelta::KeyboardCtrl*>(w.CreateControl(u"KeyboardCtrl", kKeyViewId, none, u"", 1, 1));
    view_->SetTitle(Text(kKeyViewTitleText).c_str());
    view_->SetKeyboardCtrlMode(Pelta::KB_MODE_CUSTOM);
    view_->EnableKBTips(true);

    restore_ = static_cast<Pelta::MButton*>(w.CreateControl(u"MButton", kRestoreKeysId, none, Text(kRestoreText).c_str(), 1, 1));
    restore_->SetImage(u"btn_apply.png", 4);
    restore_->SetTextColor(0xFFE6E6E6);

    functions_ = static_cast<Pelta::KeyFuncControl*>(w.CreateControl(u"KeyFuncControl", kFunctionListId, none, u"", 1, 1));
    functions_->SetImage(u"img_customkey.png", 4);
    functions_->SetTextColor(0xFFFFFFFF);
    functions_->InitItemInfo();
    // The media and web buttons show their names as tooltips.
    for (const FunctionListItem& item : FunctionList())
        if (item.icon) functions_->SetItemDesc(item.value, item.label);

    // Registers the page as the sink for the keyboard view's flag, so the description's calls for
    // that view reach ClearKeys, SetKeyboard and AddKey.
    host_.OwnKeyboardView(kKeyViewFlag, this);
    // Set before Layout, which returns at once while built_ is false.
    built_ = true;
    // The window may have been sized before its controls were made.
    Layout(window.GetClientRect());
    // ShowLayout sets the picture size through SetKeyboard, which lays the page out again now that
    // the keyboard's size is known.
    ShowLayout();
    (void)profiles_.FillProfileList(); // a refusal was shown by the profiles (ShowError)
    ShowProfiles();
}

void KeyPage::Layout(Pelta::CRect client) {
    // client_ is kept even before Build, so SetKeyboard and the first Layout after Build can place
    // the controls at the last size given.
    client_ = client;
    if (!built_) return;
    const int w = client.Width(), h = client.Height();
    if (ownContainer_) container_->SetRect(Pelta::CRect{80, 50, w - 1, h - 1});
    // The shipped keyboard pictures are wider than the space right of the profile column, so the
    // keyboard takes the bottom of the page, as wide as it needs, and the function keyboard the
    // top right; the profile list ends above the keyboard.
    const int viewLeft = pictureWidth_ > 0 ? std::min(kRightPartLeft, w - 1 - pictureWidth_ - 8) : kRightPartLeft;
    // The window's version and copyright lines take the bottom 40 pixels.
    const int viewBottom = h - kFooterHeight;
    // With no picture the view has no height. For example, a client height of 700 and a picture
    // 200 high give viewBottom 658 and viewTop 458.
    const int viewTop = pictureHeight_ > 0 ? viewBottom - pictureHeight_ : viewBottom;
    // The list stops 8 pixels above the keyboard only when the keyboard reaches left of x 320 into
    // the profile column; otherwise it runs to the bottom. For example, a width of 1000 and a
    // picture 800 wide give viewLeft = min(322, 1000 - 1 - 800 - 8) = 191, so the list ends at
    // viewTop - 8.
    const int listBottom = viewLeft < 320 ? viewTop - 8 : h - 1;

    buttonPanel_->SetRect(Pelta::CRect{80, 50, 320, 100});
    for (size_t i = 0; i < std::size(kProfileButtons); ++i)
        buttons_[i]->SetRect(Pelta::CRect{kProfileButtons[i].left, 60, kProfileButtons[i].left + 30, 90});
    listPanel_->SetRect(Pelta::CRect{80, 100, 320, listBottom});
    list_->SetRect(Pelta::CRect{80, 100, 320, listBottom});
    functions_->SetRect(Pelta::CRect{340, 60, w - 1, 60 + kFunctionListHeight});
    restore_->SetRect(Pelta::CRect{w - 170, 60 + kFunctionListHeight + 8, w - 30, 60 + kFunctionListHeight + 44});
    // Without a picture the view keeps the rectangle it had, which is empty until a layout with a
    // picture arrives.
    if (pictureWidth_ > 0) {
        view_->SetRect(Pelta::CRect{viewLeft, viewTop, w - 1, viewBottom});
        view_->SetWidthAndHeight(pictureWidth_, pictureHeight_);
    }
}

void KeyPage::OnShown(bool shown) {
    shown_ = shown;
    // The window's tab strip shows and hides the container it made; one of our own follows here.
    if (built_ && ownContainer_) container_->SetVisible(shown ? 1 : 0);
}

void KeyPage::ClearKeys() {
    if (view_) view_->ClearItem();
}

void KeyPage::SetKeyboard(const Rect& rect, const std::u16string& image, int width, int height) {
    // The layout's rectangle is kept, but Layout places the view from the picture size.
    keyboardRect_ = Pelta::CRect{rect.left, rect.top, rect.right, rect.bottom};
    pictureWidth_ = width;
    pictureHeight_ = height;
    if (!view_) return;
    view_->SetKeyboardImage(image);
    // Places the controls again at once only when a client size has already been given; otherwise
    // the first Layout does it.
    if (!client_.IsRectEmpty()) Layout(client_);
}

void KeyPage::AddKey(const KeyLayoutItem& key) {
    if (!view_) return;
    view_->AddKeyItem(key.name, key.desc, static_cast<unsigned long>(key.code),
                      Pelta::CRect{key.rect.left, key.rect.top, key.rect.right, key.rect.bottom}, key.icon);
}

void KeyPage::LayoutDone() {
    keys_.Refresh();
    Repaint(view_);
}

void KeyPage::ShowLayout() {
    const KeyLayout& layout = host_.GetSession().Info().Layout();
    ClearKeys();
    // A model without a layout leaves the view cleared.
    if (!layout.present) return;
    // The layout's position and size give both the rectangle and the picture size; the image is
    // looked up under keyboard/.
    SetKeyboard(Rect{layout.xpos, layout.ypos, layout.xpos + layout.width, layout.ypos + layout.height},
                u"keyboard/" + layout.image, layout.width, layout.height);
    for (const KeyLayoutItem& key : layout.keys) AddKey(key);
    Repaint(view_);
}

void KeyPage::Reload(ReloadReason reason) {
    if (!built_) return;
    if (reason == ReloadReason::kMacros) {
        keys_.Refresh(); // a deleted macro took its keys with it; renamed ones show new tips
        return;
    }
    // A lighting change leaves this page as it is.
    if (reason == ReloadReason::kLighting) return;
    // Texts are set again only for a language change, a device change and the full reload. Other
    // reasons, such as a profile change, go straight to the list.
    if (reason == ReloadReason::kLanguage || reason == ReloadReason::kAll || reason == ReloadReason::kDevice) {
        for (size_t i = 0; i < std::size(kProfileButtons); ++i)
            buttons_[i]->SetTooltip(Text(kProfileButtons[i].tooltip).c_str());
        restore_->SetTitle(Text(kRestoreText).c_str());
        view_->SetTitle(Text(kKeyViewTitleText).c_str());
    }
    // A new device brings its own keyboard layout.
    if (reason == ReloadReason::kDevice) ShowLayout();
    (void)profiles_.FillProfileList(); // a refusal was shown by the profiles (ShowError)
    ShowProfiles();
}

void KeyPage::ShowProfiles() {
    if (!list_) return;
    // The list is rebuilt from the model each time, and the selected row also comes from the
    // model.
    list_->DeleteAllItems();
    for (const ProfileEntry& e : profiles_.Entries()) list_->AddString(e.display, e.id, 0);
    list_->SetCurSel(profiles_.Selected());
    Repaint(list_);
}

// ---- what the models ask of the page ------------------------------------------------------------

void KeyPage::ShowMessage(int text, int caption) {
    host_.ShowMessageBox(text, caption, kOneButton);
}

bool KeyPage::AskYesNo(int text, int caption) {
    // Only the yes answer counts; any other result of the two-button box reads as no.
    return host_.ShowMessageBox(text, caption, kTwoButtons) == kAnswerYes;
}

void KeyPage::RefreshKeyPage() {
    // The key model follows the active profile before it marks the keys again.
    keys_.SetProfile(profiles_.ActiveProfile());
    keys_.Refresh();
}

void KeyPage::SetKeyboardViewEnabled(bool enabled) {
    if (!view_) return;
    view_->SetEnabled(enabled ? 1 : 0);
    Repaint(view_);
}

void KeyPage::QueueWriteKeys() {
    QueueWriteKeys(false);
}

// The request fields are set on the session before the write is queued, so the queued write sees
// which key is selected and whether only that key is written.
void KeyPage::QueueWriteKeys(bool singleKey) {
    Session& session = host_.GetSession();
    session.KeyRequest().selectedKey = keys_.SelectedKey();
    session.KeyRequest().singleKey = singleKey;
    host_.QueueAndWait(kWriteKeys);
}

void KeyPage::ShowError(const Status& status) {
    host_.ShowError(status);
}

void KeyPage::ClearMarks() {
    if (!view_) return;
    view_->ResetTipKey();
    view_->ResetAllItemCheck(); // also drops the selection, and repaints
    functions_->SetItemCheckByItemData(0, 0, 0);
}

void KeyPage::MarkKey(int keyCode, const std::u16string& tipTitle, const std::u16string& tipText) {
    if (!view_) return;
    view_->SetKeyCheck(static_cast<unsigned long>(keyCode), 1);
    view_->SetTipKey(static_cast<unsigned long>(keyCode), tipTitle, tipText);
    Repaint(view_);
}

void KeyPage::UnmarkKey(int keyCode) {
    if (!view_) return;
    view_->SetKeyCheck(static_cast<unsigned long>(keyCode), 0);
    // Empty strings take the tip off the key.
    view_->SetTipKey(static_cast<unsigned long>(keyCode), u"", u"");
    Repaint(view_);
}

void KeyPage::ClearSelection() {
    if (!view_) return;
    // -1 selects no key.
    view_->SetSelectItem(-1);
    functions_->SetItemCheckByItemData(0, 0, 0);
    Repaint(view_);
}

void KeyPage::HighlightListItem(int value, int value2, int value3) {
    if (functions_) functions_->SetItemCheckByItemData(value, value2, value3);
}

bool KeyPage::RunAssignmentDialog(int kind, int keyCode) {
    // The dialog lives on this stack frame. dialog_ points at it only while RunModal runs, so
    // ActiveDialog is null again once the dialog has closed.
    CustomKeyDlg dialog(host_, macros_, profiles_.ActiveProfile(), kind, keyCode);
    // A dialog that cannot be made counts as nothing stored.
    if (!dialog.Open()) return false;
    dialog_ = &dialog;
    const bool ok = dialog.RunModal();
    dialog_ = nullptr;
    KeyFunctionRecord bound;
    // After a stored macro assignment, the key's function is read back from the active profile, so
    // WarnIfMacroCut sees the macro value now bound to the key.
    if (ok && kind == kMacro &&
        host_.GetSession().GetStore().GetKeyFunction(profiles_.ActiveProfile(), 0, keyCode, &bound))
        WarnIfMacroCut(host_, bound.macro_value);
    return ok;
}

void KeyPage::SelectFirstColourSet() {
    // The light page owns the per-key colour sets; the restore's broadcast tells it to show the
    // profile again, from the first set.
    host_.GetSession().Light().perKeySlot = 0;
}

} // namespace vantrel::ui
