#include "app/ui/keyboard_dlg.h"

#include "app/core/family.h"
#include "app/core/language.h"
#include "app/core/settings.h"
#include "app/core/text_encoding.h"
#include "app/keys/host_actions.h"
#include "app/session/session.h"
#include "app/ui/access_page.h"
#include "app/ui/error_text.h"
#include "app/ui/key_page.h"
#include "app/ui/message_box.h"
#include "app/ui/wait_dlg.h"
#include "pelta/controls/area.h"
#include "pelta/controls/button.h"
#include "pelta/controls/picture.h"
#include "pelta/controls/static_text.h"
#include "pelta/controls/tab.h"
#include "pelta/core/manager.h"
#include "pelta/keyboard/battery_ctrl.h"
#include "pelta/keyboard/device_ctrl.h"
#include "pelta/keyboard/keyboard_ctrl.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace vantrel::ui {

namespace {
constexpr Pelta::COLORREF kFrameColour = 0x00555028;
constexpr Pelta::ARGB kBrandColour = 0xFF285055;
constexpr Pelta::ARGB kWhite = 0xFFFFFFFF;
constexpr Pelta::ARGB kSoftWhite = 0xFFE6E6E6;
constexpr Pelta::ARGB kUnsentColour = 0xFFE0A040;
constexpr int kTextNotOnKeyboard = 770, kTextUnplugged = 781, kTextOtherShown = 782, kTextKeyboardCaption = 51;

// Language texts of the frame.
constexpr int kTextMinimise = 2, kTextWebsite = 5, kTextOk = 20, kTextYes = 23, kTextNo = 25;
constexpr int kTextHomeHeading = 60, kTextCloseExit = 171, kTextCloseTray = 172, kTextNoAccessNote = 765;
constexpr int kTextNoKeyboard = 61, kTextCopyright = 810;

struct TabSpec {
    unsigned itemId;
    const char16_t* image;
    int text;
    const char16_t* icon; // the caption's page icon
};
constexpr TabSpec kTabs[5] = {
    {0, u"icon/tab_home.png", 50, nullptr},
    {1, u"icon/tab_customkey.png", 51, u"icon/icon_keyboard.png"},
    {2, u"icon/tab_macro.png", 52, u"icon/icon_macro.png"},
    {3, u"icon/tab_light.png", 53, u"icon/icon_lightmode.png"},
    {5, u"icon/tab_config.png", 56, u"icon/icon_config.png"},
};

// The keyboard view of each page flag.
unsigned ViewControl(int view) {
    switch (view) {
    case 0x01: return 67;
    case 0x04: return 72;
    case 0x40: return 243;
    default: return 0;
    }
}

Pelta::MText* MakeText(Pelta::MDialog& w, unsigned id, const std::u16string& text, int size, Pelta::ARGB colour,
                       unsigned align, bool area = true) {
    auto* t = static_cast<Pelta::MText*>(area ? w.CreateArea(u"MText", id, {}, text, 1, 1)
                                              : w.CreateControl(u"MText", id, {}, text, 1, 1));
    if (!t) return nullptr;
    t->SetFont(u"", size, 0);
    t->SetTextColor(colour);
    t->SetAlignment(align, 4);
    return t;
}
} // namespace

// Fills a keyboard view control when its page takes no layout of its own.
class KeyboardDlg::DefaultViewSink final : public KeyboardViewSink {
public:
    DefaultViewSink(KeyboardDlg& window, unsigned id) : window_(window), id_(id) {}
    void ClearKeys() override {
        if (auto* view = Control()) view->ClearItem();
    }
    void SetKeyboard(const Rect& rect, const std::u16string& image, int width, int height) override {
        auto* view = Control();
        if (!view) return;
        view->SetKeyboardImage(image);
        view->SetWidthAndHeight(width, height);
        view->SetRect(Pelta::CRect{rect.left, rect.top, rect.right, rect.bottom});
    }
    void AddKey(const KeyLayoutItem& key) override {
        if (auto* view = Control())
            view->AddKeyItem(key.name, key.desc, static_cast<unsigned long>(key.code),
                             Pelta::CRect{key.rect.left, key.rect.top, key.rect.right, key.rect.bottom}, key.icon);
    }

private:
    Pelta::KeyboardCtrl* Control() const { return dynamic_cast<Pelta::KeyboardCtrl*>(window_.GetControl(id_)); }
    KeyboardDlg& window_;
    unsigned id_;
};

KeyboardDlg::KeyboardDlg(Session& session, const LanguageTexts& texts, SettingsStore& settings, UiThread& ui)
    : session_(session), texts_(texts), settings_(settings), ui_(ui) {
    files_ = MakeFileChooser(*this);
    website_ = session_.Info().Software().website;
}

KeyboardDlg::~KeyboardDlg() {
    wait_.reset();
    if (GetSafeHwnd()) DestroyWindow();
}

Pelta::HWND KeyboardDlg::Open(const std::u16string& title) {
    const Pelta::CRect area = Pelta::WindowSystem::Current().WorkArea();
    const int x = area.left + std::max(0, (area.Width() - kWidth) / 2);
    const int y = area.top + std::max(0, (area.Height() - kHeight) / 2);
    const Pelta::HWND hwnd = Create(0, title.c_str(), Pelta::WS_POPUP, 0, Pelta::CRect::FromSize(x, y, kWidth, kHeight));
    if (!hwnd) return 0;
    ShowWindow(Pelta::SW_SHOW);
    // What the session reported before the window existed (device list, labels, layouts).
    ui_.RunPending();
    return hwnd;
}

void KeyboardDlg::Loop() {
    while (GetSafeHwnd()) {
        Pelta::MSG msg;
        if (!Pelta::WindowSystem::Current().GetMessage(msg)) break;
        if (!PreTranslateMessage(msg) && !Pelta::Manager::PreTranslateMessage(msg)) DispatchMessage(msg);
    }
}

int KeyboardDlg::OnInitDialog() {
    MDialog::OnInitDialog();
    // A press that no control takes moves the window: the whole background is its caption.
    EnableWndDrag(1);
    return 1;
}

// --- building -----------------------------------------------------------------------------------

void KeyboardDlg::InitUI(Pelta::CRect client) {
    BuildFrame(client);
    BuildHome();
    pages_ = MakePages(*this);
    for (PageEntry& entry : pages_) {
        const std::vector<Pelta::MControl*> before = GetControls(), areasBefore = manager_.GetAreas();
        std::vector<Pelta::MControl*> all = before;
        all.insert(all.end(), areasBefore.begin(), areasBefore.end());
        entry.page->Build();
        AdoptPageControls(entry.tab, all);
    }
    SetTabStripShown(false);
    // The window is made at its final size, so no size change will place the controls.
    UISize(client);
}

void KeyboardDlg::Picture(unsigned id, const char16_t* image, int visible) {
    auto* picture = dynamic_cast<Pelta::MPicture*>(CreateArea(u"MPicture", id, {}, u"", visible, 1));
    if (picture && image) picture->SetImage(image, 1);
}

void KeyboardDlg::BuildFrame(Pelta::CRect) {
    Picture(kBackgroundId, u"main_bkg.png", 1);
    for (unsigned id = 31; id <= 34; ++id)
        if (auto* line = dynamic_cast<Pelta::CArea*>(CreateArea(u"CArea", id, {}, u"", 1, 1)))
            line->SetTransparent(50, 50, kFrameColour);
    Picture(kCaptionId, u"pic_caption.png", 1);
    Picture(kLogoId, u"logo/logo.png", 1);
    MakeText(*this, kBrandId, u"HALVORA", 20, kBrandColour, 1);
    MakeText(*this, kPageTitleId, u"", 22, kWhite, 0);
    Picture(kPageIconId, nullptr, 1);
    if (auto* battery = dynamic_cast<Pelta::BatteryCtrl*>(CreateArea(u"BatteryCtrl", kBatteryId, {}, u"", 0, 1))) {
        battery->SetImage(u"icon/icon_battery_bkg.png", 1);
        battery->SetBatteryIcon(u"icon/icon_batteryvalue.png", u"icon/icon_charge.png");
    }
    Picture(kConnectionIconId, u"icon/mode_usb.png", 0);
    MakeText(*this, kUnsentMarkId, u"", 12, kUnsentColour, 1);

    const bool toTray = settings_.ReadSetting(u"exit_mode") == 2;
    struct Button {
        unsigned id;
        const char16_t* image;
        int tip;
    };
    for (const Button& b : {Button{kCloseId, u"main_sysbtn_close.png", toTray ? kTextCloseTray : kTextCloseExit},
                            Button{kMinimiseId, u"main_sysbtn_min.png", kTextMinimise},
                            Button{kWebsiteId, u"main_sysbtn_website.png", kTextWebsite}}) {
        auto* button = static_cast<Pelta::MControlFont*>(CreateControl(u"CImageButton", b.id, {}, u"", 1, 1));
        button->SetImage(b.image, 4);
        const std::u16string tip = texts_.GetLanguageText(b.tip);
        button->SetTooltip(tip.c_str());
    }
    if (website_.empty()) GetControl(kWebsiteId)->SetVisible(0);

    if (auto* band = dynamic_cast<Pelta::CArea*>(CreateArea(u"CArea", kTabBackgroundId, {}, u"", 1, 1)))
        band->SetTransparent(50, 50, kFrameColour);
    auto* tabs = static_cast<Pelta::MTabCtrl*>(CreateControl(u"MTabCtrl", kTabStripId, {}, u"", 1, 1));
    tabs->SetTabType(Pelta::TAB_TYPE_VERTICAL);
    tabs->SetTabCtrlWidth(80);
    tabs->SetTabCtrlHeight(80);
    tabs->SetItemWidth(80, 80, 0);
    tabs->SetItemHeight(80, 80, 0);
    tabs->SetTextColor(kSoftWhite);
    for (unsigned i = 0; i < 5; ++i) {
        auto* page = CreateControl(u"MTabLayout", kFirstContainerId + i, {}, u"", i == 0 ? 1 : 0, 1);
        (void)page;
    }
    for (int i = 0; i < 5; ++i) {
        const std::u16string text = texts_.GetLanguageText(kTabs[i].text);
        tabs->InsertItem(kTabs[i].itemId, text.c_str(), kTabs[i].image, GetControl(kContainerOfTab[i]), 4);
        tabs->SetTabTooltip(i, text);
    }
    tabs->SetSelectItem(kHomeTab);
}

void KeyboardDlg::BuildHome() {
    auto* home = dynamic_cast<Pelta::MTabLayout*>(GetControl(kContainerOfTab[kHomeTab]));
    auto adopt = [&](unsigned id) {
        unsigned kind = 1;
        if (auto owned = manager_.TakeControl(GetControl(id), &kind)) {
            owned->SetParent(home);
            home->AddControl(std::move(owned), static_cast<int>(kind));
        }
    };
    MakeText(*this, kHomeHeadingId, texts_.GetLanguageText(kTextHomeHeading), 18, kWhite, 1, false);
    headingText_ = kTextHomeHeading;
    if (auto* list = dynamic_cast<Pelta::CDeviceCtrl*>(CreateControl(u"CDeviceCtrl", kDeviceListId, {}, u"", 1, 1))) {
        list->SetImage(u"img_device_state.png", 2);
        list->SetTextColor(kSoftWhite);
        list->SetNoAccessNote(texts_.GetLanguageText(kTextNoAccessNote));
    }
    if (auto* settings = static_cast<Pelta::MButton*>(CreateControl(u"MButton", kHomeSettingsId, {},
                                                                     texts_.GetLanguageText(kTabs[kSettingsTab].text), 1, 1))) {
        settings->SetImage(u"btn_apply.png", 4);
        settings->SetFont(u"", 14, 0);
        settings->SetTextColor(kWhite);
    }
    adopt(kHomeHeadingId);
    adopt(kDeviceListId);
    adopt(kHomeSettingsId);
    MakeText(*this, kVersionId, u"", 12, kSoftWhite, 0);
    MakeText(*this, kCopyrightId, u"", 12, kSoftWhite, 1);
}

void KeyboardDlg::AdoptPageControls(int tab, const std::vector<Pelta::MControl*>& before) {
    if (tab < 0 || tab > 4) return;
    auto* container = dynamic_cast<Pelta::MTabLayout*>(GetControl(kContainerOfTab[tab]));
    if (!container) return;
    const std::set<Pelta::MControl*> old(before.begin(), before.end());
    std::vector<Pelta::MControl*> fresh;
    for (Pelta::MControl* c : manager_.GetAreas())
        if (!old.count(c)) fresh.push_back(c);
    for (Pelta::MControl* c : GetControls())
        if (!old.count(c)) fresh.push_back(c);
    // The page's controls move into its container, so that they show and hide with the page.
    for (Pelta::MControl* c : fresh) {
        unsigned kind = 1;
        if (auto owned = manager_.TakeControl(c, &kind)) {
            owned->SetParent(container);
            container->AddControl(std::move(owned), static_cast<int>(kind));
        }
    }
}

void KeyboardDlg::UISize(Pelta::CRect client) {
    const int w = client.Width(), h = client.Height();
    auto place = [&](unsigned id, Pelta::CRect r) {
        if (Pelta::MControl* c = GetControl(id)) c->SetRect(r);
    };
    place(kBackgroundId, {0, 0, w, h});
    place(31, {0, 0, 1, h});
    place(32, {w - 1, 0, w, h});
    place(33, {0, 0, w, 1});
    place(34, {0, h - 1, w, h});
    place(kCaptionId, {1, 1, w - 1, 50});
    place(kLogoId, {14, 10, 44, 40});
    place(kBrandId, {w / 2 - 150, 10, w / 2 + 150, 40});
    place(kPageIconId, {92, 12, 118, 38});
    place(kPageTitleId, {126, 8, 420, 42});
    place(kCloseId, {w - 50, 20, w - 20, 50});
    place(kMinimiseId, {w - 100, 20, w - 70, 50});
    place(kWebsiteId, {w - 150, 20, w - 120, 50});
    place(kConnectionIconId, {w - 200, 20, w - 170, 50});
    place(kUnsentMarkId, {w / 2 + 160, 12, w - 270, 42});
    place(kBatteryId, {w - 260, 24, w - 210, 46});
    place(kTabBackgroundId, {1, 50, 76, h - 1});
    place(kTabStripId, {1, 60, 79, h - 10});
    for (unsigned i = 0; i < 5; ++i) place(kFirstContainerId + i, {80, 50, w - 1, h - 1});
    const int left = (w - 360) / 2;
    place(kHomeHeadingId, {left, 280, left + 372, 318});
    place(kDeviceListId, {left, 318, left + 372, 580});
    place(kHomeSettingsId, {w - 210, 70, w - 40, 108});
    place(kVersionId, {10, h - 40, 170, h - 5});
    place(kCopyrightId, {w / 2 - 350, h - 40, w / 2 + 350, h - 5});
    for (PageEntry& entry : pages_) entry.page->Layout(client);
}

// --- notices ------------------------------------------------------------------------------------

long KeyboardDlg::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    const long result = RouteMessage(id, code, wParam, lParam);
    ShowRefusedWrites();
    return result;
}

long KeyboardDlg::OnWindowMessage(unsigned msg, unsigned wParam, long lParam) {
    const long result = RouteWindowMessage(msg, wParam, lParam);
    ShowRefusedWrites();
    return result;
}

void KeyboardDlg::ShowRefusedWrites() {
    if (closing_) return;
    const Status refused = SQLiteDB::TakeFileFailure();
    if (!refused.ok() && refused.message() != errorShown_) ShowError(refused);
    if (refused.ok() && !storeRefused_) return;
    storeRefused_ = false;
    // Never the value asked for that did not land: every page reads the store again.
    Broadcast(ReloadReason::kAll, nullptr);
    (void)SQLiteDB::TakeFileFailure(); // a read the reload could not make belongs to the refusal shown
    errorShown_.clear();
}

long KeyboardDlg::RouteMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    if (id == kTabStripId) {
        if (code == Pelta::NOTIFY_CLICK) OnTabChanged(static_cast<int>(wParam));
        return 0;
    }
    if (id == kDeviceListId) {
        if (code == Pelta::NOTIFY_PRESS) OnDeviceChosen();
        return 0;
    }
    if (code == Pelta::NOTIFY_CLICK) {
        switch (id) {
        case kCloseId: OnCloseButton(); return 0;
        case kHomeSettingsId: OnHomeSettings(); return 0;
        case kMinimiseId: OnMinimize(); return 0;
        case kWebsiteId:
            // Spawned, not waited for: the window keeps painting while the browser starts.
            if (!website_.empty()) DesktopHostPlatform().OpenAddress(WideToUtf8(website_));
            return 0;
        default: break;
        }
    }
    long result = 0;
    for (PageEntry& entry : pages_)
        if (entry.page->OnMessage(id, code, wParam, lParam, &result)) return result;
    return 0;
}

long KeyboardDlg::RouteWindowMessage(unsigned msg, unsigned wParam, long lParam) {
    if (msg == kRunPendingMessage) {
        ui_.RunPending();
        return 0;
    }
    // The window manager's close (its shortcut, a taskbar or dock) is the close button: the close
    // behaviour decides, and each page's closing step runs (a recording is kept). Passed on, the
    // close would destroy the window with neither.
    if (msg == Pelta::WM_CLOSE) {
        if (!closing_ && modalDepth_ == 0) OnCloseButton();
        return 0;
    }
    long result = 0;
    for (PageEntry& entry : pages_)
        if (entry.page->OnWindowMessage(msg, wParam, lParam, &result)) return result;
    return MDialog::OnWindowMessage(msg, wParam, lParam);
}

void KeyboardDlg::OnTabChanged(int index) {
    if (index < 0 || index > 4) return;
    const int previous = currentTab_;
    if (index == kHomeTab) {
        SetTabStripShown(false);
        if (auto* title = Get<Pelta::MText>(kPageTitleId)) title->SetTitle(u"");
        if (auto* icon = Get<Pelta::MPicture>(kPageIconId)) icon->SetImage(u"", 1);
    } else {
        if (auto* title = Get<Pelta::MText>(kPageTitleId)) title->SetTitle(texts_.GetLanguageText(kTabs[index].text).c_str());
        if (auto* icon = Get<Pelta::MPicture>(kPageIconId)) icon->SetImage(kTabs[index].icon, 1);
    }
    currentTab_ = index;
    session_.State().currentPage = index;
    manager_.Invalidate();
    if (previous != index)
        for (PageEntry& entry : pages_) {
            if (entry.tab == previous) entry.page->OnShown(false);
            if (entry.tab == index) entry.page->OnShown(true);
        }
    UpdateAnimationTick(); // the shown page says whether it moves
    UpdateUnsentMark();
}

void KeyboardDlg::UpdateUnsentMark() {
    if (auto* mark = Get<Pelta::MText>(kUnsentMarkId)) mark->SetTitle(writes_.Mark(currentTab_).c_str());
}

void KeyboardDlg::OnWriteOutcome(int task, WriteFailure failure) {
    std::optional<std::u16string> message = writes_.Record(task, failure);
    UpdateUnsentMark();
    if (!message) return;
    pendingNotices_.emplace_back(texts_.GetLanguageText(kTextNotOnKeyboard), std::move(*message));
    // Inside a wait (or another box) it is said once that has returned, never under it.
    if (modalDepth_ == 0) AfterModal();
}

void KeyboardDlg::ShowOtherKeyboard(int deviceType) {
    if (Status loaded = session_.Info().LoadModel(deviceType); !loaded) {
        ShowError(loaded);
        return;
    }
    session_.Queue(kSelectModel);
    session_.Queue(kDeviceArrived); // its pages open as on any connection
    std::u16string name;
    for (const ModelRecord& m : session_.Info().Models())
        if (m.deviceType == deviceType) name = m.name;
    std::u16string text = texts_.GetLanguageText(kTextUnplugged) + u"\n" + texts_.GetLanguageText(kTextOtherShown);
    if (const size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, name);
    pendingNotices_.emplace_back(texts_.GetLanguageText(kTextKeyboardCaption), std::move(text));
    if (modalDepth_ == 0) AfterModal();
}

void KeyboardDlg::AfterModal() {
    // A close asked meanwhile is finished by its timer, once no modal run is left.
    if (modalDepth_ != 0 || closing_ || pendingNotices_.empty()) return;
    ui_.Post([this] {
        if (modalDepth_ != 0 || closing_ || pendingNotices_.empty() || !GetSafeHwnd()) return;
        // Notices of one caption in one box.
        const std::u16string caption = pendingNotices_.front().first;
        std::u16string text;
        for (auto it = pendingNotices_.begin(); it != pendingNotices_.end();)
            if (it->first == caption) {
                text += (text.empty() ? u"" : u"\n") + it->second;
                it = pendingNotices_.erase(it);
            } else {
                ++it;
            }
        noticeOpen_ = true;
        ShowMessageText(text, caption, kOneButton); // shows the next ones when it returns
        noticeOpen_ = false;
    });
}

void KeyboardDlg::OnDeviceChosen() {
    auto* list = Get<Pelta::CDeviceCtrl>(kDeviceListId);
    auto* tabs = Get<Pelta::MTabCtrl>(kTabStripId);
    if (!list || !tabs) return;
    // A model that is only listed has no keyboard behind it: its pages would offer changes that
    // could reach no keyboard, as if one were there.
    const int pressed = list->GetCurDeviceType();
    bool connected = false;
    for (const Pelta::DeviceItem& item : list->GetItems())
        connected |= item.deviceType == pressed && item.state == Pelta::DEVICE_CONNECTED;
    if (!connected) return;
    SetTabStripShown(true);
    const int loaded = session_.Info().Model().deviceType;
    const KeyboardFamily family = FamilyForDeviceType(loaded);
    const int kind = session_.GetConnection().ConnectionKind();
    if (family == KeyboardFamily::kA)
        tabs->SetSelectItem(kKeysTab);
    else if (family == KeyboardFamily::kB)
        tabs->SetSelectItem(kind == 1 || kind == 2 ? kLightTab : kKeysTab);
    const int chosen = list->GetCurDeviceType();
    if (chosen == 0 || chosen == loaded) return;
    // A description that cannot be read is said; its store was opened all the same, and the
    // scan below judges the connection for whatever the model has.
    if (const Status model = session_.Info().LoadModel(chosen); !model.ok()) ShowError(model);
    session_.Queue(kSelectModel);
    // The connection is judged again for the model now loaded.
    session_.Queue(kDeviceArrived);
}

void KeyboardDlg::OnHomeSettings() {
    auto* tabs = Get<Pelta::MTabCtrl>(kTabStripId);
    if (!tabs) return;
    // Without a keyboard its own pages stay hidden; the strip's home tab leads back.
    if (session_.GetConnection().ConnectionKind() < 0)
        for (int item : {kKeysTab, kMacrosTab, kLightTab}) SetTabItemVisible(item, false);
    SetTabItemVisible(kSettingsTab, true);
    SetTabStripShown(true);
    tabs->SetSelectItem(kSettingsTab);
}

void KeyboardDlg::UpdateAnimationTick() {
    // The 10 ms tick drives an animated light preview; while nothing moves an idle window costs
    // no wake-ups at all.
    bool animate = false;
    for (const PageEntry& entry : pages_)
        if (entry.tab == currentTab_ && entry.page->Animating()) animate = true;
    animate = animate && GetSafeHwnd() && !IsIconic(); // nobody sees a minimised window's preview
    if (animate == ticking_) return;
    ticking_ = animate;
    if (animate)
        SetMTimer(10);
    else
        KillMTimer();
}

void KeyboardDlg::SetTabStripShown(bool shown) {
    if (Pelta::MControl* strip = GetControl(kTabStripId)) strip->SetVisible(shown);
    if (Pelta::MControl* band = GetControl(kTabBackgroundId)) band->SetVisible(shown);
}

void KeyboardDlg::OnCloseButton() {
    RequestClose();
}

void KeyboardDlg::RequestClose() {
    if (!GetSafeHwnd()) return;
    closing_ = true;
    if (modalDepth_ > 0 || !Pelta::MWindow::ModalWindows().empty()) {
        // Every dialog goes first, answered "cancel" (the key assignment, the close behaviour, a
        // box); a running job's wait ends with its job. The window follows once the last modal
        // run has returned, so that no dialog is left on screen without its window.
        closeAfterModal_ = true;
        std::vector<Pelta::HWND> keep;
        if (wait_ && wait_->GetSafeHwnd()) keep.push_back(wait_->GetSafeHwnd());
        Pelta::MWindow::CloseModalWindows(kAnswerNo, keep);
        SetTimer(kCloseTimer, kCloseCheckMs);
        return;
    }
    FinishClose();
}

void KeyboardDlg::OnTimer(unsigned id) {
    if (id != kCloseTimer || !closeAfterModal_) return;
    if (modalDepth_ > 0 || !Pelta::MWindow::ModalWindows().empty()) return;
    KillTimer(kCloseTimer);
    closeAfterModal_ = false;
    FinishClose();
}

void KeyboardDlg::FinishClose() {
    for (PageEntry& entry : pages_) entry.page->OnClosing();
    DestroyWindow();
}

void KeyboardDlg::Raise() {
    if (GetSafeHwnd()) BringToTop();
}

void KeyboardDlg::Broadcast(ReloadReason reason, const Page* from) {
    if (reason == ReloadReason::kLanguage || reason == ReloadReason::kAll) ApplyFrameTexts();
    for (PageEntry& entry : pages_)
        if (entry.page.get() != from) entry.page->Reload(reason);
}

// The frame's own texts in the language now chosen: the tabs, the shown page's title, the
// minimise and website buttons' tips.
void KeyboardDlg::ApplyFrameTexts() {
    if (auto* tabs = Get<Pelta::MTabCtrl>(kTabStripId))
        for (int i = 0; i < 5 && i < tabs->GetItemCount(); ++i) {
            const std::u16string text = texts_.GetLanguageText(kTabs[i].text);
            tabs->SetItemText(i, text);
            tabs->SetTabTooltip(i, text);
        }
    if (currentTab_ != kHomeTab)
        if (auto* title = Get<Pelta::MText>(kPageTitleId)) title->SetTitle(texts_.GetLanguageText(kTabs[currentTab_].text).c_str());
    // The close button's tip follows the close behaviour, which sets it itself.
    for (auto [id, text] : {std::pair{kMinimiseId, kTextMinimise}, std::pair{kWebsiteId, kTextWebsite}})
        if (auto* button = Get<Pelta::MControlFont>(id)) button->SetTooltip(texts_.GetLanguageText(text).c_str());
    if (auto* list = Get<Pelta::CDeviceCtrl>(kDeviceListId)) list->SetNoAccessNote(texts_.GetLanguageText(kTextNoAccessNote));
    if (auto* settings = Get<Pelta::MControlFont>(kHomeSettingsId))
        settings->SetTitle(texts_.GetLanguageText(kTabs[kSettingsTab].text).c_str());
    if (auto* heading = Get<Pelta::MText>(kHomeHeadingId); heading && headingText_)
        heading->SetTitle(texts_.GetLanguageText(headingText_).c_str());
    SetCopyrightLabel(copyright_);
    manager_.Invalidate();
}

void KeyboardDlg::OwnKeyboardView(int view, KeyboardViewSink* sink) {
    if (sink)
        viewSinks_[view] = sink;
    else
        viewSinks_.erase(view);
}

// --- dialogs ------------------------------------------------------------------------------------

int KeyboardDlg::ShowMessageBox(int text, int caption, int buttons) {
    return ShowMessageText(texts_.GetLanguageText(text), texts_.GetLanguageText(caption), buttons);
}

int KeyboardDlg::ShowMessageText(const std::u16string& text, const std::u16string& caption, int buttons) {
    // Asked to quit (a signal, the quit message): nobody may be there to answer, and a box would
    // hold the quit up; a question counts as declined. A close by the user still asks the pages'
    // closing questions (a changed macro).
    if (quitFlag_ && quitFlag_->load()) return buttons == kTwoButtons ? kAnswerNo : kAnswerYes;
    CUIMessageBox box(caption, text, buttons, texts_.GetLanguageText(kTextYes), texts_.GetLanguageText(kTextNo),
                      texts_.GetLanguageText(kTextOk));
    CUIMessageBox* outer = box_;
    box_ = &box;
    ++modalDepth_;
    // Over the dialog that is open (a key assignment), so that the focus goes back to it.
    const std::vector<Pelta::HWND> modal = Pelta::MWindow::ModalWindows();
    const int answer = box.Run(modal.empty() ? GetSafeHwnd() : modal.back());
    --modalDepth_;
    box_ = outer;
    AfterModal();
    return answer;
}

void KeyboardDlg::ShowError(const Status& status) {
    // A read-only folder refuses every write the same way: said once, not after each handler.
    if (status.code() == StatusCode::kReadOnly && !readOnlyShown_.insert(status.message()).second) return;
    errorShown_ = status.message();
    if (status.code() != StatusCode::kOk && status.code() != StatusCode::kInvalid &&
        status.code() != StatusCode::kNotFound)
        storeRefused_ = true;
    ShowMessageText(ErrorText(texts_, status), texts_.GetLanguageText(kErrorCaptionText), kOneButton);
}

void KeyboardDlg::QueueAndWait(int task) {
    const uint64_t ticket = session_.TaskQueue().Queue(task);
    // Only one wait dialog: a new one replaces the old object.
    wait_.reset();
    wait_ = std::make_unique<WaitDlg>([this, ticket] {
        return finishedThrough_ >= ticket || session_.TaskQueue().Removed() >= ticket;
    });
    ++waitsShown_;
    ++modalDepth_;
    wait_->ShowWait(GetSafeHwnd());
    --modalDepth_;
    AfterModal();
}

void KeyboardDlg::OnJobsFinished(uint64_t ticket) {
    finishedThrough_ = std::max(finishedThrough_, ticket);
    if (wait_) wait_->CheckDone();
}

void KeyboardDlg::CloseSecondaryWindows() {
    // Every dialog and menu tied to the keyboard that came or went closes, answered "cancel". The
    // wait dialog ends when its job has left the queue (a vanished keyboard drops the job); a
    // message saying what did not reach the keyboard stays until it is read.
    std::vector<Pelta::HWND> keep;
    if (wait_ && wait_->GetSafeHwnd()) keep.push_back(wait_->GetSafeHwnd());
    if (noticeOpen_ && box_ && box_->GetSafeHwnd()) keep.push_back(box_->GetSafeHwnd());
    Pelta::MWindow::CloseModalWindows(kAnswerNo, keep);
    if (wait_) wait_->CheckDone();
}

// --- what the session shows ----------------------------------------------------------------------

void KeyboardDlg::AddDevice(const std::u16string& name, int deviceType) {
    if (auto* list = Get<Pelta::CDeviceCtrl>(kDeviceListId)) list->AddDevice(name, 0, 0, deviceType, true);
}

void KeyboardDlg::SetVersionLabel(const std::u16string& text) {
    if (auto* label = Get<Pelta::MText>(kVersionId)) label->SetTitle(text.c_str());
}

void KeyboardDlg::SetCopyrightLabel(const std::u16string& text) {
    copyright_ = text;
    // The line in the language chosen; the configuration's own words where the language has none.
    const std::u16string shown = texts_.GetLanguageText(kTextCopyright);
    if (auto* label = Get<Pelta::MText>(kCopyrightId)) label->SetTitle((shown.empty() ? text : shown).c_str());
}

void KeyboardDlg::SetTabItemVisible(int item, bool visible) {
    auto* tabs = Get<Pelta::MTabCtrl>(kTabStripId);
    if (!tabs || item < 0 || item >= tabs->GetItemCount()) return;
    tabs->SetItemVisible(item, visible ? 1 : 0);
}

void KeyboardDlg::KeyboardLayout(int view, const std::function<void(KeyboardViewSink&)>& step) {
    if (auto it = viewSinks_.find(view); it != viewSinks_.end()) {
        step(*it->second);
        return;
    }
    const unsigned id = ViewControl(view);
    if (!id) return;
    auto& sink = defaultSinks_[view];
    if (!sink) sink = std::make_unique<DefaultViewSink>(*this, id);
    step(*sink);
}

void KeyboardDlg::ResetDeviceStates() {
    auto* list = Get<Pelta::CDeviceCtrl>(kDeviceListId);
    if (!list) return;
    list->ResetAllState();
    // Every model stays in the list, drawn as not connected until the scan finds it.
    for (const Pelta::DeviceItem& item : list->GetItems())
        if (item.listed) list->SetDeviceState(item.deviceType, Pelta::DEVICE_LISTED);
}

void KeyboardDlg::SetDeviceState(int deviceType, int state) {
    if (auto* list = Get<Pelta::CDeviceCtrl>(kDeviceListId)) list->SetDeviceState(deviceType, state);
}

void KeyboardDlg::SetStatusText(const std::u16string& text) {
    // The home page's heading says whether a keyboard is there; the access help below the list
    // explains a keyboard this user may not open (AccessPage).
    if (auto* heading = Get<Pelta::MText>(kHomeHeadingId)) heading->SetTitle(text.c_str());
    headingText_ = 0; // which language text it is, to say it again in another language
    for (int number : {kTextHomeHeading, kTextNoKeyboard})
        if (text == texts_.GetLanguageText(number)) headingText_ = number;
}

void KeyboardDlg::SelectTabItem(int item) {
    auto* tabs = Get<Pelta::MTabCtrl>(kTabStripId);
    if (!tabs || item < 0 || item >= tabs->GetItemCount()) return;
    tabs->SetSelectItem(item);
    // The strip shows once a keyboard's page is open; the home page has none.
    SetTabStripShown(item != kHomeTab);
}

void KeyboardDlg::ShowConnected(const std::u16string& /*title*/, const std::u16string& /*picture*/) {
    SetTabStripShown(currentTab_ != kHomeTab);
    // A keyboard on its cable reports no charge: a gauge there would show a made-up figure.
    const int kind = session_.GetConnection().ConnectionKind();
    if (Pelta::MControl* battery = GetControl(kBatteryId)) battery->SetVisible(kind == 1 || kind == 2);
    if (Pelta::MControl* icon = GetControl(kConnectionIconId)) icon->SetVisible(1);
}

void KeyboardDlg::ShowDisconnected(bool /*hideTopArea*/) {
    SetTabStripShown(false);
    if (Pelta::MControl* battery = GetControl(kBatteryId)) battery->SetVisible(0);
    if (Pelta::MControl* icon = GetControl(kConnectionIconId)) icon->SetVisible(0);
}

AccessPage* KeyboardDlg::Access() const {
    for (const PageEntry& entry : pages_)
        if (auto* access = dynamic_cast<AccessPage*>(entry.page.get())) return access;
    return nullptr;
}

void KeyboardDlg::ShowInaccessible(const std::vector<InaccessibleInterface>& interfaces) {
    if (AccessPage* access = Access()) access->Show(interfaces);
}

std::string KeyboardDlg::DescribeState() const {
    std::ostringstream out;
    auto visible = [&](unsigned id) {
        const Pelta::MControl* c = GetControl(id);
        return c && c->IsVisible() ? 1 : 0;
    };
    out << "window " << (GetSafeHwnd() && IsWindowVisible() ? "shown" : "hidden") << "\n";
    out << "tab " << currentTab_ << "\n";
    out << "tabstrip " << visible(kTabStripId) << "\n";
    out << "connection-icon " << visible(kConnectionIconId) << "\n";
    out << "battery " << visible(kBatteryId) << "\n";
    if (auto* tabs = const_cast<KeyboardDlg*>(this)->Get<Pelta::MTabCtrl>(kTabStripId)) {
        out << "tabs";
        for (int i = 0; i < tabs->GetItemCount(); ++i) out << " " << tabs->GetItemVisible(i);
        out << "\n";
        out << "selected " << tabs->GetSelectItem() << "\n";
    }
    for (unsigned i = 0; i < 5; ++i) out << "page-" << i << " " << visible(kContainerOfTab[i]) << "\n";
    if (auto* list = const_cast<KeyboardDlg*>(this)->Get<Pelta::CDeviceCtrl>(kDeviceListId))
        for (const Pelta::DeviceItem& item : list->GetItems())
            out << "device " << item.deviceType << " " << item.state << " " << WideToUtf8(item.name) << "\n";
    if (auto* heading = const_cast<KeyboardDlg*>(this)->Get<Pelta::MText>(kHomeHeadingId))
        out << "status " << WideToUtf8(heading->GetTitle()) << "\n";
    if (const AccessPage* access = Access()) out << access->Describe();
    out << "wait " << (wait_ && wait_->GetSafeHwnd() ? 1 : 0) << "\n";
    // The worker disables the window while a job runs; input then is dropped, as on any desktop.
    out << "enabled " << (IsWindowEnabled() ? 1 : 0) << "\n";
    out << "paints " << const_cast<KeyboardDlg*>(this)->GetPaintManager().PaintCount() << "\n";
    out << "ticks " << const_cast<KeyboardDlg*>(this)->GetPaintManager().TickCount() << "\n";
    // The key page's view: the keys marked with a function of their own, and the selected key.
    if (auto* view = const_cast<KeyboardDlg*>(this)->Get<Pelta::KeyboardCtrl>(kKeyViewId)) {
        out << "marked-keys";
        for (const Pelta::KEY_INFO* key : view->GetKeyItems())
            if (key->checked) out << " " << key->keyValue;
        out << "\nselected-key ";
        const std::vector<Pelta::KEY_INFO*> keys = view->GetKeyItems();
        const int selected = view->GetSelectItem();
        out << (selected >= 0 && selected < static_cast<int>(keys.size()) ? keys[static_cast<size_t>(selected)]->keyValue : 0u)
            << "\n";
    }
    out << "messagebox " << (box_ ? 1 : 0) << "\n";
    // Dialogs in a modal run over the window (key assignment, close behaviour, boxes, wait).
    out << "modal " << Pelta::MWindow::ModalWindows().size() << "\n";
    if (box_) {
        std::string text = WideToUtf8(box_->Text());
        std::replace(text.begin(), text.end(), '\n', ' '); // one line per fact
        out << "messagebox-text " << text << "\n";
    }
    out << writes_.Describe() << "\n";
    if (auto* mark = const_cast<KeyboardDlg*>(this)->Get<Pelta::MText>(kUnsentMarkId))
        out << "mark " << WideToUtf8(mark->GetTitle()) << "\n";
    return out.str();
}

} // namespace vantrel::ui
