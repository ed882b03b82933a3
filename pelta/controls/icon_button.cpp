/*
 * CIconButton is a palette-style push button whose check and down flags sit on top of MButton's
 * push state. A press inside sets the down flag. A release inside also clears the check, down and
 * push state of the matching IconButtons in the same group, so only this one stays down.
 * RenderFrames fills four frames of the cache, each from the window picture, the nine-grid skin
 * and the title. ShownFrame then picks one of them from check_, down_ and state_.
 */
#include "pelta/controls/icon_button.h"

#include "pelta/controls/frame_cache.h"
#include "pelta/core/air_bladder.h"
#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/window.h"

namespace Pelta {

CIconButton::CIconButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                         int enabled)
    : MButton(parent, id, rect, title, visible, enabled) {
    // The grid size handed to DrawFrameGrid for every frame in RenderFrames.
    frameSize_ = 20;
}

void CIconButton::SetCheck(int check) {
    // Any nonzero value counts as checked; normalising to 0 or 1 lets the equality test below
    // work.
    check = check ? 1 : 0;
    // An unchanged check still goes on when the button is down, because SetCheck always leaves
    // down_ at 0.
    if (check == check_ && !down_) return;
    check_ = check;
    down_ = 0;
    UpdateControl(0, 0);
}

void CIconButton::SetDownState(int down) {
    down = down ? 1 : 0;
    if (down == down_) return;
    down_ = down;
    UpdateControl(0, 0);
}

// Siblings are the manager's controls when the parent is a dialog, otherwise the parent control's
// children; with neither, the list is empty and nothing is reset.
void CIconButton::ResetGroupCheck() {
    std::vector<MControl*> siblings;
    if (parent_ && parent_->IsClass(u"MDialog")) {
        if (manager_) siblings = manager_->GetControls();
    } else if (auto* parent = dynamic_cast<MControl*>(parent_)) {
        siblings = parent->GetControls();
    }
    for (MControl* c : siblings) {
        // Only other visible, enabled controls whose class name is "IconButton" take part.
        if (c == this || !c->IsClass(u"IconButton") || !c->IsVisible() || !c->IsEnabled()) continue;
        auto* other = static_cast<CIconButton*>(c);
        if (other->group_ != group_) continue;
        // Clearing check, down and push state makes ShownFrame return 0 for that sibling.
        other->check_ = other->down_ = 0;
        other->state_ = 0;
        other->UpdateControl(0, 0);
    }
}

long CIconButton::OnControlLButtonDown(unsigned flags, CPoint pt) {
    // The base handles the push state and its notification first; the down flag is set only for an
    // enabled press inside the rectangle.
    const long r = MButton::OnControlLButtonDown(flags, pt);
    if (enabled_ && rect_.PtInRect(pt)) SetDownState(1);
    return r;
}

long CIconButton::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    const bool inside = rect_.PtInRect(pt);
    // The click is decided from the state before this release step: pressed (2) and released
    // inside. It must be read before SetState overwrites state_.
    const bool click = inside && state_ == 2;
    const PushStep step = PushButtonStep(state_, true, PushEvent::Release, inside);
    SetState(step.state);
    if (!inside) return 0;
    SetDownState(1);
    // The group is cleared before NOTIFY_CLICK is sent, so a handler already sees this button as
    // the only one down.
    ResetGroupCheck();
    if (click) SendMessageW(NOTIFY_CLICK, 0, 0);
    return 1;
}

void CIconButton::SetTips(const std::u16string& title, const std::u16string& text, const std::u16string& keyText) {
    // The three parts are always joined with two newlines, even when some are empty.
    tips_ = title + u"\n" + text + u"\n" + keyText;
}

void CIconButton::OnHoverChange(bool inside) {
    // No balloon without a manager, with tips switched off, or with no tip text.
    if (!manager_ || !showTips_ || tips_.empty()) return;
    if (!inside) {
        manager_->ShowAirBladder(0, static_cast<int>(id_));
        return;
    }
    MWindow* window = manager_->GetWindow();
    if (!window) return;
    // The balloon is anchored at the horizontal centre, 10 px below the top, converted to screen
    // coordinates.
    const CPoint anchor = window->ClientToScreen(CPoint{rect_.left + rect_.Width() / 2, rect_.top + 10});
    manager_->SetAirBladderMsg(tips_, anchor, AIRBLADDER_BELOW);
    manager_->ShowAirBladder(1, static_cast<int>(id_));
}

void CIconButton::RenderFrames(cairo_t* cache, cairo_t* screen) {
    // Frames 0 to 3 match the values ShownFrame can return.
    for (int i = 0; i < 4; ++i) {
        CopyBackground(cache, screen, rect_, i);
        DrawFrameGrid(cache, i, FrameRect(rect_, i), frameSize_);
        if (title_.empty()) continue;
        const CRect f = FrameRect(rect_, i);
        // textRect_ is shifted only by the frame's left edge, so it is read relative to the frame;
        // an empty textRect_ uses the whole frame.
        CRect box = textRect_.IsRectEmpty() ? f : textRect_.Offset(f.left, 0);
        // Frame 2 (pressed) draws its title 1 px right and 1 px down.
        if (i == 2) box = box.Offset(1, 1);
        // With a textRect_ set, only frame 1 uses textColour_ and the other frames use a fixed
        // colour; without one, every frame uses textColour_.
        const ARGB colour = textRect_.IsRectEmpty() || i == 1 ? textColour_ : 0xFEC8C8C8;
        MRender::DrawText(cache, box, title_, colour, GetFontSpec(), {1, 4});
    }
}

void RegisterIconButtonControls() {
    // The factory key "CIconButton" differs from the class name "IconButton" that ResetGroupCheck
    // matches.
    ControlFactory::Register(u"CIconButton", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CIconButton>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
