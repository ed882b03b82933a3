/*
 * Implements the push button's state machine and its painting. Each mouse handler passes its event
 * to Step, which asks PushButtonStep for the next state and the notifications, sets the cursor,
 * tracks hover and then notifies the owner. Painting renders all four state frames once into a
 * cache as wide as four controls, then copies out only the frame for the current state.
 */
#include "pelta/controls/button.h"

#include "pelta/controls/frame_cache.h"
#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"

namespace Pelta {

// A drag keeps the state: with the press begun inside, moving outside still leaves state 2. A
// click needs state 2 at release, so a press inside gives {2, press} and a release inside after it
// gives {1, click}.
PushStep PushButtonStep(int state, bool pressed, PushEvent event, bool inside) {
    switch (event) {
    case PushEvent::Move:
        if (pressed) return {state, false, false};
        return {inside ? 1 : 0, false, false};
    case PushEvent::Press:
        if (!inside) return {state, false, false};
        return {2, true, false};
    case PushEvent::Release:
        if (!inside) return {0, false, false};
        return {1, false, state == 2};
    }
    return {state, false, false};
}

MButton::MButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    // Starts on the disabled frame so the first paint matches the enabled flag.
    if (!enabled) state_ = 3;
}

void MButton::SetFrameSize(int size) {
    if (size == frameSize_) return;
    frameSize_ = size;
    // Frame size and text rect change every cached frame, so these repaint with flag 1 rather than
    // the flag 0 a state change uses.
    UpdateControl(1, 0);
}

void MButton::SetTextRect(CRect rect) {
    if (rect == textRect_) return;
    textRect_ = rect;
    UpdateControl(1, 0);
}

int MButton::SetIconImage(const char16_t* file, int count) {
    icon_ = LoadSkinImage(file);
    // A count of zero or less falls back to four, one per state.
    iconCount_ = count > 0 ? count : 4;
    UpdateControl(1, 0);
    return icon_ ? 1 : 0;
}

void MButton::SetState(int state) {
    if (state == state_) return;
    state_ = state;
    UpdateControl(0, 0);
}

void MButton::SetControlEnabled(int enabled) {
    MControl::SetControlEnabled(enabled);
    // Re-enabling always returns to the normal frame, even under the cursor; the hover frame comes
    // back on the next move.
    SetState(enabled ? 0 : 3);
}

long MButton::Step(PushEvent event, CPoint pt) {
    if (!enabled_) return 0;
    const bool inside = rect_.PtInRect(pt);
    const PushStep step = PushButtonStep(state_, pressedInside_ != 0, event, inside);
    // The cursor is set on a press inside (hand) and on moves made without a press in progress;
    // releases leave it alone.
    if (manager_ && (event == PushEvent::Press ? inside : event == PushEvent::Move && !pressedInside_))
        manager_->SetCursor(inside ? CursorKind::Hand : CursorKind::Arrow);
    SetState(step.state);
    if (event == PushEvent::Move && !pressedInside_ && inside != hovered_) {
        hovered_ = inside;
        OnHoverChange(inside);
    }
    // Ends a hover on a release outside, which moves made while pressed could not end.
    if (event == PushEvent::Release && !inside && hovered_) {
        hovered_ = false;
        OnHoverChange(false);
    }
    if (step.notifyPress) SendMessageW(NOTIFY_PRESS, 0, 0);
    if (step.notifyClick) SendMessageW(NOTIFY_CLICK, 0, 0);
    return inside ? 1 : 0;
}

long MButton::OnControlMouseMove(unsigned, CPoint pt) { return Step(PushEvent::Move, pt); }
long MButton::OnControlLButtonDown(unsigned, CPoint pt) { return Step(PushEvent::Press, pt); }
long MButton::OnControlLButtonUp(unsigned, CPoint pt) { return Step(PushEvent::Release, pt); }

void MButton::DrawTitle(cairo_t* cache, int frame, ARGB colour) const {
    if (title_.empty()) return;
    const CRect f = FrameRect(rect_, frame);
    // textRect_ is relative to the control, so it is moved by the frame's left edge within the
    // strip.
    CRect box = textRect_.IsRectEmpty() ? f : textRect_.Offset(f.left, 0);
    // The pressed frame draws the title one pixel down and to the right.
    if (frame == 2) box = box.Offset(1, 1);
    MRender::DrawText(cache, box, title_, frame == 3 ? 0xFF808080 : colour, GetFontSpec(), {1, 4});
}

void MButton::RenderFrames(cairo_t* cache, cairo_t* screen) {
    for (int i = 0; i < 4; ++i) {
        CopyBackground(cache, screen, rect_, i);
        DrawFrameGrid(cache, i, FrameRect(rect_, i), frameSize_);
        DrawTitle(cache, i, textColour_);
    }
}

void MButton::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(w * FrameCount(), h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        RenderFrames(cache.get(), cr);
        cairo_surface_flush(GetMemSurface());
    }
    ShowFrame(cr, GetMemSurface(), rect_, ShownFrame());
}

void RegisterButtonControls() {
    ControlFactory::Register(u"MButton", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<MButton>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
