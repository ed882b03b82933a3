// PaintManager's input half: window messages routed to the controls under the pointer, the
// capture and the focus.
#include "pelta/core/paint_manager.h"

#include <algorithm>

#include "pelta/core/air_bladder.h"
#include "pelta/core/factory.h"
#include "pelta/core/shadow.h"
#include "pelta/core/manager.h"
#include "pelta/core/text.h"
#include "pelta/core/tooltip.h"
#include "pelta/core/window.h"

namespace Pelta {

// Deleting removed controls waits until the outermost message is done.
struct PaintManager::DispatchScope {
    // Nested dispatches, such as a handler that sends another message, only deepen the count. The
    // graveyard is therefore emptied once, when the outermost OnWindowMessage returns.
    explicit DispatchScope(PaintManager& m) : manager(m) { ++manager.dispatchDepth_; }
    ~DispatchScope() {
        if (--manager.dispatchDepth_ == 0) manager.graveyard_.clear();
    }
    PaintManager& manager;
};

long PaintManager::OnWindowMessage(unsigned msg, unsigned wParam, long lParam) {
    DispatchScope scope(*this);
    // Every top-level control first sees the raw message. The first one that returns true consumes
    // it: the routing below is skipped and 0 is returned.
    for (MControl* c : GetControls())
        if (c->OnWindowMessage(msg, wParam, lParam)) return 0;
    const CPoint pt = PointFromParam(lParam);
    switch (msg) {
    case WM_PAINT:
        // wParam 1 comes from the SDL expose event, whose window contents must be redrawn in full.
        // The paints that SchedulePaint posts carry 0 and draw only the dirty area.
        if (wParam == 1) Invalidate();
        Paint();
        return 1;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return KeyDown(wParam);
    case WM_KEYUP:
        return 0;
    case WM_TIMER:
        OnTimerMessage(wParam);
        return 1;
    case WM_PELTA_TICK:
        Tick();
        return 1;
    case WM_MOUSEMOVE:
        RouteMouseMove(wParam, pt);
        return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        RouteButtonDown(msg, wParam, pt);
        return 1;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        RouteButtonUp(msg, wParam, pt);
        return 1;
    case WM_MOUSEWHEEL:
        RouteWheel(wParam, lParam);
        return 1;
    case WM_MOUSELEAVE:
        MouseLeave();
        return 1;
    case WM_ACTIVATE:
        // Only losing activation matters here. Gaining it (WA_ACTIVE) does nothing and returns 0.
        if (wParam == WA_INACTIVE) ActivationLost();
        return 0;
    case WM_SIZE:
        Resize();
        return 1;
    case WM_NCDESTROY:
        DestroyData();
        return 1;
    case WM_CHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        // Typed text also reaches a focused control nested in a container (an editor in a list).
        if (focus_) focus_->OnWindowMessage(msg, wParam, lParam);
        return 1;
    case WM_CREATE:
    case WM_DESTROY:
    case WM_MOUSEHOVER:
        return 1;
    default:
        return 0;
    }
}

void PaintManager::RouteMouseMove(unsigned flags, CPoint pt) {
    tracking_ = true;
    if (movingWindow_) {
        // Follow the pointer in screen coordinates: client points shift as the window moves.
        const CPoint screen = MWindow::GetCurrentMessage().pt;
        // Example: pressed at screen (100,100), pointer now at (130,90): the rect taken at the
        // press moves 30 right and 10 up.
        window_->SetWindowPos(moveWindow_.Offset(screen.x - moveStart_.x, screen.y - moveStart_.y));
        return;
    }
    const CPoint last = lastPoint_;
    lastPoint_ = pt;
    // Any step but a jump of 3 pixels or more on both axes starts dragging an armed control.
    if (dragControl_ && (flags & MK_LBUTTON) && !dragging_ &&
        (std::abs(pt.x - last.x) < 3 || std::abs(pt.y - last.y) < 3)) {
        // Capture is released once a drag starts. Until the button goes up, no hover change or
        // move is routed.
        dragging_ = true;
        ReleaseCapture();
    }
    if (dragging_) return;
    // While the pointer stays inside the hovered control and that control accepts the move, only
    // it hears the move and the tooltip stays.
    if (hover_ && hover_->PtInRect(pt) && hover_->OnCheckMouseResponse(flags, pt)) {
        hover_->OnMouseMove(flags, pt);
        return;
    }
    ClearTooltip();
    if (pressed_) {
        // The pressed control keeps the gesture: a slider or a scroll thumb dragged past the
        // control's edge still follows the pointer.
        if (hover_) hover_->OnMouseMove(flags, pt);
        return;
    }
    MControl* under = nullptr;
    // Every control gets the move, so one the pointer just left can react. The last responsive
    // control in GetControls order that contains the point becomes the hover.
    for (MControl* c : GetControls()) {
        c->OnMouseMove(flags, pt);
        if (c->PtInRect(pt) && c->GetRresponse()) under = c;
    }
    hover_ = under;
}

void PaintManager::RouteButtonDown(unsigned msg, unsigned flags, CPoint pt) {
    const bool left = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
    const bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
    // A press without a move before it (a window just shown) still finds its control.
    if (!hover_ || !hover_->PtInRect(pt)) {
        hover_ = nullptr;
        for (MControl* c : GetControls())
            if (c->PtInRect(pt) && c->GetRresponse()) hover_ = c;
    }
    // A press anywhere but the focused control, including on empty space, takes the focus away
    // first.
    if (focus_ && focus_ != hover_) SetFocusControl(nullptr);
    MControl* target = hover_;
    if (target && target->IsVisible() && target->GetRresponse() && target->PtInRect(pt) &&
        target->OnCheckMouseResponse(flags, pt)) {
        // Only a left press on an enabled drag-drop control arms a drag. RouteMouseMove later
        // turns it into dragging.
        if (left && target->IsDragDrop() && target->IsEnabled()) dragControl_ = target;
        pressed_ = true;
        lastPoint_ = pt;
        // Focus is given before the handler runs, so the handler already sees its control focused.
        SetFocusControl(target);
        if (msg == WM_LBUTTONDOWN) target->OnLButtonDown(flags, pt);
        else if (msg == WM_RBUTTONDOWN) target->OnRButtonDown(flags, pt);
        else if (msg == WM_LBUTTONDBLCLK) target->OnLButtonDblClk(flags, pt);
        else target->OnRButtonDblClk(flags, pt);
        SetCapture();
        return;
    }
    // A single left press on no control, with window dragging allowed, starts moving the window.
    // moveStart_ is the pointer in screen coordinates (the message's pt), and moveWindow_ is the
    // window's rect at this moment.
    if (left && !dbl && wndDrag_ && window_) {
        ReleaseCapture();
        movingWindow_ = true;
        moveStart_ = MWindow::GetCurrentMessage().pt;
        moveWindow_ = window_->GetWindowRect();
    }
}

void PaintManager::RouteButtonUp(unsigned msg, unsigned flags, CPoint pt) {
    // Any button up, left or right, ends a press and a window move.
    ReleaseCapture();
    pressed_ = false;
    movingWindow_ = false;
    if (dragging_) {
        // A drop completes on the control under the pointer.
        dragging_ = false;
        hover_ = nullptr;
        for (MControl* c : GetControls())
            if (c->PtInRect(pt) && c->GetRresponse()) hover_ = c;
    }
    dragControl_ = nullptr;
    if (MControl* target = hover_; target && target->IsVisible() && target->GetRresponse()) {
        if (msg == WM_LBUTTONUP)
            target->OnLButtonUp(flags, pt);
        else
            target->OnRButtonUp(flags, pt);
        // The handler may change hover_. Only if it did not, and the pointer has left the target,
        // is the hover dropped so that the next move searches again.
        if (hover_ == target && !target->PtInRect(pt)) hover_ = nullptr;
    }
}

void PaintManager::RouteWheel(unsigned wParam, long lParam) {
    if (!window_) return;
    const CPoint pt = window_->ScreenToClient(PointFromParam(lParam));
    const int delta = WheelDelta(wParam);
    // down is 1 for a negative or zero delta. Example: delta -240 gives down 1 and two steps;
    // delta 60 rounds to zero steps, which is raised to one.
    const unsigned down = delta <= 0 ? 1 : 0;
    const int steps = std::max(1, std::abs(delta / 120));
    for (int i = 0; i < steps; ++i) {
        // Each step goes to the hovered control first. If it declines, the step goes to the first
        // control in GetControls that accepts it.
        if (hover_ && hover_->OnScroll(1, down, pt)) continue;
        for (MControl* c : GetControls())
            if (c->OnScroll(1, down, pt)) break;
    }
}

void PaintManager::MouseLeave() {
    ClearTooltip();
    tracking_ = false;
    // A pressed control keeps its hover through a leave. Otherwise hover_ is cleared before the
    // control hears a move at (-1,-1), outside the client area, so it can drop its hover look.
    if (!pressed_ && hover_) {
        MControl* was = hover_;
        hover_ = nullptr;
        was->OnMouseMove(0, {-1, -1});
    }
}

void PaintManager::ActivationLost() {
    tracking_ = false;
    captured_ = false;
    movingWindow_ = false;
    dragging_ = false;
    dragControl_ = nullptr;
    // A control still pressed is sent a left button up at (-1,-1), so it ends the press away from
    // itself. A control that is only hovered gets a move there instead.
    if (MControl* was = hover_) {
        hover_ = nullptr;
        if (pressed_)
            was->OnLButtonUp(0, {-1, -1});
        else
            was->OnMouseMove(0, {-1, -1});
    }
    pressed_ = false;
    Invalidate();
}

long PaintManager::KeyDown(unsigned vk) {
    const unsigned held = MWindow::GetCurrentMessage().keyState;
    // Alt wins over Shift: with both held, modifier is MOD_ALT. Ctrl is added to either, so
    // Ctrl+Shift gives MOD_SHIFT plus MOD_CTRL.
    unsigned modifier = held & KS_ALT ? MOD_ALT : held & KS_SHIFT ? MOD_SHIFT : MOD_NONE;
    if (held & KS_CTRL) modifier |= MOD_CTRL;
    // Keys go to the hovered control first, then to each control in turn until one handles it. A
    // handled key returns 1.
    if (hover_ && hover_->OnKeyDown(vk, 1, modifier)) return 1;
    for (MControl* c : GetControls())
        if (c->OnKeyDown(vk, 1, modifier)) return 1;
    return 0;
}

int PaintManager::PreTranslateMessage(const MSG& msg) {
    // Only a Tab press in this manager's own window is looked at. Shift+Tab walks backward.
    if (msg.hwnd != hwnd_ || msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return 0;
    const bool shift = msg.keyState & KS_SHIFT;
    MControl* next = shift ? GetPrevFocusableControl() : GetNextFocusableControl();
    // With no other control to move to, the Tab is not consumed (0) and goes on through normal
    // dispatch.
    if (!next || next == focus_) return 0;
    SetFocusControl(next);
    return 1;
}

} // namespace Pelta
