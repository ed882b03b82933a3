#include "app/ui/macro_page.h"

#include "app/core/family.h"
#include "app/core/text_encoding.h"
#include "app/macros/evdev_key_grab.h"
#include "app/macros/macro_exchange.h"
#include "app/macros/macro_payloads.h"
#include "app/macros/x11_key_grab.h"
#include "app/session/session.h"
#include "pelta/controls/area.h"
#include "pelta/controls/button.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/combo_box.h"
#include "pelta/controls/edit.h"
#include "pelta/controls/panel.h"
#include "pelta/controls/static_text.h"
#include "pelta/core/dialog.h"
#include "pelta/core/menu.h"
#include "pelta/core/window_system.h"
#include "pelta/core/messages.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/record_list.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace vantrel::ui {
namespace {

using Pelta::CRect;

constexpr unsigned kPageContainer = 53;
constexpr unsigned kTabStrip = 49;
constexpr Pelta::ARGB kTextColour = 0xFFE6E6E6;
constexpr Pelta::COLORREF kPanelColour = 0x00555028;
constexpr unsigned kCentre = 1;
constexpr unsigned kMiddle = 4;

// Texts of the page (language section KB.DIALOG).
constexpr int kImportText = 26, kExportText = 27, kCopyText = 31;
constexpr int kRefusedNameCaption = 33;
// The rename button's own text: 33 is taken by the refused-name caption.
constexpr int kRenameText = 343;
constexpr int kListTitleText = 300, kNewText = 311, kDeleteText = 312, kRepeatText = 316;
constexpr int kModeTexts[] = {317, 318, 319};
constexpr int kMsText = 320, kRecordText = 321, kStopText = 322, kEventsText = 323;
constexpr int kUpText = 326, kDownText = 327, kSaveText = 329;
constexpr int kHeadingTexts[] = {335, 336, 337};
constexpr int kNoMacroText = 540, kExportCaption = 541;
constexpr int kWindowOnlyText = 338;
constexpr int kDeleteQuestion = 339, kDeleteCaption = 340;
constexpr int kSendQuestion = 341, kSendCaption = 342;
constexpr int kTooLongText = 371, kTooLongCaption = 372;
constexpr int kKeyPressText = 302, kKeyReleaseText = 303;
constexpr int kSourceLostText = 814, kDeletedMeanwhileText = 815;
constexpr int kMacroFilterText = 812;

// A language text with each "%s" replaced by the next value, in order.
std::u16string Filled(std::u16string text, std::initializer_list<std::u16string> values) {
    size_t at = 0;
    for (const std::u16string& v : values) {
        at = text.find(u"%s", at);
        if (at == std::u16string::npos) break;
        text.replace(at, 2, v);
        at += v.size();
    }
    return text;
}
constexpr int kEventText = 301, kInsertText = 310;
constexpr int kInsertKindTexts[] = {332, 302, 303}; // press and release, press, release
constexpr int kCaptureTip = 333, kNoKeyText = 334;

constexpr int kDefaultFixedDelay = 10;
constexpr unsigned kPasteMenuMessage = 0x723; // the macro list's menu reports its command
constexpr unsigned kPasteCommand = 610;
constexpr int kPasteText = 32;

int Number(const std::u16string& text, int fallback) {
    const std::string digits = WideToUtf8(text);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return fallback;
    return std::stoi(digits);
}

std::u16string Decimal(int n) {
    return Utf8ToWide(std::to_string(n));
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Hands the source's events to the window's thread; events of an ended recording, or arriving
// after the page is gone, are dropped there.
class MacroPage::Sink : public KeyEventSink {
public:
    Sink(MacroPage& page, unsigned generation) : page_(page), alive_(page.alive_), generation_(generation) {}
    void OnKeyEvent(const KeyEvent& event) override {
        page_.host_.Ui().Post([p = &page_, alive = alive_, event, g = generation_] {
            if (alive.lock()) p->OnRecordedKey(event, g);
        });
    }
    void OnSourceLost(const std::string& why) override {
        page_.host_.Ui().Post([p = &page_, alive = alive_, why, g = generation_] {
            if (alive.lock()) p->OnSourceLost(why, g);
        });
    }

private:
    MacroPage& page_;
    std::weak_ptr<bool> alive_;
    unsigned generation_;
};

MacroPage::MacroPage(PageHost& host)
    : host_(host), macros_(host.GetSession().GetStore(), host.Texts(), filter_) {}

MacroPage::~MacroPage() {
    if (source_) source_->Stop();
}

std::u16string MacroPage::Text(int number) const {
    return host_.Texts().GetLanguageText(number);
}

Pelta::MControl* MacroPage::Get(unsigned id) const {
    return host_.Window().GetControl(id);
}

// Controls go into the page's container, which the tab strip shows and hides; a window without
// one (the page on its own) gets a container of the page's making.
Pelta::MControl* MacroPage::Make(const char16_t* className, unsigned id, int text, bool area) {
    auto* container = dynamic_cast<Pelta::MPanel*>(host_.Window().GetControl(kPageContainer));
    if (!container) {
        container = dynamic_cast<Pelta::MPanel*>(host_.Window().CreateControl(u"MTabLayout", kPageContainer, CRect(), u"", 1, 1));
        ownContainer_ = container != nullptr;
    }
    if (!container) return nullptr;
    const std::u16string title = text ? Text(text) : std::u16string();
    if (text) titled_.emplace_back(id, text);
    Pelta::MControl* c = area ? container->CreateArea(className, id, CRect(), title.c_str(), 1, 1)
                              : container->CreateControl(className, id, CRect(), title.c_str(), 1, 1);
    if (auto* f = dynamic_cast<Pelta::MControlFont*>(c)) f->SetTextColor(kTextColour);
    return c;
}

void MacroPage::Build() {
    for (unsigned id : {kMacroListPanel, kEventListPanel, kEventHeading})
        if (auto* a = dynamic_cast<Pelta::CArea*>(Make(u"CArea", id, 0, true))) a->SetTransparent(70, 70, kPanelColour);
    Make(u"MText", kMacroListTitle, kListTitleText, true);
    list_ = dynamic_cast<Pelta::DListBox*>(Make(u"DListBox", kMacroList, 0));
    list_->SetEditImage(u"img_edit.png", 4);
    list_->SetImage(u"icon//icon_circle.png", 2);
    list_->EnableShowEdit(1);

    // Inserting one key by hand: a key typed into the capture field is taken whole (Enter, Tab
    // and modifiers too), then inserted after the selected event as a press, a release or both.
    // The event kind radios and the mouse buttons stay unplaced: the keyboard plays key events
    // only, so a mouse event would be stored but never played.
    Make(u"MText", kInsertLabel, kEventText, true);
    if (auto* c = dynamic_cast<Pelta::MComboBox*>(Make(u"MComboBox", kInsertKind, 0))) {
        c->SetImage(u"img_combobox.png", 4);
        for (int t : kInsertKindTexts) c->AddItem(Text(t));
        c->SetCurSel(0);
    }
    if (auto* c = dynamic_cast<Pelta::MComboBox*>(Make(u"MComboBox", 206, 0)))
        for (int t : {307, 308, 309}) c->AddItem(Text(t));
    for (unsigned id = 201; id <= 203; ++id)
        if (auto* r = dynamic_cast<Pelta::CRadioButton*>(Make(u"CRadioButton", id, static_cast<int>(304 + id - 201)))) {
            r->SetGroupName(u"MACRO_EVENT");
            r->SetImage(u"btn_radiobox.png", 8);
            r->SetControlCheck(id == 201);
        }
    if (auto* e = dynamic_cast<Pelta::MEdit*>(Make(u"MEdit", kInsertKey, 0))) {
        e->SetImage(u"img_edit.png", 4);
        e->SetReadOnly(1); // the key's name is shown, never typed
        e->SetTabStop(1);
        e->SetAlignment(kCentre, kMiddle);
        e->SetTipInfo(Text(kCaptureTip));
    }
    if (auto* e = dynamic_cast<Pelta::MEdit*>(Make(u"MEdit", kInsertDelay, 0))) {
        e->SetImage(u"img_edit.png", 4);
        e->SetNumberOnly(1);
        e->SetLimitText(5);
        e->SetAlignment(kCentre, kMiddle);
        e->SetEditText(Decimal(kDefaultFixedDelay));
    }
    Make(u"MText", kInsertDelayUnit, kMsText, true);
    if (auto* b = dynamic_cast<Pelta::MControlFont*>(Make(u"MButton", kInsertEvent, kInsertText)))
        b->SetImage(u"btn_apply.png", 4);
    Make(u"CImageButton", 225, 0);

    const std::pair<unsigned, int> buttons[] = {{kNewMacro, kNewText},       {kDeleteMacro, kDeleteText},
                                                {kRenameMacro, kRenameText}, {kCopyMacro, kCopyText},
                                                {kImportMacro, kImportText}, {kExportMacro, kExportText},
                                                {kRecord, kRecordText},      {kStopRecording, kStopText},
                                                {kSaveEvents, kSaveText}};
    for (auto [id, text] : buttons)
        if (auto* f = dynamic_cast<Pelta::MControlFont*>(Make(u"MButton", id, text))) f->SetImage(u"btn_apply.png", 4);
    Get(kStopRecording)->SetVisible(0);

    Make(u"MText", kRepeatLabel, kRepeatText, true);
    for (unsigned id : {kRepeatCount, kFixedDelay})
        if (auto* e = dynamic_cast<Pelta::MEdit*>(Make(u"MEdit", id, 0))) {
            e->SetImage(u"img_edit.png", 4);
            e->SetNumberOnly(1);
            e->SetLimitText(id == kRepeatCount ? 3 : 5); // room for a typed 150, shown as 99
            e->SetAlignment(kCentre, kMiddle);
            e->SetEditText(id == kRepeatCount ? u"1" : u"10");
        }
    for (unsigned id = kRecordedDelays; id <= kFixedDelays; ++id)
        if (auto* r = dynamic_cast<Pelta::CRadioButton*>(Make(u"CRadioButton", id, kModeTexts[id - kRecordedDelays]))) {
            r->SetGroupName(u"DELAY_TIME");
            r->SetImage(u"btn_radiobox.png", 8);
        }
    Make(u"MText", kFixedDelayUnit, kMsText, true);

    Make(u"MText", kEventListTitle, kEventsText, true);
    const std::pair<unsigned, const char16_t*> small[] = {
        {kDeleteEvent, u"btn_record_del.png"}, {kMoveEventUp, u"btn_record_up.png"}, {kMoveEventDown, u"btn_record_down.png"}};
    const int tips[] = {kDeleteText, kUpText, kDownText};
    for (int i = 0; i < 3; ++i)
        if (auto* b = dynamic_cast<Pelta::MControlFont*>(Make(u"CImageButton", small[i].first, 0))) {
            b->SetImage(small[i].second, 4);
            b->SetTooltip(Text(tips[i]).c_str());
        }
    for (int i = 0; i < 3; ++i)
        if (auto* t = dynamic_cast<Pelta::MControlFont*>(Make(u"MText", static_cast<unsigned>(230 + i), kHeadingTexts[i], true)))
            t->SetAlignment(kCentre, kMiddle);
    events_ = dynamic_cast<Pelta::CRecordList*>(Make(u"CRecordList", kEventList, 0));
    ApplyTexts();
    if (auto* note = dynamic_cast<Pelta::MText*>(Make(u"MText", kRecorderNote, kWindowOnlyText, true))) {
        note->SetVisible(0);
        note->SetTextColor(0xFFFFC857); // stands out: recording is limited to this window
    }
    // Placed at once: a window made at its final size gets no size change to place it by.
    const CRect client = host_.Window().GetClientRect();
    if (client.Width() > 1 && client.Height() > 1) Layout(client);
    Fill(0);
}

void MacroPage::ApplyTexts() {
    for (auto [id, text] : titled_)
        if (auto* f = dynamic_cast<Pelta::MControlFont*>(Get(id))) f->SetTitle(Text(text).c_str());
    const std::pair<unsigned, int> tips[] = {{kDeleteEvent, kDeleteText}, {kMoveEventUp, kUpText}, {kMoveEventDown, kDownText}};
    for (auto [id, text] : tips)
        if (auto* b = dynamic_cast<Pelta::MControlFont*>(Get(id))) b->SetTooltip(Text(text).c_str());
    if (auto* e = dynamic_cast<Pelta::MEdit*>(Get(kInsertKey))) e->SetTipInfo(Text(kCaptureTip));
    auto relabel = [&](unsigned id, const auto& texts) {
        if (auto* c = dynamic_cast<Pelta::MComboBox*>(Get(id)))
            for (int i = 0; i < static_cast<int>(std::size(texts)) && i < c->GetCount(); ++i) c->SetItemText(i, Text(texts[i]));
    };
    relabel(kInsertKind, kInsertKindTexts);
    relabel(206, std::array{307, 308, 309});
    if (events_) {
        events_->SetKindText(kMacroPress, Text(kKeyPressText));
        events_->SetKindText(kMacroRelease, Text(kKeyReleaseText));
    }
}

void MacroPage::Layout(CRect client) {
    const int w = client.Width(), h = client.Height();
    if (ownContainer_) Get(kPageContainer)->SetRect(CRect(80, 50, w - 1, h - 1));
    auto place = [&](unsigned id, int l, int t, int r, int b) {
        if (Pelta::MControl* c = Get(id)) c->SetRect(CRect(l, t, r, b));
    };
    place(kMacroListPanel, 80, 80, 320, h - 1);
    place(kMacroListTitle, 80, 50, 260, 80);
    place(kMacroList, 80, 80, 320, h - 1);
    place(kNewMacro, 350, 150, 460, 188);
    place(kDeleteMacro, 470, 150, 580, 188);
    place(kRenameMacro, 590, 150, 700, 188);
    place(kCopyMacro, 350, 195, 460, 233);
    place(kImportMacro, 470, 195, 580, 233);
    place(kExportMacro, 590, 195, 700, 233);
    place(kRepeatLabel, 350, 295, 510, 325);
    place(kRepeatCount, 510, 295, 570, 325);
    for (unsigned i = 0; i < 3; ++i) place(kRecordedDelays + i, 350, 345 + 36 * static_cast<int>(i), 510, 375 + 36 * static_cast<int>(i));
    place(kFixedDelay, 510, 415, 570, 445);
    place(kFixedDelayUnit, 575, 415, 615, 445);
    place(kInsertLabel, 350, 465, 440, 495);
    place(kInsertKind, 440, 465, 620, 495);
    place(kInsertKey, 350, 503, 560, 533);
    place(kInsertDelay, 565, 503, 625, 533);
    place(kInsertDelayUnit, 630, 503, 670, 533);
    place(kInsertEvent, 350, 541, 460, 579);
    place(kRecord, w - 310, h - 60, w - 190, h - 22);
    place(kStopRecording, w - 310, h - 60, w - 190, h - 22);
    place(kSaveEvents, w - 180, h - 60, w - 60, h - 22);
    place(kRecorderNote, 350, h - 100, 745, h - 62); // clear of the window's copyright line
    place(kEventListTitle, 750, 120, 910, 150);
    place(kDeleteEvent, w - 162, 120, w - 142, 140);
    place(kMoveEventUp, w - 132, 120, w - 112, 140);
    place(kMoveEventDown, w - 102, 120, w - 82, 140);
    place(kEventListPanel, 750, 150, w - 60, h - 80);
    place(kEventHeading, 750, 150, w - 60, 180);
    place(230, 750, 150, 910, 180);
    place(231, 930, 150, 1030, 180);
    place(232, 1050, 150, 1170, 180);
    place(kEventList, 750, 180, w - 60, h - 80);
}

// ---- list and settings ------------------------------------------------------------------------

void MacroPage::Fill(int keepId) {
    list_->DeleteAllItems();
    events_->DeleteAllItems();
    macroId_ = 0;
    std::vector<MacroRecord> macros;
    (void)host_.GetSession().GetStore().ListMacros(&macros); // refused: none listed; the window names why
    for (const MacroRecord& m : macros) list_->AddString(macros_.DisplayName(m.name), static_cast<long>(m.macro_id), 0);
    int row = keepId ? list_->FindItemData(keepId) : -1;
    if (row < 0 && list_->GetItemCount() > 0) row = 0;
    Select(row);
}

void MacroPage::Select(int row) {
    list_->SetCurSel(row);
    const int id = row >= 0 ? static_cast<int>(list_->GetItemData(row)) : 0;
    if (id > 0) {
        Load(id);
    } else {
        macroId_ = 0;
        events_->DeleteAllItems();
    }
    EnableEditing(macroId_ > 0);
}

void MacroPage::Load(int macroId) {
    events_->DeleteAllItems();
    outOfDate_ = false;
    MacroRecord m;
    if (!host_.GetSession().GetStore().GetMacro(macroId, &m)) {
        macroId_ = 0;
        return;
    }
    macroId_ = macroId;
    if (auto* e = dynamic_cast<Pelta::MEdit*>(Get(kRepeatCount))) e->SetEditText(Decimal(m.play_times));
    const int mode = m.delay_type >= 1 && m.delay_type <= 3 ? m.delay_type : 1;
    SetDelayMode(mode);
    if (auto* e = dynamic_cast<Pelta::MEdit*>(Get(kFixedDelay)))
        e->SetEditText(Decimal(mode == 3 ? m.delay_time : kDefaultFixedDelay));
    std::vector<MacroEventRecord> events;
    (void)host_.GetSession().GetStore().ListMacroEvents(macroId, &events); // refused: none listed; the window names why
    for (const MacroEventRecord& e : events) events_->AddString(e.desc, e.type, e.value, e.delay_time);
    events_->SetCurSel(-1);
}

void MacroPage::EnableEditing(bool enable) {
    const bool idle = !recorder_.Recording();
    for (unsigned id : {kDeleteMacro, kCopyMacro, kExportMacro, kRenameMacro, kRepeatCount, kRecordedDelays, kNoDelays,
                        kFixedDelays, kRecord, kMoveEventUp, kMoveEventDown, kDeleteEvent, kEventList, kSaveEvents,
                        kInsertKind, kInsertKey, kInsertDelay, kInsertEvent})
        if (Pelta::MControl* c = Get(id)) c->SetEnabled(enable && idle);
    for (unsigned id : {kNewMacro, kImportMacro, kMacroList})
        if (Pelta::MControl* c = Get(id)) c->SetEnabled(idle);
    if (Pelta::MControl* c = Get(kFixedDelay)) c->SetEnabled(enable && idle && DelayMode() == 3);
    // The stop button is the one way out of a recording.
    if (Pelta::MControl* c = Get(kStopRecording)) c->SetEnabled(1);
}

void MacroPage::SetDelayMode(int mode) {
    for (unsigned id = kRecordedDelays; id <= kFixedDelays; ++id)
        if (auto* r = dynamic_cast<Pelta::CRadioButton*>(Get(id))) r->SetControlCheck(static_cast<int>(id - kRecordedDelays + 1) == mode);
    if (Pelta::MControl* c = Get(kFixedDelay)) c->SetEnabled(mode == 3 && macroId_ > 0 && !recorder_.Recording());
}

int MacroPage::DelayMode() const {
    for (unsigned id = kRecordedDelays; id <= kFixedDelays; ++id)
        if (auto* r = dynamic_cast<Pelta::CRadioButton*>(Get(id)); r && r->GetCheck()) return static_cast<int>(id - kRecordedDelays + 1);
    return 1;
}

// The fixed delay as typed, brought into what a macro can hold; the field shows what is used.
int MacroPage::FixedDelay() {
    auto* e = dynamic_cast<Pelta::MEdit*>(Get(kFixedDelay));
    if (!e) return kDefaultFixedDelay;
    const int typed = Number(e->GetEditText(), kDefaultFixedDelay);
    const int delay = std::clamp(typed, 0, kMaxRecordedDelay);
    if (Decimal(delay) != e->GetEditText()) e->SetEditText(Decimal(delay));
    return delay;
}

void MacroPage::SaveSettings() {
    if (macroId_ <= 0) return;
    auto* e = dynamic_cast<Pelta::MEdit*>(Get(kRepeatCount));
    const int times = std::clamp(Number(e->GetEditText(), 1), 1, 99);
    if (Decimal(times) != e->GetEditText()) e->SetEditText(Decimal(times));
    const int mode = DelayMode();
    if (!macros_.SaveSettings(macroId_, times, mode, FixedDelay())) {
        host_.ShowError(Store::LastError());
        return;
    }
    if (BoundToKeys(macroId_)) outOfDate_ = true;
}

// ---- macro list -------------------------------------------------------------------------------

void MacroPage::CreateMacro() {
    const int id = macros_.Create();
    if (!id) {
        host_.ShowError(Store::LastError());
        return;
    }
    OfferToSend();
    MacroRecord m;
    (void)host_.GetSession().GetStore().GetMacro(id, &m); // only its name, shown; the window names a refusal
    Select(list_->AddString(macros_.DisplayName(m.name), static_cast<long>(id), 0));
    host_.Broadcast(ReloadReason::kMacros, this);
}

void MacroPage::DeleteMacro() {
    const int row = list_->GetCurSel();
    if (macroId_ <= 0 || row < 0) return;
    if (host_.ShowMessageBox(kDeleteQuestion, kDeleteCaption, kTwoButtons) != kAnswerYes) return;
    const bool bound = BoundToKeys(macroId_);
    if (!macros_.Delete(macroId_)) {
        host_.ShowError(Store::LastError());
        return;
    }
    if (copied_ == macroId_) copied_ = 0;
    list_->DeleteItem(row);
    outOfDate_ = false;
    Select(list_->GetItemCount() == 0 ? -1 : std::max(row - 1, 0));
    host_.Broadcast(ReloadReason::kMacros, this);
    // The keys that played it are free now: the keyboard must forget them too.
    if (bound) host_.QueueAndWait(kWriteKeys);
}

void MacroPage::Paste() {
    if (copied_ <= 0) return;
    const int id = macros_.Duplicate(copied_);
    if (!id) {
        host_.ShowError(Store::LastError());
        return;
    }
    MacroRecord m;
    (void)host_.GetSession().GetStore().GetMacro(id, &m); // only its name, shown; the window names a refusal
    list_->AddString(macros_.DisplayName(m.name), static_cast<long>(id), 0);
    host_.Broadcast(ReloadReason::kMacros, this);
}

void MacroPage::RenameDone(int row) {
    const int id = static_cast<int>(list_->GetItemData(row));
    MacroRecord stored;
    if (!host_.GetSession().GetStore().GetMacro(id, &stored)) {
        Fill(macroId_);
        return;
    }
    const std::u16string name = list_->GetItemText(row);
    if (name == macros_.DisplayName(stored.name)) return;
    switch (macros_.Rename(id, name)) {
    case RenameResult::kRenamed:
        host_.Broadcast(ReloadReason::kMacros, this); // key functions show the name
        return;
    case RenameResult::kEmpty: host_.ShowMessageBox(kEmptyNameText, kRefusedNameCaption, kOneButton); break;
    case RenameResult::kFiltered: host_.ShowMessageBox(kMacroFilteredText, kRefusedNameCaption, kOneButton); break;
    case RenameResult::kTaken: host_.ShowMessageBox(kEmptyNameText, kRefusedNameCaption, kOneButton); break;
    case RenameResult::kFailed: host_.ShowError(Store::LastError()); break;
    }
    list_->ModifyItemString(row, macros_.DisplayName(stored.name));
    list_->UpdateControl(1, 1);
}

// ---- events -----------------------------------------------------------------------------------

std::vector<MacroEventRecord> MacroPage::ListedEvents() const {
    std::vector<MacroEventRecord> out;
    for (const Pelta::RecordItem* item : events_->GetRecordItems()) {
        MacroEventRecord e;
        e.type = item->kind;
        e.value = item->code;
        e.desc = item->text;
        e.delay_time = item->delay;
        out.push_back(std::move(e));
    }
    return out;
}

// Stores the listed events. A macro deleted elsewhere meanwhile keeps its events as a new macro,
// so that nothing typed or recorded is lost.
bool MacroPage::SaveEvents() {
    if (macroId_ <= 0) return false;
    if (macros_.SaveEvents(macroId_, ListedEvents())) {
        if (BoundToKeys(macroId_)) outOfDate_ = true;
        return true;
    }
    MacroRecord gone;
    if (host_.GetSession().GetStore().GetMacro(macroId_, &gone)) {
        host_.ShowError(Store::LastError());
        return false;
    }
    const std::u16string oldName = list_->GetCurSel() >= 0 ? list_->GetItemText(list_->GetCurSel()) : u"";
    const int id = macros_.Create();
    if (!id || !macros_.SaveEvents(id, ListedEvents())) {
        host_.ShowError(Store::LastError());
        return false;
    }
    if (!macros_.SaveSettings(id, Number(dynamic_cast<Pelta::MEdit*>(Get(kRepeatCount))->GetEditText(), 1), DelayMode(),
                              FixedDelay()))
        host_.ShowError(Store::LastError()); // the events are kept; only the repeat and delay settings are not
    MacroRecord kept;
    (void)host_.GetSession().GetStore().GetMacro(id, &kept); // only its name, shown
    host_.ShowMessageText(Filled(Text(kDeletedMeanwhileText), {oldName, macros_.DisplayName(kept.name)}), Text(kSaveText),
                          kOneButton);
    Fill(id);
    host_.Broadcast(ReloadReason::kMacros, this);
    return true;
}

void MacroPage::SaveAndSend() {
    if (!SaveEvents()) return;
    SaveSettings();
    if (BoundToKeys(macroId_)) {
        WarnIfMacroCut(host_, macroId_);
        host_.QueueAndWait(kWriteKeys);
    }
    outOfDate_ = false;
    host_.Broadcast(ReloadReason::kMacros, this);
}

void MacroPage::MoveEvent(int by) {
    const int a = events_->GetCurSel();
    const int b = a + by;
    if (a < 0 || b < 0 || b >= events_->GetItemCount()) return;
    events_->SwapItem(a, b);
    events_->SetCurSel(b);
    events_->UpdateControl(1, 1);
    SaveEvents();
}

void MacroPage::DeleteEvent() {
    const int a = events_->GetCurSel();
    if (a < 0 || !events_->DeleteItem(a)) return;
    events_->SetCurSel(std::min(a, events_->GetItemCount() - 1));
    SaveEvents();
}

// The box takes up to five digits; a pause longer than a macro holds is kept at the longest.
void MacroPage::DelayEdited(int row) {
    const std::vector<Pelta::RecordItem*> items = events_->GetRecordItems();
    if (row < 0 || row >= static_cast<int>(items.size())) return;
    if (items[row]->delay > kMaxRecordedDelay) {
        items[row]->delay = kMaxRecordedDelay;
        events_->UpdateControl(1, 1);
    }
    SaveEvents();
}

// ---- files ------------------------------------------------------------------------------------

void MacroPage::Import() {
    auto file = host_.Files().Open(Text(kImportText), {{WideToUtf8(Text(kMacroFilterText)), {"*.xml"}}});
    if (!file) {
        if (!host_.Files().Error().empty())
            host_.ShowMessageText(Utf8ToWide(host_.Files().Error()), Text(kImportText), kOneButton);
        return;
    }
    Status error;
    const int id = ImportMacro(host_.GetSession().GetStore(), *file, &error);
    if (!id) {
        // The file's fault or the store's, each with its own cause (a full disk is a full disk).
        host_.ShowError(error.ok() ? Status(StatusCode::kDamaged, file->string()) : error);
        return;
    }
    MacroRecord m;
    (void)host_.GetSession().GetStore().GetMacro(id, &m); // only its name, shown; the window names a refusal
    list_->AddString(macros_.DisplayName(m.name), static_cast<long>(id), 0);
    if (macroId_ <= 0) Select(list_->GetItemCount() - 1);
    host_.Broadcast(ReloadReason::kMacros, this);
    WarnIfMacroCut(host_, id);
}

void MacroPage::Export() {
    if (macroId_ <= 0) {
        host_.ShowMessageBox(kNoMacroText, kExportCaption, kOneButton);
        return;
    }
    MacroRecord m;
    if (!host_.GetSession().GetStore().GetMacro(macroId_, &m)) {
        Fill(0);
        return;
    }
    auto file = host_.Files().Save(Text(kExportText), m.name + u".xml", {{WideToUtf8(Text(kMacroFilterText)), {"*.xml"}}});
    if (!file) {
        if (!host_.Files().Error().empty())
            host_.ShowMessageText(Utf8ToWide(host_.Files().Error()), Text(kExportText), kOneButton);
        return;
    }
    if (!ExportMacro(host_.GetSession().GetStore(), macroId_, *file))
        host_.ShowMessageText(Utf8ToWide(file->string() + ": the file could not be written"), Text(kExportText), kOneButton);
}

// ---- keyboard ---------------------------------------------------------------------------------

bool MacroPage::BoundToKeys(int macroId) {
    Store& store = host_.GetSession().GetStore();
    const int profile = store.GetActiveProfile();
    for (int layer : {0, 1}) {
        std::vector<KeyFunctionRecord> rows;
        (void)store.ListKeyFunctions(profile, layer, &rows); // refused: taken as unbound; the window names why
        for (const KeyFunctionRecord& r : rows)
            if (r.macro_type == kMacroFunctionKind && r.macro_value == macroId) return true;
    }
    return false;
}

void MacroPage::OfferToSend() {
    if (!outOfDate_) return;
    outOfDate_ = false;
    if (host_.ShowMessageBox(kSendQuestion, kSendCaption, kTwoButtons) != kAnswerYes) return;
    WarnIfMacroCut(host_, macroId_);
    host_.QueueAndWait(kWriteKeys);
}

// A family-A keyboard takes a macro's first 255 presses and releases only (imports may hold
// more): the user hears of it before the keyboard gets the shortened macro.
void WarnIfMacroCut(PageHost& host, int macroId) {
    if (FamilyForDeviceType(host.GetSession().Info().Model().deviceType) != KeyboardFamily::kA) return;
    std::vector<MacroEventRecord> events;
    if (!Store::Listed(host.GetSession().GetStore().ListMacroEvents(macroId, &events))) return; // named by the window
    if (MacroIsCut(events)) host.ShowMessageBox(kTooLongText, kTooLongCaption, kOneButton);
}

// ---- inserting one key -------------------------------------------------------------------------

bool MacroPage::CapturingKey() const {
    const Pelta::MControl* field = Get(kInsertKey);
    return field && field->IsFocusControl() && field->IsEnabled() && !recorder_.Recording();
}

void MacroPage::CaptureKey(int virtualKey) {
    if (virtualKey <= 0) return;
    captured_ = CapturedKeyName(virtualKey, layout_);
    if (auto* e = dynamic_cast<Pelta::MEdit*>(Get(kInsertKey))) {
        e->SetEditText(captured_.name);
        e->UpdateControl(1, 0);
    }
}

// The captured key goes in after the selected event (at the end when none is), as the chosen
// kind, each event followed by the typed delay; the macro keeps its 80-action limit.
void MacroPage::InsertEvents() {
    if (macroId_ <= 0) return;
    if (captured_.virtualKey <= 0) {
        host_.ShowMessageBox(kNoKeyText, kInsertText, kOneButton);
        return;
    }
    int kind = 0;
    if (auto* c = dynamic_cast<Pelta::MComboBox*>(Get(kInsertKind))) kind = std::max(0, c->GetCurSel());
    std::vector<MacroEventRecord> added;
    auto* delayField = dynamic_cast<Pelta::MEdit*>(Get(kInsertDelay));
    const int delay = std::clamp(delayField ? Number(delayField->GetEditText(), kDefaultFixedDelay) : kDefaultFixedDelay, 0,
                                 kMaxRecordedDelay);
    if (delayField && Decimal(delay) != delayField->GetEditText()) delayField->SetEditText(Decimal(delay));
    for (int type : {kMacroPress, kMacroRelease}) {
        if ((kind == 1 && type == kMacroRelease) || (kind == 2 && type == kMacroPress)) continue;
        MacroEventRecord e;
        e.type = type;
        e.value = captured_.virtualKey;
        e.desc = captured_.name;
        e.delay_time = delay;
        added.push_back(std::move(e));
    }
    if (macros_.CountActions(macroId_) + static_cast<int>(added.size()) > kMaxMacroActions) {
        host_.ShowMessageBox(kLimitText, kLimitCaption, kOneButton);
        return;
    }
    std::vector<MacroEventRecord> events = ListedEvents();
    const int selected = events_->GetCurSel();
    const size_t at = selected >= 0 ? static_cast<size_t>(selected) + 1 : events.size();
    events.insert(events.begin() + static_cast<std::ptrdiff_t>(std::min(at, events.size())), added.begin(), added.end());
    events_->DeleteAllItems();
    for (const MacroEventRecord& e : events) events_->AddString(e.desc, e.type, e.value, e.delay_time);
    events_->SetCurSel(static_cast<int>(std::min(at, events.size()) + added.size()) - 1);
    events_->UpdateControl(1, 1);
    if (SaveEvents()) host_.Broadcast(ReloadReason::kMacros, this);
}

// ---- recording --------------------------------------------------------------------------------

std::unique_ptr<KeyEventSource> MacroPage::OpenSource(std::string* why) {
    RecorderPath path = path_;
    if (path == RecorderPath::kAuto) {
        const char* forced = std::getenv("VANTREL_RECORDER");
        const std::string_view f = forced ? forced : "";
        path = f == "x11" ? RecorderPath::kX11 : f == "evdev" ? RecorderPath::kEvdev : f == "window" ? RecorderPath::kWindow
                                                                                                    : RecorderPath::kAuto;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    const bool onWayland = wayland && *wayland;
    std::string reasons;
    // Under Wayland an X grab sees only the X clients' keys, so it is no system-wide capture.
    if (path == RecorderPath::kX11 || (path == RecorderPath::kAuto && !onWayland && x && *x)) {
        auto grab = std::make_unique<X11KeyGrab>();
        std::string reason;
        if (grab->Start(*sink_, &reason)) return grab;
        reasons += "X11: " + reason + ". ";
    }
    if (path == RecorderPath::kEvdev || path == RecorderPath::kAuto) {
        std::vector<std::filesystem::path> nodes;
        for (const ModelRecord& mode : host_.GetSession().Info().Modes())
            for (auto& n : EvdevKeyGrab::FindNodes(static_cast<uint16_t>(mode.vendorId), static_cast<uint16_t>(mode.productId)))
                if (std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
        auto grab = std::make_unique<EvdevKeyGrab>(std::move(nodes));
        std::string reason;
        if (grab->Start(*sink_, &reason)) return grab;
        reasons += "evdev: " + reason + ". ";
    }
    *why = reasons;
    return nullptr;
}

void MacroPage::StartRecording() {
    if (macroId_ <= 0 || recorder_.Recording()) return;
    const int actions = macros_.CountActions(macroId_);
    if (!recorder_.Start(actions, DelayMode(), DelayMode() == 3 ? FixedDelay() : kDefaultFixedDelay)) {
        host_.ShowMessageBox(kLimitText, kLimitCaption, kOneButton);
        return;
    }
    recordedFrom_ = events_->GetItemCount();
    sink_ = std::make_unique<Sink>(*this, ++generation_);
    std::string why;
    source_ = OpenSource(&why);
    windowKeys_ = source_ == nullptr;
    Get(kRecorderNote)->SetVisible(windowKeys_ ? 1 : 0);
    Get(kRecord)->SetVisible(0);
    Get(kStopRecording)->SetVisible(1);
    EnableEditing(true);
    if (Pelta::MControl* tabs = Get(kTabStrip)) tabs->SetEnabled(0);
}

void MacroPage::StopRecording() {
    if (source_) source_->Stop(); // the keys are given back before anything else
    source_.reset();
    const bool wasRecording = recorder_.Recording() || windowKeys_ || sink_;
    recorder_.Stop();
    windowKeys_ = false;
    sink_.reset();
    ++generation_;
    if (!wasRecording) return;
    Get(kRecorderNote)->SetVisible(0);
    Get(kStopRecording)->SetVisible(0);
    Get(kRecord)->SetVisible(1);
    if (!recorder_.Added().empty()) SaveEvents();
    EnableEditing(macroId_ > 0);
    if (Pelta::MControl* tabs = Get(kTabStrip)) tabs->SetEnabled(1);
}

void MacroPage::OnRecordedKey(const KeyEvent& event, unsigned generation) {
    if (generation != generation_ || !recorder_.Recording()) return;
    const MacroRecorder::Outcome outcome = recorder_.Feed(event);
    if (outcome == MacroRecorder::Outcome::kIgnored) return;
    const std::vector<MacroEventRecord>& added = recorder_.Added();
    if (added.size() >= 2) {
        const std::vector<Pelta::RecordItem*> items = events_->GetRecordItems();
        const size_t previous = static_cast<size_t>(recordedFrom_) + added.size() - 2;
        if (previous < items.size()) items[previous]->delay = added[added.size() - 2].delay_time;
    }
    const MacroEventRecord& e = added.back();
    events_->AddString(e.desc, e.type, e.value, e.delay_time);
    if (outcome == MacroRecorder::Outcome::kLimitReached) {
        StopRecording();
        host_.ShowMessageBox(kLimitText, kLimitCaption, kOneButton);
    }
}

void MacroPage::OnSourceLost(const std::string& why, unsigned generation) {
    if (generation != generation_) return;
    StopRecording();
    host_.ShowMessageText(Filled(Text(kSourceLostText), {Utf8ToWide(why)}), Text(kRecordText), kOneButton);
}

// ---- routing ----------------------------------------------------------------------------------

bool MacroPage::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam, long* result) {
    *result = 0;
    switch (id) {
    case kMacroList:
        if (code == Pelta::NOTIFY_PRESS && static_cast<int>(wParam) >= 0) {
            const int row = static_cast<int>(wParam);
            if (static_cast<int>(list_->GetItemData(row)) != macroId_) {
                OfferToSend();
                Select(row);
            }
        } else if (code == Pelta::NOTIFY_EDITEND) {
            RenameDone(static_cast<int>(lParam));
        } else if (code == Pelta::NOTIFY_RCLICK && copied_ > 0 && !recorder_.Recording()) {
            auto* menu = new Pelta::MenuWnd(&host_.Window()); // deletes itself when closed
            const Pelta::CPoint at = Pelta::WindowSystem::Current().CursorPos();
            if (menu->Create(host_.Window().GetSafeHwnd(), at, kPasteMenuMessage, 160)) {
                menu->AddMenu(Text(kPasteText), kPasteCommand);
                menu->ShowWindow(Pelta::SW_SHOW);
            } else {
                delete menu;
            }
        }
        return true;
    case kRepeatCount:
    case kFixedDelay:
        if (code == Pelta::NOTIFY_EDITEND) SaveSettings();
        return true;
    case kEventList:
        if (code == Pelta::NOTIFY_EDITEND && events_->GetCurSel() >= 0) DelayEdited(static_cast<int>(lParam));
        return true;
    default: break;
    }
    if (code != Pelta::NOTIFY_CLICK) return id >= 196 && id <= 234;
    switch (id) {
    case kNewMacro: CreateMacro(); return true;
    case kDeleteMacro: DeleteMacro(); return true;
    case kCopyMacro:
        copied_ = macroId_;
        Paste();
        return true;
    case kImportMacro: Import(); return true;
    case kExportMacro: Export(); return true;
    case kRenameMacro:
        list_->ShowEdit();
        return true;
    case kRecordedDelays:
    case kNoDelays:
    case kFixedDelays:
        SetDelayMode(static_cast<int>(id - kRecordedDelays + 1));
        SaveSettings();
        return true;
    case kRecord: StartRecording(); return true;
    case kStopRecording: StopRecording(); return true;
    case kMoveEventUp: MoveEvent(-1); return true;
    case kMoveEventDown: MoveEvent(1); return true;
    case kDeleteEvent: DeleteEvent(); return true;
    case kSaveEvents: SaveAndSend(); return true;
    case kInsertEvent: InsertEvents(); return true;
    default: return id >= 196 && id <= 234;
    }
}

// While recording from the window's own keys, every key goes to the recorder, none to a control.
bool MacroPage::OnWindowMessage(unsigned msg, unsigned wParam, long lParam, long* result) {
    if (msg == kPasteMenuMessage) {
        if (static_cast<unsigned>(lParam) == kPasteCommand && !recorder_.Recording()) Paste();
        *result = 0;
        return true;
    }
    const bool keyMessage = msg == Pelta::WM_KEYDOWN || msg == Pelta::WM_SYSKEYDOWN || msg == Pelta::WM_KEYUP;
    if (CapturingKey() && (keyMessage || msg == Pelta::WM_CHAR)) {
        // One key, taken whole: its press names it, nothing reaches a control or is typed.
        if (msg != Pelta::WM_KEYUP && msg != Pelta::WM_CHAR) CaptureKey(static_cast<int>(wParam));
        *result = 0;
        return true;
    }
    if (!windowKeys_ || !recorder_.Recording()) return false;
    if (!keyMessage) return false;
    KeyEvent e;
    e.press = msg != Pelta::WM_KEYUP;
    e.virtualKey = static_cast<int>(wParam);
    e.timeMs = NowMs();
    OnRecordedKey(e, generation_);
    *result = 0;
    return true;
}

void MacroPage::OnShown(bool shown) {
    if (shown) return;
    // A hidden capture field must not keep taking the keys of the page shown in its place.
    if (CapturingKey()) host_.Window().GetPaintManager().SetFocusControl(nullptr);
    StopRecording();
    OfferToSend();
}

void MacroPage::Reload(ReloadReason reason) {
    if (reason != ReloadReason::kMacros && reason != ReloadReason::kAll && reason != ReloadReason::kDevice &&
        reason != ReloadReason::kLanguage)
        return;
    StopRecording();
    if (reason == ReloadReason::kLanguage || reason == ReloadReason::kAll) ApplyTexts();
    const int shown = macroId_;
    const bool outOfDate = outOfDate_;
    Fill(macroId_);
    if (macroId_ == shown) outOfDate_ = outOfDate;
}

void MacroPage::OnClosing() {
    StopRecording();
    OfferToSend();
}

} // namespace vantrel::ui
