/*
 * Implements CColorButton, a checkable colour swatch, and CColorCombo, a fill-colour button; both
 * drive their look from a PushState transition table. Each control caches four frames side by
 * side, one per push state, and blits one of them. A content repaint rebuilds that strip, while a
 * frame-only repaint just picks a different frame. A CColorButton press checks it and unchecks
 * same-group sibling buttons directly. Only CColorButton is registered with the factory here.
 */
#include "pelta/keyboard/color_button.h"

#include "pelta/core/dialog.h"
#include "pelta/core/factory.h"
#include "pelta/core/messages.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/draw_support.h"

namespace Pelta {

// --- CColorButton ------------------------------------------------------------------------------

CColorButton::CColorButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                           int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    // The starting push state comes from the enabled flag.
    push_.state = PushState::ForEnabled(enabled);
}

void CColorButton::SetColor(COLORREF colour) {
    // The swatch colour is baked into all four cached frames, so a change needs a content repaint.
    if (colour == colour_) return;
    colour_ = colour;
    UpdateControl(1, 0);
}

int CColorButton::SetCheck(int check) {
    // A disabled button ignores the call and reports its current check.
    if (!enabled_) return check_;
    const int before = check_;
    check_ = check;
    // The state is set even when the check is unchanged.
    push_.state = check ? PUSH_PRESSED : PUSH_NORMAL;
    if (before != check_) {
        // Only an actual change unchecks the group. A frame-only repaint is enough because
        // ShownFrame picks the cached frame from the check.
        ResetGroupCheck();
        UpdateControl(0, 0);
    }
    return check_;
}

void CColorButton::SetControlCheck(int check) {
    // Unlike SetCheck, this has no enabled test and no group handling.
    check_ = check;
    push_.state = check ? PUSH_PRESSED : PUSH_NORMAL;
    UpdateControl(0, 0);
}

int CColorButton::ResetGroupCheck() {
    if (!parent_) return 0;
    std::vector<MControl*> siblings;
    // The dialog branch needs both the cast and the class name; any other control parent supplies
    // its own child list.
    if (auto* dialog = dynamic_cast<MDialog*>(parent_); dialog && parent_->IsClass(u"MDialog"))
        siblings = dialog->GetControls();
    else if (auto* control = dynamic_cast<MControl*>(parent_))
        siblings = control->GetControls();
    for (MControl* c : siblings) {
        // The static_cast below rests on this filter, which passes only controls whose class name
        // is "ColorButton".
        if (c == this || !c->IsClass(u"ColorButton") || !c->IsVisible() || !c->IsEnabled()) continue;
        auto* other = static_cast<CColorButton*>(c);
        // Group names are compared as exact strings.
        if (other->group_ != group_) continue;
        // Siblings are changed directly instead of through SetCheck, so no chain of group resets
        // starts.
        other->check_ = 0;
        other->push_.state = PUSH_NORMAL;
        other->UpdateControl(0, 0);
    }
    return 1;
}

void CColorButton::SetControlEnabled(int enabled) {
    MControlFont::SetControlEnabled(enabled);
    // The state is set after the base call has updated enabled_.
    push_.state = PushState::ForEnabled(enabled);
    UpdateControl(0, 0);
}

long CColorButton::OnControlMouseMove(unsigned, CPoint pt) {
    const bool inside = rect_.PtInRect(pt);
    const PushTransition step = push_.Next(PushEvent::Move, enabled_ != 0, inside);
    push_.state = step.state; // the hover look shows from the next repaint on
    if (manager_ && step.cursor != CursorKind::Unset) manager_->SetCursor(step.cursor);
    return inside ? 1 : 0;
}

long CColorButton::OnControlLButtonDown(unsigned, CPoint pt) {
    const bool inside = rect_.PtInRect(pt);
    const PushTransition step = push_.Next(PushEvent::Press, enabled_ != 0, inside);
    // A zero notify means the press was refused (disabled or outside), and nothing changes.
    if (step.notify == 0) return 0;
    const bool changed = step.state != push_.state;
    push_.state = step.state;
    if (manager_) manager_->SetCursor(CursorKind::Hand);
    // A press always checks the button and resets the group, even when it was already checked.
    check_ = 1;
    ResetGroupCheck();
    if (changed) UpdateControl(0, 0);
    SendMessageW(NOTIFY_PRESS, 0, 0);
    return 1;
}

long CColorButton::OnControlLButtonUp(unsigned, CPoint pt) {
    const bool inside = rect_.PtInRect(pt);
    const PushTransition step = push_.Next(PushEvent::Release, enabled_ != 0, inside);
    const bool changed = step.state != push_.state;
    push_.state = step.state;
    if (changed) UpdateControl(0, 0);
    // The transition decides the message; for example NOTIFY_CLICK goes out only when the state
    // was pressed.
    if (step.notify) SendMessageW(step.notify, 0, 0);
    return inside ? 1 : 0;
}

void CColorButton::RenderFrames(cairo_t* cache, cairo_t* screen) {
    const int w = rect_.Width(), h = rect_.Height();
    // Frame i sits at x = i * w: with w 30, frame 2 spans 60..90.
    for (int i = 0; i < 4; ++i) {
        const CRect frame = CRect::FromSize(i * w, 0, w, h);
        // Each frame first gets a copy of the window background at the control's position.
        KeyboardDraw::CopyBackground(cache, screen, rect_, frame.left);
        // Border mode draws the same three nested fills on every frame, so the state does not
        // change how it looks.
        if (border_) {
            MRender::FillSolidRect(cache, frame, 0xEBEBEB);
            MRender::FillSolidRect(cache, frame.Inflate(-1), 0x050505);
            MRender::FillSolidRect(cache, frame.Inflate(-3), colour_);
            continue;
        }
        // The picture is stretched over the whole frame; without one, the colour fills the frame
        // inset by 2 px.
        if (image_)
            MRender::DrawImage(cache, image_->image->Frame(0), frame, 0, 0, image_->image->Width(),
                               image_->image->Height());
        else
            MRender::FillSolidRect(cache, frame.Inflate(-2), colour_);
        // Frame 0 has no outline; frames 1 and 2 get a light one and frame 3 a grey one.
        if (i == 0) continue;
        cairo_save(cache);
        MRender::SetSource(cache, i == 3 ? 0xFF808080 : 0xFFF5F5F5);
        cairo_set_line_width(cache, 2);
        // A 2 px stroke centred on a rectangle starting at 1 covers the outer 2 px of the frame.
        cairo_rectangle(cache, frame.left + 1, 1, w - 2, h - 2);
        cairo_stroke(cache);
        cairo_restore(cache);
    }
}

void CColorButton::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The cache holds four frames, so it is four widths wide.
    if (UpdateMemDC(4 * w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        RenderFrames(cache.get(), cr);
        cairo_surface_flush(GetMemSurface());
    }
    // Checked with w 30 gives source x 60, the pressed frame.
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, ShownFrame() * w, 0, w, h);
}

// --- CColorCombo -------------------------------------------------------------------------------

CColorCombo::CColorCombo(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                         int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    push_.state = PushState::ForEnabled(enabled);
    // This makes a release inside notify even when no press came first.
    push_.clickWithoutPress = true;
}

void CColorCombo::SetAreaColor(ARGB colour) {
    // There is no equality check, so every call repaints the content.
    fill_ = colour;
    UpdateControl(1, 0);
}

int CColorCombo::SetImage(const char16_t* file, int count) {
    // The picture is loaded by the base class but never drawn by DrawControl.
    const int loaded = MControlFont::SetImage(file, count);
    UpdateControl(1, 0);
    return loaded;
}

void CColorCombo::SetControlEnabled(int enabled) {
    MControlFont::SetControlEnabled(enabled);
    push_.state = PushState::ForEnabled(enabled);
    UpdateControl(0, 0);
}

// One handler serves all three mouse events; the cursor is set only when the transition names one.
long CColorCombo::Apply(PushEvent event, CPoint pt) {
    const bool inside = rect_.PtInRect(pt);
    const PushTransition step = push_.Next(event, enabled_ != 0, inside);
    const bool changed = step.state != push_.state;
    push_.state = step.state;
    if (manager_ && step.cursor != CursorKind::Unset) manager_->SetCursor(step.cursor);
    if (changed) UpdateControl(0, 0);
    if (step.notify) SendMessageW(step.notify, 0, 0);
    return inside ? 1 : 0;
}

long CColorCombo::OnControlMouseMove(unsigned, CPoint pt) { return Apply(PushEvent::Move, pt); }
long CColorCombo::OnControlLButtonDown(unsigned, CPoint pt) { return Apply(PushEvent::Press, pt); }
long CColorCombo::OnControlLButtonUp(unsigned, CPoint pt) { return Apply(PushEvent::Release, pt); }

void CColorCombo::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(4 * w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        cairo_t* c = cache.get();
        // The four frames differ only in outline colour and, on frame 3, a red diagonal.
        for (int i = 0; i < 4; ++i) {
            const CRect frame = CRect::FromSize(i * w, 0, w, h);
            KeyboardDraw::CopyBackground(c, cr, rect_, frame.left);
            MRender::DrawColor(c, frame, fill_);
            cairo_save(c);
            MRender::SetSource(c, i == 3 ? 0xFE808080 : 0xFE050505);
            cairo_set_line_width(c, 1);
            // The half-pixel offset puts the 1 px line on pixel centres, so it stays one pixel
            // wide.
            cairo_rectangle(c, frame.left + 0.5, 0.5, w - 1, h - 1);
            cairo_stroke(c);
            if (i == 3) {
                MRender::SetSource(c, 0xFEFF0000);
                // The diagonal runs from bottom-left to top-right across the disabled frame.
                cairo_move_to(c, frame.left, h);
                cairo_line_to(c, frame.right, 0);
                cairo_stroke(c);
            }
            cairo_restore(c);
        }
        cairo_surface_flush(GetMemSurface());
    }
    // Only the push state picks the frame; there is no check here.
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, push_.state * w, 0, w, h);
}

void RegisterColorButton() {
    ControlFactory::Register(u"CColorButton", [](MObject* parent, unsigned id, CRect rect, const std::u16string& title,
                                                 int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<CColorButton>(parent, id, rect, title, visible, enabled);
    });
}

} // namespace Pelta
