/*
 * Implements a two-strip on/off switch whose mouse handlers move state_ between the normal, hover
 * or pressed, and disabled frames, and flip check_ on a release inside the control that follows a
 * press. DrawControl caches four side-by-side copies of the background, each with one frame of the
 * on or off strip chosen by check_, and ShowFrame shows the copy given by state_. SetState hands
 * its changed flag to UpdateControl; it is set on presses, toggles and SetCheck.
 */
#include "pelta/controls/switch_button.h"

#include "pelta/controls/frame_cache.h"
#include "pelta/core/factory.h"

namespace Pelta {

CSwitchButton::CSwitchButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                             int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    // A switch created disabled starts on the disabled frame.
    if (!enabled) state_ = 3;
}

int CSwitchButton::SetImage(const char16_t* on, const char16_t* off, int count) {
    on_ = LoadSkinImage(on);
    off_ = LoadSkinImage(off);
    stripCount_ = count > 0 ? count : 4;
    UpdateControl(1, 0);
    return on_ && off_ ? 1 : 0;
}

void CSwitchButton::SetState(int state, int changed) {
    if (state == state_ && !changed) return;
    state_ = state;
    UpdateControl(changed, 0);
}

void CSwitchButton::SetCheck(int check) {
    check = check ? 1 : 0;
    // The call returns early only when both the check and the normal state already match.
    if (check == check_ && state_ == 0) return;
    check_ = check;
    SetState(0, 1);
}

void CSwitchButton::SetControlEnabled(int enabled) {
    MControl::SetControlEnabled(enabled);
    // Enabling or disabling only changes which cached copy is shown.
    SetState(enabled ? 0 : 3, 0);
}

long CSwitchButton::OnControlMouseMove(unsigned, CPoint pt) {
    // While the button is held, moves are ignored, so the pressed frame stays.
    if (!enabled_ || pressed_) return 0;
    const bool inside = rect_.PtInRect(pt);
    SetState(inside ? 1 : 0, 0);
    return inside;
}

long CSwitchButton::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_ || !rect_.PtInRect(pt)) return 0;
    pressed_ = 1;
    SetState(1, 1);
    return 1;
}

long CSwitchButton::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    const bool wasPressed = pressed_ != 0;
    pressed_ = 0;
    // A release outside clears the press and returns to normal without toggling.
    if (!rect_.PtInRect(pt)) {
        SetState(0, 0);
        return 0;
    }
    if (wasPressed) {
        check_ = check_ ? 0 : 1;
        SetState(1, 1);
        SendMessageW(NOTIFY_CLICK, 0, check_);
    }
    return 1;
}

void CSwitchButton::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(w * 4, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        const Image* strip = check_ ? on_.get() : off_.get();
        for (int i = 0; i < 4; ++i) {
            CopyBackground(cache.get(), cr, rect_, i);
            if (!strip) continue;
            const int fw = strip->Width() / stripCount_, fh = strip->Height();
            // Strips with fewer frames reuse their last one: with three frames, copy 3 shows frame
            // 2.
            const int k = std::min(i, stripCount_ - 1);
            MRender::DrawImage(cache.get(), strip->Frame(0), CRect::FromSize(i * w, (h - fh) / 2, fw, fh), k * fw, 0, fw, fh);
        }
        cairo_surface_flush(GetMemSurface());
    }
    ShowFrame(cr, GetMemSurface(), rect_, state_);
}

void RegisterSwitchButtonControls() {
    ControlFactory::Register(u"CSwitchButton", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CSwitchButton>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
