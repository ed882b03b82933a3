/*
 * Implements the check box and the radio button over one eight-frame strip cache: frames 0-3
 * unchecked and 4-7 checked, each normal, hover, pressed, disabled, so a frame is 4 × check +
 * offset. Input handlers and setters only pick the frame and repaint with flag 0, and DrawControl
 * rebuilds the strip when its cache needs it. Radio buttons change only how a click or Space sets
 * the check, and they clear the rest of their group through the parent's control list.
 */
#include "pelta/controls/check_button.h"

#include "pelta/controls/frame_cache.h"
#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"

namespace Pelta {

CCheckButton::CCheckButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                           int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    count_ = 8;
    if (!enabled) state_ = 3;
}

void CCheckButton::SetState(int state) {
    if (state == state_) return;
    state_ = state;
    UpdateControl(0, 0);
}

int CCheckButton::SetCheck(int check) {
    if (!enabled_) return check_;
    // Any non-zero value counts as checked: SetCheck(5) stores 1 and shows frame 4. No
    // notification is sent.
    check_ = check ? 1 : 0;
    SetState(check_ * 4);
    return check_;
}

void CCheckButton::SetControlEnabled(int enabled) {
    MControl::SetControlEnabled(enabled);
    // A checked box that is disabled shows frame 7; an unchecked one shows frame 3.
    SetState(check_ * 4 + (enabled ? 0 : 3));
}

int CCheckButton::SetControlFocus(int focus) {
    MControl::SetControlFocus(focus);
    if (focused_ != focus) {
        focused_ = focus;
        // Focus changes rebuild the strip with flag 1; the call reports 1 whether or not focus
        // changed.
        UpdateControl(1, 0);
    }
    return 1;
}

long CCheckButton::OnControlMouseMove(unsigned, CPoint pt) {
    // While a press is in progress, moves are ignored, so the pressed frame stays even when the
    // pointer is dragged off.
    if (!enabled_ || pressed_) return 0;
    const bool inside = rect_.PtInRect(pt);
    SetState(check_ * 4 + (inside ? 1 : 0));
    return inside;
}

long CCheckButton::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_ || !rect_.PtInRect(pt)) return 0;
    pressed_ = 1;
    // This is 4c + 2, the pressed frame of the current check.
    SetState(check_ ? 6 : 2);
    return 1;
}

void CCheckButton::Toggle() { check_ = check_ ? 0 : 1; }

long CCheckButton::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    const bool wasPressed = pressed_ != 0;
    // Cleared before the bounds test so that a release anywhere ends the press.
    pressed_ = 0;
    if (!rect_.PtInRect(pt)) {
        SetState(check_ * 4);
        return 0;
    }
    // A release inside without a press begun here only shows the hover frame and does not toggle.
    if (wasPressed) {
        Toggle();
        // Toggles first so the receiver of NOTIFY_CLICK reads the new check.
        SendMessageW(NOTIFY_CLICK, 0, 0);
    }
    SetState(check_ * 4 + 1);
    return 1;
}

long CCheckButton::OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) {
    if (!enabled_) return 0;
    // Space counts only when focused and without modifiers; for any other key, the base handler
    // decides whether it toggles.
    const bool space = vk == VK_SPACE && modifier == MOD_NONE && focused_;
    if (!space && !MControl::OnControlKeyDown(vk, repeat, modifier)) return 0;
    Toggle();
    // A key toggle shows the normal frame, not the hover frame.
    SetState(check_ * 4);
    SendMessageW(NOTIFY_TOGGLE, 0, check_);
    return 1;
}

void CCheckButton::DrawTitle(cairo_t* cache, int frame) const {
    const int w = rect_.Width(), h = rect_.Height();
    const int x = frameWidth_ + 8;
    MRender::DrawText(cache, CRect::FromSize(frame * w + x, 0, w - x, h), title_,
                      frame == 3 || frame == 7 ? 0xFE808080 : textColour_, GetFontSpec(), {0, 4});
}

void CCheckButton::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(w * 8, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        for (int i = 0; i < 8; ++i) {
            CopyBackground(cache.get(), cr, rect_, i);
            // The box is centred vertically: with h 24 and frameHeight_ 16 it is drawn at y 4.
            if (image_) DrawFrame(cache.get(), i, CRect::FromSize(i * w, (h - frameHeight_) / 2, frameWidth_, frameHeight_));
            if (!title_.empty()) DrawTitle(cache.get(), i);
        }
        cairo_surface_flush(GetMemSurface());
    }
    ShowFrame(cr, GetMemSurface(), rect_, state_);
}

// --- radio ------------------------------------------------------------------------------------

CRadioButton::CRadioButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                           int enabled)
    : CCheckButton(parent, id, rect, title, visible, enabled) {}

void CRadioButton::Toggle() {
    // Clicking a radio that is already checked leaves it checked, and the click is still notified.
    check_ = 1;
    ResetGroupCheck();
}

int CRadioButton::SetCheck(int check) {
    if (!enabled_) return check_;
    const int before = check_;
    CCheckButton::SetCheck(check);
    // The group is cleared only when the check changed, so SetCheck(1) on a checked radio leaves
    // the others alone.
    if (check_ != before) ResetGroupCheck();
    return check_;
}

void CRadioButton::SetControlCheck(int check) {
    check_ = check ? 1 : 0;
    SetState(check_ * 4 + (enabled_ ? 0 : 3));
}

void CRadioButton::ResetGroupCheck() {
    std::vector<MControl*> siblings;
    // In a dialog the siblings are all of the manager's controls; under a control they are its
    // children; any other parent gives an empty list, and nothing is cleared.
    if (parent_ && parent_->IsClass(u"MDialog")) {
        if (manager_) siblings = manager_->GetControls();
    } else if (auto* parent = dynamic_cast<MControl*>(parent_)) {
        siblings = parent->GetControls();
    }
    for (MControl* c : siblings) {
        // Radios are matched by the class name CRadioButton reports, which the static_cast below
        // relies on.
        if (c == this || !c->IsClass(u"RadioButton")) continue;
        auto* radio = static_cast<CRadioButton*>(c);
        if (radio->group_ != group_) continue;
        // Others are cleared directly, with no notification, to frame 0 or to 3 when disabled.
        radio->check_ = 0;
        radio->SetState(radio->enabled_ ? 0 : 3);
    }
}

void CRadioButton::DrawTitle(cairo_t* cache, int frame) const {
    const int w = rect_.Width(), h = rect_.Height();
    const FontSpec font = GetFontSpec();
    const CSize text = MRender::GetTextBounds(font, title_);
    const int after = frameWidth_ + 8;
    // The text block is aligned within the area to the right of the box, then moved past the box
    // and two pixels down.
    const CPoint origin = MRender::GetOriginPoint(0, 0, w - after, h, hAlign_, vAlign_, text.cx, text.cy);
    MRender::DrawText(cache, CRect::FromSize(frame * w + origin.x + after, origin.y + 2, text.cx, text.cy), title_,
                      frame == 3 || frame == 7 ? 0xFE808080 : textColour_, font, {0, 0});
}

void RegisterCheckButtonControls() {
    ControlFactory::Register(u"CCheckButton", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CCheckButton>(p, id, r, t, v, e);
    });
    ControlFactory::Register(u"CRadioButton", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CRadioButton>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
