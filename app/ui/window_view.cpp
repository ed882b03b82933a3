/*
 * Hands each session callback to the main window by posting a closure to the UiThread, so the
 * worker never touches the window itself. Most calls go through Show, which looks at window_ only
 * when the closure runs on the window's thread. Update-page calls post straight to the page, and
 * ShowMessageBox is the one call that waits for a result. Calls the headless program also logs are
 * first written through lines_ on the caller's thread when a log was given, whether or not a
 * window exists.
 */
#include "app/ui/window_view.h"

#include "app/core/device_task_queue.h"
#include "app/core/language.h"
#include "app/core/text_encoding.h"
#include "app/ui/keyboard_dlg.h"

#include <filesystem>

namespace vantrel::ui {
namespace {
// Language-text id of the check-failure message; its first %s, if it has one, receives the
// failure's message.
constexpr int kTextCheckFailed = 783;
} // namespace

WindowView::WindowView(UiThread& ui, std::FILE* log, const LanguageTexts* texts)
    : ui_(ui), lines_(log, texts), writeLines_(log != nullptr), texts_(texts) {}

void WindowView::Attach(KeyboardDlg* window) {
    window_ = window;
}

void WindowView::Detach() {
    window_ = nullptr;
}

void WindowView::SetUpdatePage(UpdatePage* page) {
    updatePage_ = page;
}

// Runs `f(window)` on the window's thread, in the order of the calls.
template <typename F>
void WindowView::Show(F&& f) {
    ui_.Post([this, f = std::forward<F>(f)]() mutable {
        // The window is checked when the closure runs, not when it is posted: a call whose window
        // was detached, or whose handle is gone by then, is dropped.
        if (window_ && window_->GetSafeHwnd()) f(*window_);
    });
}

void WindowView::EndWaitDialog() {
    // The worker is in the middle of the job at the queue's front: it and all before it are done.
    DeviceTaskQueue* queue = queue_;
    // Example: with 4 jobs already removed, the worker is running the 5th, so 5 jobs count as
    // finished. Without a queue the count is 0.
    const uint64_t finished = queue ? queue->Removed() + 1 : 0;
    Show([finished](KeyboardDlg& w) { w.OnJobsFinished(finished); });
}

void WindowView::AddDevice(const std::u16string& name, int deviceType) {
    Show([=](KeyboardDlg& w) { w.AddDevice(name, deviceType); });
}

// Listed with the reason, the file named without its folder: "K100: Cannot be used ... (k100.xml:
// not well-formed XML at line 57 ...)".
void WindowView::AddUnusableDevice(const std::u16string& name, int deviceType, const std::string& why) {
    if (writeLines_) lines_.AddUnusableDevice(name, deviceType, why);
    std::string shortWhy = why;
    // Only the first ": " splits the reason; the part before it is taken as a path and cut to its
    // file name, so "models/k100.xml: not well-formed" becomes "k100.xml: not well-formed". A
    // reason without ": " is kept whole.
    if (const size_t colon = why.find(": "); colon != std::string::npos)
        shortWhy = std::filesystem::path(why.substr(0, colon)).filename().string() + why.substr(colon);
    // With no language texts the label still has the name and the reason, with an empty middle
    // part.
    const std::u16string label = name + u": " + (texts_ ? texts_->GetLanguageText(kTextModelUnusable) : u"") + u" (" +
                                 Utf8ToWide(shortWhy) + u")";
    Show([=](KeyboardDlg& w) { w.AddDevice(label, deviceType); });
}
void WindowView::SetVersionLabel(const std::u16string& text) {
    Show([=](KeyboardDlg& w) { w.SetVersionLabel(text); });
}
void WindowView::SetCopyrightLabel(const std::u16string& text) {
    Show([=](KeyboardDlg& w) { w.SetCopyrightLabel(text); });
}
void WindowView::SetTabItemVisible(int item, bool visible) {
    Show([=](KeyboardDlg& w) { w.SetTabItemVisible(item, visible); });
}
void WindowView::SetFirmwareButtonVisible(bool) {
    // The settings page shows its firmware button from the model it reads when it is shown.
}

void WindowView::LayoutStep(int view, std::function<void(KeyboardViewSink&)> step) {
    // The step is moved into the closure and handed to the window's KeyboardLayout with `view`, so
    // layout steps keep their posting order.
    Show([view, step = std::move(step)](KeyboardDlg& w) { w.KeyboardLayout(view, step); });
}
void WindowView::ClearKeys(int view) {
    LayoutStep(view, [](KeyboardViewSink& s) { s.ClearKeys(); });
}
void WindowView::SetKeyboard(int view, const Rect& rect, const std::u16string& image, int width, int height) {
    LayoutStep(view, [=](KeyboardViewSink& s) {
        s.SetKeyboard(rect, image, width, height);
        // LayoutDone is sent in the same step right after SetKeyboard, so no other posted call can
        // come between them.
        s.LayoutDone();
    });
}
void WindowView::AddKey(int view, const KeyLayoutItem& key) {
    LayoutStep(view, [key](KeyboardViewSink& s) { s.AddKey(key); });
}

void WindowView::CloseSecondaryWindows() {
    Show([](KeyboardDlg& w) { w.CloseSecondaryWindows(); });
}
void WindowView::ResetDeviceStates() {
    Show([](KeyboardDlg& w) { w.ResetDeviceStates(); });
}
void WindowView::SetDeviceState(int deviceType, int state) {
    Show([=](KeyboardDlg& w) { w.SetDeviceState(deviceType, state); });
}
void WindowView::SetStatusText(const std::u16string& text) {
    Show([=](KeyboardDlg& w) { w.SetStatusText(text); });
}
void WindowView::SelectTabItem(int item) {
    Show([=](KeyboardDlg& w) { w.SelectTabItem(item); });
}
void WindowView::ShowConnected(const std::u16string& title, const std::u16string& picture) {
    Show([=](KeyboardDlg& w) { w.ShowConnected(title, picture); });
}
void WindowView::ShowDisconnected(bool hideTopArea) {
    Show([=](KeyboardDlg& w) { w.ShowDisconnected(hideTopArea); });
}
void WindowView::ShowInaccessible(const std::vector<InaccessibleInterface>& interfaces) {
    if (writeLines_) lines_.ShowInaccessible(interfaces);
    Show([=](KeyboardDlg& w) { w.ShowInaccessible(interfaces); });
}

void WindowView::ShowOtherKeyboard(int deviceType) {
    Show([deviceType](KeyboardDlg& w) { w.ShowOtherKeyboard(deviceType); });
}

void WindowView::SetUpgradeStatus(int button) {
    // The page pointer is loaded once and captured, so the closure uses the page set at posting
    // time; with no page set, nothing is posted.
    if (UpdatePage* page = updatePage_) ui_.Post([page, button] { page->SetUpgradeStatus(button); });
}

int WindowView::ShowMessageBox(int text, int caption, int buttons) {
    // A question waits for the user; a window that is gone answers "no".
    const auto answer = ui_.Call<int>([this, text, caption, buttons] {
        if (UpdatePage* page = updatePage_) return page->ShowMessageBox(text, caption, buttons);
        // Two-button questions default to no, every other kind to yes.
        if (!window_ || !window_->GetSafeHwnd()) return buttons == kTwoButtons ? kAnswerNo : kAnswerYes;
        return window_->ShowMessageBox(text, caption, buttons);
    });
    // The same default applies when Call yields no value.
    return answer.value_or(buttons == kTwoButtons ? kAnswerNo : kAnswerYes);
}

void WindowView::ShowError(const Status& failure) {
    // A download, unpack or start that failed: a box over the window naming the file and cause.
    Show([failure](KeyboardDlg& w) { w.ShowError(failure); });
}

void WindowView::ShowCheckFailure(int caption, const Status& failure) {
    Show([caption, failure](KeyboardDlg& w) {
        std::u16string text = w.Texts().GetLanguageText(kTextCheckFailed);
        const std::u16string cause = Utf8ToWide(failure.message());
        // Only the first %s is replaced; a text without one is shown without the cause.
        if (const size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, cause);
        w.ShowMessageText(text, w.Texts().GetLanguageText(caption), kOneButton);
    });
}

void WindowView::Progress(int percent) {
    if (UpdatePage* page = updatePage_) ui_.Post([page, percent] { page->Progress(percent); });
}

void WindowView::ReloadMacroList() {
    Show([](KeyboardDlg& w) { w.Broadcast(ReloadReason::kMacros, nullptr); });
}
// The slot table is not read; this asks the pages to reload the profile, as ReloadProfileList
// does.
void WindowView::ReconcileKeyFunctions(const SlotTable&) {
    Show([](KeyboardDlg& w) { w.Broadcast(ReloadReason::kProfile, nullptr); });
}
void WindowView::ReloadProfileList() {
    Show([](KeyboardDlg& w) { w.Broadcast(ReloadReason::kProfile, nullptr); });
}
void WindowView::ReloadLightingPage() {
    Show([](KeyboardDlg& w) { w.Broadcast(ReloadReason::kLighting, nullptr); });
}
void WindowView::LoadMusicLayers() {
    // Music layers are reloaded through the lighting broadcast.
    Show([](KeyboardDlg& w) { w.Broadcast(ReloadReason::kLighting, nullptr); });
}

void WindowView::ReportWrite(int task, WriteFailure failure) {
    if (writeLines_) lines_.ReportWrite(task, failure);
    Show([=](KeyboardDlg& w) { w.OnWriteOutcome(task, failure); });
}

void WindowView::ReportConnection(const std::u16string& model, int kind, bool found) {
    // Connection reports only reach the log; the window gets nothing.
    if (writeLines_) lines_.ReportConnection(model, kind, found);
}

} // namespace vantrel::ui
