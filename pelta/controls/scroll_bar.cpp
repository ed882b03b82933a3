/*
 * Draws a scroll bar and maps its content position to a thumb along the track. The position is
 * kept in range units from 0 to GetMaxPos, and the thumb offset is in pixels; MulDiv converts
 * between the two in ThumbOffset and MoveRange. SetRange re-clamps the position and shows or hides
 * the bar, and every setter that changes range, view, length or arrows passes through it. Mouse
 * input goes through InputStep, which moves between the Idle, Hot and Dragging states. Drawing
 * caches the bar twice, side by side, with a normal and a hot thumb, and DrawControl picks one
 * half by state.
 */
#include "pelta/controls/scroll_bar.h"

#include <algorithm>
#include <cstdint>

#include "pelta/core/paint_manager.h"

namespace Pelta {

namespace {
// Thumb length is at least this many pixels of the track, so a long content keeps a usable thumb.
constexpr int kMinThumb = 100;
// The smallest thumb drawn on a very short track.
constexpr int kTinyThumb = 6;
constexpr int kCap = 6; // end caps of the three-slice pictures
// Built-in look for a skin without scroll-bar pictures.
constexpr ARGB kTrackColour = 0x40FFFFFF;
constexpr ARGB kThumbColour = 0xA0A0A0A0;
constexpr ARGB kThumbHotColour = 0xE0DCDCDC;

// Rounds to the nearest integer for positive values (adds half the divisor) and returns 0 instead
// of dividing by zero; the 64-bit product keeps range times pixels from overflowing.
int MulDiv(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : static_cast<int>((a * b + c / 2) / c); }
} // namespace

MScroll::MScroll(MObject* parent, unsigned id, CRect rect, bool vertical)
    : MControlFont(parent, id, rect, u"", 0, 1, 1), vertical_(vertical) {
    // Brings the starting position and visibility in line with the default range and the given
    // rectangle.
    SetRange();
}

void MScroll::InitControl(PaintManager* manager) {
    // The image is loaded as four frames, which RenderFrames reads as the track in frame 0 and the
    // thumb in frames 1 and 2.
    if (!manager) return;
    // The window's built-in scroll-bar pictures have no file form here: the skin's files serve for both.
    SetImage(vertical_ ? u"img_scroll_v.png" : u"img_scroll_h.png", 4);
}

void MScroll::SetControlRect(CRect rect) {
    rect_ = rect;
    SetRange();
}

// --- geometry ---------------------------------------------------------------------------------

int MScroll::Track() const { return std::max(0, Length() - 2 * arrow_); }

// With view_ 0, a 200-pixel bar over range 1000 gets a view of 200, because 2000 is not below
// 1000; over range 5000 it gets 500.
int MScroll::EffectiveView() const {
    if (view_ > 0) return view_;
    const int length = Length();
    if (static_cast<int64_t>(length) * 10 < range_) return range_ / 10;
    return length;
}

int MScroll::GetMaxPos() const { return std::max(0, range_ - EffectiveView()); }

int MScroll::ThumbLength() const {
    const int track = Track();
    if (track <= 0 || range_ <= 0) return 0;
    // With track 200, range 1000 and view 200, the proportional length is 40; it is lengthened to
    // min(100, 150) = 100, and the clamp leaves 100.
    int thumb = MulDiv(std::min(EffectiveView(), range_), track, range_);
    thumb = std::max(thumb, arrow_ / 2);
    // Short thumbs are lengthened to 100 pixels, or to track - 50 on a short track; never shortened.
    if (thumb < kMinThumb) thumb = std::max(thumb, std::min(kMinThumb, track - 50));
    return std::clamp(thumb, std::min(track, kTinyThumb), track);
}

int MScroll::ThumbOffset() const {
    // Continuing the example, free is 100 and maxPos is 800, so position 400 puts the thumb 50
    // pixels down the track.
    const int free = Track() - ThumbLength(), maxPos = GetMaxPos();
    if (free <= 0 || maxPos <= 0) return 0;
    return std::clamp(MulDiv(pos_, free, maxPos), 0, free);
}

CRect MScroll::GetTrackRect() const {
    return vertical_ ? CRect{rect_.left, rect_.top + arrow_, rect_.right, rect_.top + arrow_ + Track()}
                     : CRect{rect_.left + arrow_, rect_.top, rect_.left + arrow_ + Track(), rect_.bottom};
}

CRect MScroll::GetThumbRect() const {
    const int from = Start() + arrow_ + ThumbOffset(), length = ThumbLength();
    return vertical_ ? CRect{rect_.left, from, rect_.right, from + length}
                     : CRect{from, rect_.top, from + length, rect_.bottom};
}

int MScroll::PtInRect(CPoint pt) const {
    // A hidden bar, or one whose view covers the whole range, reports a miss, so the press reaches
    // the controls beneath it.
    return visible_ && EffectiveView() < range_ && rect_.PtInRect(pt) ? 1 : 0;
}

void MScroll::SetRange() {
    // A shorter range or longer view can leave pos_ past the new maximum, so it is pulled back
    // here without a notification.
    pos_ = std::clamp(pos_, 0, GetMaxPos());
    const int show = range_ > 0 && Length() > 0 && EffectiveView() < range_ ? 1 : 0;
    // Hiding the bar also drops any hot or dragging state, so a drag cannot continue on a bar that
    // is gone.
    if (!show) state_ = Idle;
    SetVisible(show, 1);
}

void MScroll::SetRangeEx() {
    SetRange();
    UpdateControl(1, 0);
}

// --- values -----------------------------------------------------------------------------------

void MScroll::SetScrollInfo(int range, int pos, int view, int step) {
    range_ = std::max(0, range);
    view_ = std::max(0, view);
    if (step > 0) step_ = step;
    // Stored unclamped; SetRangeEx clamps it against the new range and view, and the parent is not
    // notified.
    pos_ = pos;
    SetRangeEx();
}

void MScroll::SetScrollMaxRange(int range) {
    range_ = std::max(0, range);
    SetRangeEx();
}

void MScroll::SetScrollSize(int view) {
    view_ = std::max(0, view);
    SetRangeEx();
}

void MScroll::SetScrollCurrentPos(int pos) { SetPosition(pos, false); }
void MScroll::SetScrollFinalPos() { SetPosition(GetMaxPos(), false); }
void MScroll::SetScrollStep(int step) {
    if (step > 0) step_ = step;
}

void MScroll::SetArrowSize(int arrow) {
    arrow_ = std::max(0, arrow);
    SetRangeEx();
}

int MScroll::ScrollRow(int rows) {
    // rows times step is computed in 64 bits and clamped before narrowing, so a large row count
    // cannot wrap around.
    SetPosition(static_cast<int>(std::clamp<int64_t>(pos_ + static_cast<int64_t>(rows) * step_, 0, GetMaxPos())), true);
    return pos_;
}

void MScroll::SetPosition(int pos, bool notify) {
    pos = std::clamp(pos, 0, GetMaxPos());
    // An unchanged position returns here: no repaint and no NOTIFY_POSITION.
    if (pos == pos_) return;
    pos_ = pos;
    UpdateControl(1, 0);
    if (!notify) return;
    // changing_ is true only while the parent handles the notification, which lets it tell a user
    // move from its own calls through IsChangeing.
    changing_ = true;
    SendMessageW(NOTIFY_POSITION, static_cast<unsigned>(pos_), 0);
    changing_ = false;
}

long MScroll::MoveRange(int delta) {
    const int free = Track() - ThumbLength();
    if (free <= 0) return pos_;
    const int offset = std::clamp(ThumbOffset() + delta, 0, free);
    // The pixel offset goes back to a position: offset 50 of free 100 with maxPos 800 gives 400.
    SetPosition(MulDiv(offset, GetMaxPos(), free), true);
    return pos_;
}

// --- input ------------------------------------------------------------------------------------

void MScroll::SetState(State state) {
    if (state == state_) return;
    const bool wasHot = state_ != Idle;
    state_ = state;
    // Only the change between Idle and non-Idle repaints, because the cache holds just a normal
    // and a hot frame; Hot to Dragging draws nothing new.
    if (wasHot != (state_ != Idle)) UpdateControl(0, 0);
}

void MScroll::InputStep(Event event, CPoint pt) {
    switch (event) {
    case Event::Move:
        if (state_ == Dragging) {
            // The target is measured from the press, not from the last move, so rounding in
            // MoveRange does not build up while dragging; MoveRange takes a delta, hence the
            // subtraction of the current offset.
            const int target = dragThumbOffset_ + Along(pt) - dragAnchor_;
            MoveRange(target - ThumbOffset());
        } else {
            SetState(GetThumbRect().PtInRect(pt) ? Hot : Idle);
        }
        return;
    case Event::Press: {
        if (!rect_.PtInRect(pt)) return;
        const CRect thumb = GetThumbRect();
        if (thumb.PtInRect(pt)) {
            dragAnchor_ = Along(pt);
            dragThumbOffset_ = ThumbOffset();
            SetState(Dragging);
            return;
        }
        // One page is the thumb's proportional length in pixels: 200 times 200 over 1000 moves the
        // thumb 40 pixels, which is 320 position units in the example above.
        const int page = std::max(1, MulDiv(Track(), EffectiveView(), std::max(1, range_)));
        MoveRange(Along(pt) < Along(thumb.TopLeft()) ? -page : page);
        return;
    }
    case Event::Release:
        SetState(GetThumbRect().PtInRect(pt) ? Hot : Idle);
        return;
    }
}

long MScroll::OnControlMouseMove(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    InputStep(Event::Move, pt);
    // While dragging, the move is claimed even outside the bar, so the thumb keeps following the
    // pointer.
    return state_ == Dragging || rect_.PtInRect(pt) ? 1 : 0;
}

long MScroll::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_ || !PtInRect(pt)) return 0;
    InputStep(Event::Press, pt);
    return 1;
}

long MScroll::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    InputStep(Event::Release, pt);
    return 1;
}

// --- drawing ----------------------------------------------------------------------------------

void MScroll::RenderFrames(cairo_t* screen) {
    const int w = rect_.Width(), h = rect_.Height();
    ContextPtr cr(cairo_create(GetMemSurface()));
    cairo_surface_t* below = cairo_get_target(screen);
    cairo_surface_flush(below);
    // The thumb rectangle is moved into the bar's own coordinates so that it can be offset into
    // each cached half.
    const CRect thumb = GetThumbRect().Offset(-rect_.left, -rect_.top);
    const int l = vertical_ ? 0 : kCap, t = vertical_ ? kCap : 0;
    for (int j = 0; j < 2; ++j) {
        const int x0 = j * w;
        cairo_save(cr.get());
        cairo_rectangle(cr.get(), x0, 0, w, h);
        cairo_clip(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        // Each half first gets a copy of the pixels under the bar, with SOURCE replacing the old
        // cache, so the translucent track and thumb blend with the background just once.
        cairo_set_source_surface(cr.get(), below, x0 - rect_.left, -rect_.top);
        cairo_paint(cr.get());
        cairo_restore(cr.get());
        const CRect bar = CRect::FromSize(x0, 0, w, h), knob = thumb.Offset(x0, 0);
        if (image_) {
            cairo_surface_t* strip = image_->image->Frame(0);
            MRender::DrawImageFrameMID(cr.get(), strip, bar, 0, 0, frameWidth_, frameHeight_, l, t, l, t);
            // The right half (j 1) is the hot frame and uses thumb picture 1; the normal half uses
            // picture 2.
            const int frame = j == 1 ? 1 : 2;
            MRender::DrawImageFrameMID(cr.get(), strip, knob, frame * frameWidth_, 0, frameWidth_, frameHeight_, l, t,
                                       l, t);
        } else {
            MRender::DrawColor(cr.get(), bar, kTrackColour);
            MRender::DrawColor(cr.get(), knob, j == 1 ? kThumbHotColour : kThumbColour);
        }
    }
    cairo_surface_flush(GetMemSurface());
}

void MScroll::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The two frames are rendered only when UpdateMemDC reports true for the double-width cache;
    // otherwise the existing cache is reused.
    if (UpdateMemDC(w * 2, h)) RenderFrames(cr);
    if (!GetMemSurface()) return;
    // Hot and Dragging both show the right, hot half.
    MRender::DrawImage(cr, GetMemSurface(), rect_, state_ != Idle ? w : 0, 0, w, h);
}

} // namespace Pelta
