/*
 * Implements MWindow on top of the current WindowSystem. Create hands out a process-wide handle,
 * makes the native window and registers with Manager, then sends WM_CREATE and runs OnInitDialog.
 * Messages reach OnWindowMessage directly through SendMessageW, or through the queue and
 * DispatchMessage, which drops input for disabled windows and closes registered popups on a press
 * elsewhere. Two mutex-guarded globals, the popup set and the stack of modal handles, let any
 * thread close menus and modal runs by posting WM_CLOSE.
 */
#include "pelta/core/window.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "pelta/core/manager.h"
#include "pelta/core/text.h"

namespace Pelta {

namespace {
// Handles start at 1 because 0 is the "no window" value tested throughout. The atomic increment
// keeps handles distinct if windows are created on several threads.
std::atomic<HWND> nextHandle{1};

bool IsInput(unsigned msg) {
    return (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL) || msg == WM_KEYDOWN || msg == WM_KEYUP ||
           msg == WM_CHAR || msg == WM_SYSKEYDOWN || (msg >= WM_IME_STARTCOMPOSITION && msg <= WM_IME_COMPOSITION);
}
} // namespace

MWindow::MWindow() = default;

MWindow::~MWindow() {
    // The derived parts are gone already: only the native window and the registration remain.
    if (handle_) {
        // The IfInstalled form keeps teardown from creating a window system just to kill timers.
        WindowSystem::KillTimersIfInstalled(handle_);
        SetCloseOnOutsidePress(false);
        Manager::DeleteWnd(this);
        native_.reset();
        handle_ = 0;
    }
}

HWND MWindow::Create(HWND parent, const char16_t* title, unsigned long style, unsigned long exStyle, CRect rect) {
    // A second Create returns the existing handle and ignores the new arguments.
    if (handle_) return handle_;
    WindowParams params;
    params.title = ToUtf8(title ? title : u"");
    params.rect = rect;
    params.owner = parent;
    params.toolWindow = (exStyle & WS_EX_TOOLWINDOW) != 0;
    params.topMost = (exStyle & WS_EX_TOPMOST) != 0;
    params.kind = GetWindowKind();
    // The handle is taken before the native window exists because CreateNativeWindow needs it. A
    // failed creation simply uses up that number.
    const HWND handle = nextHandle++;
    native_ = WindowSystem::Current().CreateNativeWindow(handle, params);
    if (!native_) return 0;
    parent_ = parent;
    handle_ = handle;
    style_ = style;
    exStyle_ = exStyle;
    Manager::AddWnd(this);
    OnWindowMessage(WM_CREATE, 0, 0);
    // A WM_CREATE handler may call DestroyWindow, which sets handle_ to 0, so Create then reports
    // failure.
    if (!handle_) return 0;
    OnInitDialog();
    if (handle_ && (style & WS_VISIBLE)) ShowWindow(SW_SHOW);
    return handle_;
}

void MWindow::ShowWindow(int cmd) {
    if (!native_) return;
    const CRect before = GetClientRect();
    native_->Show(cmd);
    if (cmd != SW_HIDE && cmd != SW_MINIMIZE) SendMessageW(WM_PAINT, 1, 0);
    // WM_SIZE is sent only when Show changed the client size, for example on restoring from a
    // minimized window.
    if (GetClientRect() != before) SendMessageW(WM_SIZE, 0, MakePointParam(GetClientRect().Width(), GetClientRect().Height()));
}

long MWindow::OnWindowMessage(unsigned msg, unsigned wParam, long lParam) { return DefWindowProc(msg, wParam, lParam); }

long MWindow::DefWindowProc(unsigned msg, unsigned, long) {
    if (msg == WM_CLOSE) DestroyWindow();
    return 0;
}

long MWindow::SendMessageW(unsigned msg, unsigned wParam, long lParam) {
    return handle_ ? OnWindowMessage(msg, wParam, lParam) : 0;
}

bool MWindow::PostMessageW(unsigned msg, unsigned wParam, long lParam) {
    if (!handle_) return false;
    WindowSystem::Current().Post({handle_, msg, wParam, lParam});
    return true;
}

namespace {
thread_local MSG currentMessage;
std::mutex popupsMutex;
std::set<HWND> popups; // windows that close on a press elsewhere

bool IsPress(unsigned msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK ||
           msg == WM_MBUTTONDOWN;
}

void ClosePopupsOtherThan(HWND pressed) {
    // The set is copied under the lock, so the Manager lookups and posts run without holding
    // popupsMutex.
    std::vector<HWND> closing;
    {
        std::lock_guard lock(popupsMutex);
        for (HWND h : popups)
            if (h != pressed) closing.push_back(h);
    }
    for (HWND h : closing)
        if (MWindow* w = Manager::FindWnd(h)) w->PostMessageW(WM_CLOSE, 0, 0);
}
} // namespace

namespace {
std::mutex modalMutex;
std::vector<HWND> modalWindows; // outermost first
} // namespace

std::vector<HWND> MWindow::ModalWindows() {
    std::lock_guard lock(modalMutex);
    return modalWindows;
}

void MWindow::CloseModalWindows(unsigned result, const std::vector<HWND>& keep) {
    std::vector<HWND> closing = ModalWindows();
    // Walking in reverse closes the innermost run first: with modal runs [A, B], B is posted
    // WM_CLOSE before A.
    for (auto it = closing.rbegin(); it != closing.rend(); ++it)
        if (std::find(keep.begin(), keep.end(), *it) == keep.end())
            WindowSystem::PostToInstalled({*it, WM_CLOSE, result, 0});
    std::vector<HWND> menus;
    {
        std::lock_guard lock(popupsMutex);
        menus.assign(popups.begin(), popups.end());
    }
    // Popups get wParam 0, not result.
    for (HWND h : menus) WindowSystem::PostToInstalled({h, WM_CLOSE, 0, 0});
}

void MWindow::SetCloseOnOutsidePress(bool close) {
    if (!handle_) return;
    std::lock_guard lock(popupsMutex);
    if (close)
        popups.insert(handle_);
    else
        popups.erase(handle_);
}

const MSG& MWindow::GetCurrentMessage() { return currentMessage; }

long MWindow::DispatchMessage(const MSG& msg) {
    MWindow* window = Manager::FindWnd(msg.hwnd);
    if (!window) return 0;
    // The disabled check comes first, so a press on a disabled window (for example, the owner of a
    // modal run) does not close popups.
    if (!window->enabled_ && IsInput(msg.message)) return 0;
    if (IsPress(msg.message)) ClosePopupsOtherThan(msg.hwnd);
    // Saving and restoring the outer message keeps GetCurrentMessage correct when a handler
    // dispatches nested messages, as ShowModal does.
    const MSG outer = currentMessage;
    currentMessage = msg;
    const long result = window->OnWindowMessage(msg.message, msg.wParam, msg.lParam);
    currentMessage = outer;
    return result;
}

void MWindow::DestroyWindow() {
    if (!handle_) return;
    const HWND handle = handle_;
    // WM_DESTROY is sent while handle_ and native_ still exist, so handlers can still use the
    // window.
    native_->Show(SW_HIDE);
    OnWindowMessage(WM_DESTROY, 0, 0);
    WindowSystem::Current().KillTimers(handle);
    SetCloseOnOutsidePress(false);
    Manager::DeleteWnd(this);
    native_.reset();
    handle_ = 0;
    // Last: a window that deletes itself here must not be touched afterwards.
    OnDestroyMessage(handle);
}

unsigned MWindow::ShowModal(int showCommand) {
    if (!handle_) return 0xFFFFFFFF;
    ShowWindow(showCommand);
    const HWND owner = parent_;
    // While disabled, input for the owner is dropped by DispatchMessage.
    if (MWindow* o = Manager::FindWnd(owner)) o->EnableWindow(false);
    WindowSystem& system = WindowSystem::Current();
    inModal_ = true;
    const HWND self = handle_;
    {
        std::lock_guard lock(modalMutex);
        modalWindows.push_back(self);
    }
    unsigned result = 0;
    bool quit = false;
    int quitCode = 0;
    // The loop ends when handle_ becomes 0, for example through DestroyWindow after a WM_CLOSE
    // that reaches DefWindowProc.
    while (handle_) {
        MSG msg;
        if (!system.GetMessage(msg)) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        // The result is recorded before dispatch, because dispatching the close may destroy the
        // window.
        if (msg.hwnd == handle_ && msg.message == WM_CLOSE) result = msg.wParam;
        if (!PreTranslateMessage(msg) && !Manager::PreTranslateMessage(msg)) DispatchMessage(msg);
    }
    // The owner may have gone while this ran: look it up again.
    if (MWindow* o = Manager::FindWnd(owner)) {
        o->EnableWindow(true);
        o->SetFocus();
    }
    {
        std::lock_guard lock(modalMutex);
        modalWindows.erase(std::remove(modalWindows.begin(), modalWindows.end(), self), modalWindows.end());
    }
    // This nested loop consumed WM_QUIT, so it is posted again for the outer loop to see.
    if (quit) system.PostQuit(quitCode);
    inModal_ = false;
    // Deletion is deferred to this point because DestroyWindow inside the loop must not free the
    // object while ShowModal still reads handle_ and the other members. Nothing touches members
    // after the delete.
    if (deleteWhenModalEnds_) delete this;
    return result;
}

void MWindow::CenterWindow(MWindow* reference) {
    if (!native_) return;
    const CRect me = GetWindowRect();
    const CRect area = WindowSystem::Current().WorkArea();
    if (!reference) reference = Manager::FindWnd(parent_);
    const CRect around = reference && reference->IsWindowVisible() ? reference->GetWindowRect() : area;
    // The window is centered on the reference and then clamped into the work area. For example,
    // with an area from 0 to 1920 wide, a reference at left 1800 and 400 wide, and a window 300
    // wide, x = 1800 + 50 = 1850, which is clamped to 1920 − 300 = 1620.
    int x = around.left + (around.Width() - me.Width()) / 2;
    int y = around.top + (around.Height() - me.Height()) / 2;
    // max is applied after min, so a window wider than the work area ends up at area.left.
    x = std::max(area.left, std::min(x, area.right - me.Width()));
    y = std::max(area.top, std::min(y, area.bottom - me.Height()));
    native_->SetWindowRect(CRect::FromSize(x, y, me.Width(), me.Height()));
}

void MWindow::BringToTop() {
    if (!native_) return;
    ShowWindow(IsIconic() ? SW_RESTORE : SW_SHOW);
    native_->Raise();
}

void MWindow::ModifyExStyle(unsigned long remove, unsigned long add) {
    exStyle_ = (exStyle_ & ~remove) | add;
    // The topmost state is pushed to the native window on every call, even when only other bits
    // changed.
    if (native_) native_->SetTopMost(exStyle_ & WS_EX_TOPMOST);
}

CRect MWindow::GetClientRect() const {
    if (!native_) return {};
    const CRect r = native_->GetWindowRect();
    // The client rect is the whole window moved to 0,0, with no frame subtracted. This is why the
    // client/screen conversions below offset by the window rect.
    return {0, 0, r.Width(), r.Height()};
}

CRect MWindow::GetWindowRect() const { return native_ ? native_->GetWindowRect() : CRect{}; }

void MWindow::SetWindowTextW(const std::u16string& text) {
    if (native_) native_->SetTitle(ToUtf8(text));
}

std::u16string MWindow::GetWindowTextW() const { return native_ ? FromUtf8(native_->GetTitle()) : u""; }

void MWindow::EnableWindow(bool enable) {
    // The flag only affects DispatchMessage's input filter and IsWindowEnabled.
    if (handle_) enabled_ = enable;
}

bool MWindow::IsWindowVisible() const { return native_ && native_->IsVisible(); }
bool MWindow::IsIconic() const { return native_ && native_->IsMinimized(); }
bool MWindow::IsZoomed() const { return native_ && native_->IsMaximized(); }

void MWindow::SetCapture() {
    if (native_) native_->SetCapture(true);
}
void MWindow::ReleaseCapture() {
    if (native_) native_->SetCapture(false);
}
void MWindow::SetFocus() {
    // Focus is asked for by raising the native window.
    if (native_) native_->Raise();
}

bool MWindow::SetTimer(unsigned id, unsigned periodMs) {
    return handle_ && WindowSystem::Current().SetTimer(handle_, id, periodMs);
}

void MWindow::KillTimer(unsigned id) {
    if (handle_) WindowSystem::Current().KillTimer(handle_, id);
}

CPoint MWindow::ClientToScreen(CPoint p) const {
    const CRect r = GetWindowRect();
    return {p.x + r.left, p.y + r.top};
}
CPoint MWindow::ScreenToClient(CPoint p) const {
    const CRect r = GetWindowRect();
    return {p.x - r.left, p.y - r.top};
}
CRect MWindow::ClientToScreen(CRect c) const {
    const CRect r = GetWindowRect();
    return c.Offset(r.left, r.top);
}
CRect MWindow::ScreenToClient(CRect c) const {
    const CRect r = GetWindowRect();
    return c.Offset(-r.left, -r.top);
}

void MWindow::SetWindowPos(CRect r) {
    if (!native_) return;
    const CRect before = GetWindowRect();
    native_->SetWindowRect(r);
    // What the window became, which size limits may have changed.
    const CRect after = GetWindowRect();
    // The size limits of the native window may change the requested size. Comparing with what the
    // window actually became avoids a WM_SIZE when nothing changed.
    if (before.Width() != after.Width() || before.Height() != after.Height())
        SendMessageW(WM_SIZE, 0, MakePointParam(after.Width(), after.Height()));
    if (handle_ && (before.left != after.left || before.top != after.top))
        SendMessageW(WM_MOVE, 0, MakePointParam(after.left, after.top));
}

} // namespace Pelta
