/*
 * Lets the user give one key of a profile either a macro or a shortcut function. Open creates the
 * popup over the host window, and RunModal runs it and reports whether a function was stored.
 * InitUI fills a one-entry kind list and a value list, either of the stored macros or of fifteen
 * shortcut texts. Confirm turns the selection into a key-function record, checks it and saves it.
 */
#include "app/ui/custom_key_dlg.h"

#include "app/keys/key_codes.h"
#include "app/keys/key_function.h"
#include "app/session/session.h"
#include "pelta/controls/area.h"
#include "pelta/controls/button.h"
#include "pelta/controls/combo_box.h"
#include "pelta/controls/image_button.h"
#include "pelta/controls/picture.h"
#include "pelta/controls/static_text.h"

namespace vantrel::ui {
namespace {

constexpr int kMacroTitle = 206, kShortcutTitle = 209;
constexpr int kCloseTip = 1, kLabelText = 204, kOkText = 22;
constexpr int kEmptyMacroText = 293, kEmptyMacroCaption = 206;
constexpr int kShortcutCount = 15;
constexpr Pelta::COLORREF kPanelColour = 0x00555028;
constexpr Pelta::ARGB kTextColour = 0xFFE6E6E6;

} // namespace

CustomKeyDlg::CustomKeyDlg(PageHost& host, Macros& macros, int profile, int kind, int keyCode)
    : host_(host), macros_(macros), profile_(profile), kind_(kind), keyCode_(keyCode) {}

CustomKeyDlg::~CustomKeyDlg() {
    // A window exists here only if Open succeeded and nothing has destroyed it since.
    if (GetSafeHwnd()) DestroyWindow();
}

std::u16string CustomKeyDlg::Text(int number) const {
    return host_.Texts().GetLanguageText(number);
}

bool CustomKeyDlg::Open() {
    Pelta::MDialog& owner = host_.Window();
    const Pelta::CRect around = owner.GetWindowRect();
    // The rectangle is kWidth by kHeight, centred on the owner's window rectangle. CenterWindow
    // then centres it against the owner again.
    const Pelta::CRect rect = Pelta::CRect::FromSize(around.left + (around.Width() - kWidth) / 2,
                                                     around.top + (around.Height() - kHeight) / 2, kWidth, kHeight);
    if (!Create(owner.GetSafeHwnd(), u"CustomKeyDlg", Pelta::WS_POPUP, Pelta::WS_EX_TOOLWINDOW, rect)) return false;
    CenterWindow(&owner);
    return true;
}

bool CustomKeyDlg::RunModal() {
    ShowModal(Pelta::SW_SHOW);
    // stored_ becomes true only after a successful save in Confirm. Closing, or a refused confirm,
    // returns false.
    return stored_;
}

void CustomKeyDlg::InitUI(Pelta::CRect client) {
    const int w = client.Width();
    auto* back = static_cast<Pelta::MPicture*>(CreateArea(u"MPicture", 1, client, u"", 1, 1));
    back->SetImage(u"main_bkg.png", 1);
    back->SetShowMode(Pelta::SHOW_STRETCH);
    auto* caption = static_cast<Pelta::CArea*>(CreateArea(u"CArea", 2, Pelta::CRect{0, 0, w, 50}, u"", 1, 1));
    caption->SetTransparent(50, 50, kPanelColour);

    auto* title = static_cast<Pelta::MText*>(
        CreateArea(u"MText", 3, Pelta::CRect{20, 0, w - 60, 50}, Text(kind_ == kMacro ? kMacroTitle : kShortcutTitle), 1, 1));
    title->SetTextColor(0xFFFFFFFF);
    title->SetFontWidth(18);
    title->SetAlignment(0, 4);

    auto* close = static_cast<Pelta::CImageButton*>(CreateControl(u"CImageButton", kCloseId, CloseRect(), u"", 1, 1));
    close->SetImage(u"main_sysbtn_close.png", 4);
    close->SetTooltip(Text(kCloseTip).c_str());

    // The cap frame and its text share one rectangle, so the key name is centred inside the frame.
    const Pelta::CRect capRect{40, 110, 190, 230};
    auto* cap = static_cast<Pelta::CArea*>(CreateArea(u"CArea", 5, capRect, u"", 1, 1));
    cap->SetTransparent(0, 0, 0x00403820); // an opaque fill, so that the frame is drawn
    cap->SetFrame(1, 0xFF4C9AA0, 1);
    auto* capText = static_cast<Pelta::MText*>(CreateArea(u"MText", 11, capRect, KeyCapText(), 1, 1));
    capText->SetTextColor(0xFFFFFFFF);
    capText->SetFontWidth(20);
    capText->SetAlignment(1, 4);

    auto* label = static_cast<Pelta::MText*>(CreateArea(u"MText", 6, Pelta::CRect{230, 90, w - 40, 120}, Text(kLabelText), 1, 1));
    label->SetTextColor(kTextColour);

    kinds_ = static_cast<Pelta::MComboBox*>(CreateControl(u"MComboBox", kKindListId, Pelta::CRect{230, 130, 400, 166}, u"", 1, 1));
    kinds_->SetImage(u"img_combobox.png", 4);
    kinds_->SetTextColor(0xFFFFFFFF);
    // The kind list has a single entry whose data is kind_, so Confirm reads kind_ back through
    // it.
    kinds_->AddItem(Text(kind_ == kMacro ? kMacroTitle : kShortcutTitle), kind_);
    kinds_->SetCurSel(0);

    values_ = static_cast<Pelta::MComboBox*>(CreateControl(u"MComboBox", kValueListId, Pelta::CRect{410, 130, w - 40, 166}, u"", 1, 1));
    values_->SetImage(u"img_combobox.png", 4);
    values_->SetTextColor(0xFFFFFFFF);
    if (kind_ == kMacro) {
        std::vector<MacroRecord> macros;
        // On a listing failure the error is shown, and the list gets whatever ListMacros left in
        // macros.
        if (!Store::Listed(host_.GetSession().GetStore().ListMacros(&macros))) host_.ShowError(Store::LastError());
        for (const MacroRecord& m : macros) values_->AddItem(macros_.DisplayName(m.name), m.macro_id);
    } else {
        // Shortcut values run from 1 to 15, each labelled by language text kShortcutLabelBase plus
        // the value.
        for (int value = 1; value <= kShortcutCount; ++value) values_->AddItem(Text(kShortcutLabelBase + value), value);
    }
    // With an empty list nothing is selected, and Confirm then reads value 0.
    if (values_->GetCount() > 0) values_->SetCurSel(0);

    auto* ok = static_cast<Pelta::MButton*>(CreateControl(u"MButton", kOkId, OkRect(), Text(kOkText), 1, 1));
    ok->SetImage(u"btn_apply.png", 4);
    ok->SetTextColor(0xFFFFFFFF);
}

std::u16string CustomKeyDlg::KeyCapText() const {
    // The device's own key name comes first, and the layout's name is the fallback. An unknown
    // code gives an empty cap.
    if (auto name = DeviceKeyName(keyCode_)) return *name;
    if (const KeyLayoutItem* key = host_.GetSession().Info().Layout().FindKey(keyCode_)) return key->name;
    return {};
}

long CustomKeyDlg::OnMessage(unsigned id, unsigned code, unsigned, long) {
    if (code != Pelta::NOTIFY_CLICK) return 0;
    if (id == kCloseId) DoCancel();
    else if (id == kOkId) Confirm();
    return 0;
}

bool CustomKeyDlg::Confirm() {
    KeyFunctionRecord record;
    record.profile = profile_;
    record.fn_layer = 0;
    record.key_code = keyCode_;
    record.macro_type = static_cast<int>(kinds_->GetCurData());
    const int row = values_->GetCurSel();
    // A row below 0 means nothing is selected, so the value becomes 0.
    const int value = row >= 0 ? static_cast<int>(values_->GetCurData()) : 0;
    // A macro needs a chosen id with at least one action. Otherwise the user is told, and the
    // dialog stays open.
    if (record.macro_type == kMacro && (value == 0 || macros_.CountActions(value) == 0)) {
        host_.ShowMessageBox(kEmptyMacroText, kEmptyMacroCaption, kOneButton);
        return false;
    }
    // A shortcut with no selection returns quietly and leaves the dialog open.
    if (value == 0) return false;
    record.macro_value = value;
    // The description is the chosen row's visible text, such as the macro's display name.
    record.macro_desc = values_->GetItemText(row);
    if (host_.GetSession().GetStore().SaveKeyFunction(record) == kKeyFunctionFailed) {
        const Status& why = Store::LastError();
        // If the store failed without recording an error, a generic I/O status is shown rather
        // than an ok one.
        host_.ShowError(why.ok() ? Status(StatusCode::kIo, "The key's function could not be stored") : why);
        return false;
    }
    stored_ = true;
    // DoOK comes only after stored_ is set, so RunModal reports the save.
    DoOK();
    return true;
}

} // namespace vantrel::ui
