/*
 * Implements two button controls and registers both with the control factory. The countdown button
 * stores a steady-clock start time in SetRun. The manager's timer then calls OnControlTimer, which
 * repaints once per elapsed second and, after kCountdownMs, stops and sends NOTIFY_CLICK to the
 * parent. RenderFrames draws four frames using the text from GetShownText. The help button shows
 * its title as a balloon while the pointer is inside, and draws one image over its rect.
 */
#include "pelta/controls/timer_button.h"

#include <chrono>
#include <string>

#include "pelta/controls/frame_cache.h"
#include "pelta/core/air_bladder.h"
#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/window.h"

namespace Pelta {

CTimerButton::CTimerButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                           int enabled)
    : MButton(parent, id, rect, title, visible, enabled) {
    frameSize_ = 4;
}

int64_t CTimerButton::NowMs() const {
    // A steady clock is used, so changing the wall clock neither stretches nor shortens the
    // countdown; the method is virtual so a subclass can supply its own time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CTimerButton::InitControl(PaintManager* manager) {
    MButton::InitControl(manager);
    // AddMTimer does nothing without a manager, so it runs here, after SetManager has set
    // manager_, and not in the constructor.
    SetRunTimer(1);
    AddMTimer();
}

void CTimerButton::SetRun(int run) {
    // A disabled button ignores both starting and stopping.
    if (!enabled_) return;
    running_ = run ? 1 : 0;
    start_ = NowMs();
    // -1 matches no elapsed second, so the first tick after SetRun repaints.
    shownSeconds_ = -1;
    UpdateControl(1, 0);
}

std::u16string CTimerButton::GetShownText() const {
    if (!running_) return title_;
    // Example: 3500 ms after start, 3500 / 1000 = 3 and 10 - 3 = 7 is shown as "Title(7s)"; the
    // clamp keeps a late paint from showing a negative count.
    const int64_t left = 10 - (NowMs() - start_) / 1000;
    const std::string seconds = std::to_string(left < 0 ? 0 : left);
    // The digits are ASCII, so widening each char to char16_t gives the same text.
    return title_ + u"(" + std::u16string(seconds.begin(), seconds.end()) + u"s)";
}

long CTimerButton::OnControlTimer() {
    if (!running_) return 0;
    // running_ is cleared before the notification, so a parent that calls SetRun(1) from its
    // NOTIFY_CLICK handler starts a fresh run that nothing here undoes.
    if (NowMs() - start_ >= kCountdownMs) {
        running_ = 0;
        UpdateControl(1, 0);
        SendMessageW(NOTIFY_CLICK, 0, 0);
        return 1;
    }
    // The title only changes once a second; repaint the content then.
    const int seconds = static_cast<int>((NowMs() - start_) / 1000);
    if (seconds != shownSeconds_) {
        shownSeconds_ = seconds;
        UpdateControl(1, 0);
    }
    return 1;
}

long CTimerButton::OnControlLButtonUp(unsigned flags, CPoint pt) {
    // A release inside the rect while state_ is 2 stops a running countdown; the base class then
    // handles the release as usual.
    if (enabled_ && rect_.PtInRect(pt) && state_ == 2 && running_) {
        running_ = 0;
        UpdateControl(1, 0);
    }
    return MButton::OnControlLButtonUp(flags, pt);
}

void CTimerButton::RenderFrames(cairo_t* cache, cairo_t* screen) {
    const std::u16string text = GetShownText();
    for (int i = 0; i < 4; ++i) {
        CopyBackground(cache, screen, rect_, i);
        DrawFrameGrid(cache, i, FrameRect(rect_, i), frameSize_);
        // With no text, only the background and grid are drawn for that frame.
        if (text.empty()) continue;
        CRect box = FrameRect(rect_, i);
        // Frame 2 shifts the text one pixel right and down; frame 3 uses a fixed colour instead of
        // textColour_.
        if (i == 2) box = box.Offset(1, 1);
        MRender::DrawText(cache, box, text, i == 3 ? 0xFF808080 : textColour_, GetFontSpec(), {1, 4});
    }
}

// --- help button ------------------------------------------------------------------------------

CHelpButton::CHelpButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                         int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    count_ = 1;
}

long CHelpButton::OnControlMouseMove(unsigned, CPoint pt) {
    const bool inside = rect_.PtInRect(pt);
    // It acts only when the pointer crosses the edge, so moves within the rect do not re-show the
    // balloon; the return value tells whether the pointer is inside.
    if (inside == inside_ || !manager_) return inside;
    inside_ = inside;
    if (inside && !title_.empty()) {
        if (MWindow* window = manager_->GetWindow()) {
            // The balloon is anchored 25 pixels below the rect's top-left corner, converted to
            // screen coordinates.
            manager_->SetAirBladderMsg(title_, window->ClientToScreen(CPoint{rect_.left, rect_.top + 25}),
                                       AIRBLADDER_LEFT, 2);
            manager_->ShowAirBladder(1, static_cast<int>(id_));
        }
    } else if (!inside) {
        // Leaving hides the balloon even when the title is empty.
        manager_->ShowAirBladder(0, static_cast<int>(id_));
    }
    return inside;
}

void CHelpButton::DrawControl(cairo_t* cr, CRect) {
    if (rect_.IsRectEmpty()) return;
    // Frame 0 of the image is stretched over the whole rect.
    if (image_) MRender::DrawImage(cr, image_->image->Frame(0), rect_, 0, 0, image_->image->Width(), image_->image->Height());
}

void RegisterTimerButtonControls() {
    // Register only fills the maker of a name already in the factory table; both names are listed
    // there.
    ControlFactory::Register(u"CTimerButton", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CTimerButton>(p, id, r, t, v, e);
    });
    ControlFactory::Register(u"CHelpButton", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CHelpButton>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
