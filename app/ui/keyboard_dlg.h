// The program's main window: a borderless 1280 × 720 skinned window with a caption band, a
// vertical tab strip and one page at a time. It builds the frame and the home page, hands every
// control notice to the pages, shows what the session reports (through WindowView) and hosts the
// message box and the wait dialog.
#pragma once

#include "app/device/hid_device_list.h"
#include "app/ui/page_host.h"
#include "app/ui/pages.h"
#include "app/ui/write_outcomes.h"
#include "pelta/core/dialog.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vantrel::ui {

class WaitDlg;
class CUIMessageBox;
class AccessPage;

// Control ids of the frame and the home page.
enum FrameId : unsigned {
    kBackgroundId = 30,
    kCaptionId = 36,
    kLogoId = 37,
    kBrandId = 38,
    kPageTitleId = 39,
    kPageIconId = 40,
    kCloseId = 41,
    kUnsentMarkId = 43, // what the shown page has that is not on the keyboard
    kMinimiseId = 42,
    kWebsiteId = 44,
    kBatteryId = 46,
    kConnectionIconId = 47,
    kTabBackgroundId = 48,
    kTabStripId = 49,
    kFirstContainerId = 50, // 50 to 54
    kHomeHeadingId = 55,
    kDeviceListId = 56,
    kVersionId = 57,
    kCopyrightId = 58,
    kHomeSettingsId = 290, // the settings page from the home page, with or without a keyboard
};

// The container of each tab (the light and macro pages swap places in the id order).
inline constexpr unsigned kContainerOfTab[5] = {50, 51, 53, 52, 54};

class KeyboardDlg : public Pelta::MDialog, public PageHost {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    static constexpr unsigned kRunPendingMessage = Pelta::WM_USER + 900;

    KeyboardDlg(Session& session, const LanguageTexts& texts, SettingsStore& settings, UiThread& ui);
    ~KeyboardDlg() override;

    // Makes and shows the window with `title`, and shows what the session reported so far.
    Pelta::HWND Open(const std::u16string& title);
    // Handles the window's messages until it is closed.
    void Loop();
    // Ends the program's window: pages stop what runs; a running job's wait ends first.
    void RequestClose();
    // A second start asked for the window.
    void Raise();
    // One line per fact, read from the controls (the end-to-end tests ask for it).
    std::string DescribeState() const;
    // The worker finished the job with this ticket and every one before it.
    void OnJobsFinished(uint64_t ticket);
    bool Closing() const { return closing_; }
    // Set from any thread when the program is asked to end: no box is shown from then on (one
    // shown while the window starts would hold the quit up).
    void SetQuitFlag(const std::atomic<bool>* flag) { quitFlag_ = flag; }

    // --- what the session shows (window's thread) ---------------------------------------------
    void AddDevice(const std::u16string& name, int deviceType);
    void SetVersionLabel(const std::u16string& text);
    void SetCopyrightLabel(const std::u16string& text);
    void SetTabItemVisible(int item, bool visible);
    void KeyboardLayout(int view, const std::function<void(KeyboardViewSink&)>& step);
    void ResetDeviceStates();
    void SetDeviceState(int deviceType, int state);
    void SetStatusText(const std::u16string& text);
    void SelectTabItem(int item);
    virtual void ShowConnected(const std::u16string& title, const std::u16string& picture);
    virtual void ShowDisconnected(bool hideTopArea);
    void ShowInaccessible(const std::vector<InaccessibleInterface>& interfaces);
    // The shown keyboard went, this one stays: load it, show its pages and say so.
    void ShowOtherKeyboard(int deviceType);
    void CloseSecondaryWindows();
    // A write job ended (task code, why the keyboard did not take it, or kNone).
    void OnWriteOutcome(int task, WriteFailure failure);

    // --- MDialog ---------------------------------------------------------------------------
    int OnInitDialog() override;
    void InitUI(Pelta::CRect client) override;
    void UISize(Pelta::CRect client) override;
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override;
    void OnTimer(unsigned id) override;

    // --- PageHost --------------------------------------------------------------------------
    Pelta::MDialog& Window() override { return *this; }
    Session& GetSession() override { return session_; }
    const LanguageTexts& Texts() const override { return texts_; }
    SettingsStore& Settings() override { return settings_; }
    int ShowMessageBox(int text, int caption, int buttons) override;
    int ShowMessageText(const std::u16string& text, const std::u16string& caption, int buttons) override;
    void ShowError(const Status& status) override;
    void QueueAndWait(int task) override;
    FileChooser& Files() override { return *files_; }
    UiThread& Ui() override { return ui_; }
    int CurrentTab() const override { return currentTab_; }
    void Broadcast(ReloadReason reason, const Page* from) override;
    void OwnKeyboardView(int view, KeyboardViewSink* sink) override;
    void AnimationChanged() override { UpdateAnimationTick(); }

    // The pages, for tests.
    const std::vector<PageEntry>& Pages() const { return pages_; }
    int WaitsShown() const { return waitsShown_; }
    bool Animating() const { return ticking_; }
    CUIMessageBox* OpenMessageBox() const { return box_; }
    WaitDlg* OpenWait() const { return wait_.get(); }

protected:
    // The close button. Kept apart: the close behaviour (tray or exit) replaces it.
    virtual void OnCloseButton();
    // Page switch: the caption follows the tab's item; the worker learns the page.
    void OnTabChanged(int index);
    void ApplyFrameTexts();
    // A device chosen in the list: show the tabs and open the page that suits its family.
    void OnDeviceChosen();
    // The settings page from the home page: what does not depend on a keyboard, always reachable.
    void OnHomeSettings();

private:
    class DefaultViewSink;
    void BuildFrame(Pelta::CRect client);
    void BuildHome();
    void Picture(unsigned id, const char16_t* image, int visible);
    void AdoptPageControls(int tab, const std::vector<Pelta::MControl*>& before);
    void SetTabStripShown(bool shown);
    void UpdateAnimationTick();
    void FinishClose();
    // A modal box or wait returned: a close asked meanwhile goes on, a failure waiting is shown.
    void AfterModal();
    void UpdateUnsentMark();
    AccessPage* Access() const;
    long RouteMessage(unsigned id, unsigned code, unsigned wParam, long lParam);
    long RouteWindowMessage(unsigned msg, unsigned wParam, long lParam);
    // The safety net after every handler: a write the store refused that the handler did not
    // show is shown, and every page shows again what is really stored.
    void ShowRefusedWrites();
    template <typename T> T* Get(unsigned id) const { return static_cast<T*>(GetControl(id)); }

    Session& session_;
    const LanguageTexts& texts_;
    SettingsStore& settings_;
    UiThread& ui_;
    std::unique_ptr<FileChooser> files_;
    std::vector<PageEntry> pages_;
    std::map<int, KeyboardViewSink*> viewSinks_;
    std::map<int, std::unique_ptr<DefaultViewSink>> defaultSinks_;
    int currentTab_ = kHomeTab;
    std::u16string website_;
    WriteOutcomes writes_{texts_};
    // Messages about the keyboards themselves, shown once no box or wait runs; each is kept
    // through the sweep of secondary windows (caption, text).
    std::vector<std::pair<std::u16string, std::u16string>> pendingNotices_;

    // The open wait dialog (at most one) and the jobs known to be finished.
    std::unique_ptr<WaitDlg> wait_;
    uint64_t finishedThrough_ = 0;
    int waitsShown_ = 0;
    CUIMessageBox* box_ = nullptr;
    int modalDepth_ = 0;
    std::set<std::string> readOnlyShown_; // read-only causes already told (window's thread)
    bool closing_ = false;
    bool ticking_ = false;
    bool closeAfterModal_ = false;
    bool noticeOpen_ = false;
    const std::atomic<bool>* quitFlag_ = nullptr;
    static constexpr unsigned kCloseTimer = 0x434C;
    static constexpr unsigned kCloseCheckMs = 50;
    std::string errorShown_; // the last failure shown, so the safety net does not say it twice
    bool storeRefused_ = false; // a handler showed a store refusal: the pages show the store again
    int headingText_ = 0; // the home heading's language text, 0 when another
    std::u16string copyright_;                  // the configuration's copyright line
};

} // namespace vantrel::ui
