/*
 * Draws skin pictures for controls that cache their look in off-screen frames laid side by side.
 * DrawPictureByMode places the first cell of a picture into a rectangle by tiling, stretching, a
 * border grid or alignment. MPicture, CPhotoFrame and CSliderPicture call it when their cache is
 * rebuilt, then show one cached frame with ShowFrame. CPhotoFrame keeps four frames chosen by a
 * button-like state; CSliderPicture reveals its picture over 100 timer ticks. CGifPicture steps
 * through an image's own frames without a cache, and RegisterPictureControls makes all four
 * classes creatable by name.
 */
#include "pelta/controls/picture.h"

#include <algorithm>

#include "pelta/controls/button.h"
#include "pelta/controls/frame_cache.h"
#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"

namespace Pelta {

// The cell used is srcW × srcH taken from the picture's top-left corner, so for a strip of n cells
// srcW is one cell's width; empty input draws nothing.
void DrawPictureByMode(cairo_t* cr, cairo_surface_t* picture, int srcW, int srcH, CRect dest, int mode,
                       unsigned hAlign, unsigned vAlign, const int border[4]) {
    if (!picture || srcW <= 0 || srcH <= 0 || dest.IsRectEmpty()) return;
    switch (mode) {
    case SHOW_TILE: {
        // This sub-surface holds only the first cell, so the repeat pattern does not tile the
        // strip's other cells.
        SurfacePtr frame(cairo_surface_create_for_rectangle(picture, 0, 0, srcW, srcH));
        cairo_save(cr);
        cairo_rectangle(cr, dest.left, dest.top, dest.Width(), dest.Height());
        cairo_clip(cr);
        // The tiles start at dest's top-left corner and are cut off at its right and bottom edges.
        cairo_set_source_surface(cr, frame.get(), dest.left, dest.top);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_paint(cr);
        cairo_restore(cr);
        break;
    }
    case SHOW_STRETCH: MRender::DrawImage(cr, picture, dest, 0, 0, srcW, srcH); break;
    // Only border[0] is passed here, so SHOW_GRID uses one border value for every side.
    case SHOW_GRID: MRender::DrawImageFrame(cr, picture, dest, 0, 0, srcW, srcH, border[0]); break;
    case SHOW_GRID_MID:
        MRender::DrawImageFrameMID(cr, picture, dest, 0, 0, srcW, srcH, border[0], border[1], border[2], border[3]);
        break;
    default: {
        // Any other mode draws the cell unscaled at the point GetOriginPoint picks from the
        // alignments, clipped to dest, so a picture larger than dest is cropped.
        const CPoint at = MRender::GetOriginPoint(dest.left, dest.top, dest.Width(), dest.Height(), hAlign, vAlign, srcW, srcH);
        cairo_save(cr);
        cairo_rectangle(cr, dest.left, dest.top, dest.Width(), dest.Height());
        cairo_clip(cr);
        MRender::DrawImage(cr, picture, CRect::FromSize(at.x, at.y, srcW, srcH), 0, 0, srcW, srcH);
        cairo_restore(cr);
        break;
    }
    }
}

// --- MPicture ---------------------------------------------------------------------------------

MPicture::MPicture(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {}

int MPicture::SetImage(const char16_t* file, int count) {
    // Without a manager nothing is loaded and the old picture stays.
    if (!manager_) return 0;
    picture_ = LoadSkinImage(file);
    // A count below 1 counts as 1. A cell width below 1, as when 10 pixels are split into 20
    // cells, drops the picture and the call returns 0.
    pictureCount_ = std::max(1, count);
    if (picture_ && picture_->Width() / pictureCount_ <= 0) picture_.reset();
    UpdateControl(1, 0);
    return picture_ ? 1 : 0;
}

void MPicture::SetShowMode(int mode, int border) {
    // For modes other than SHOW_GRID, the border argument is ignored and border_ keeps its earlier
    // values.
    const bool changed = mode != mode_ || (mode == SHOW_GRID && border != border_[0]);
    mode_ = mode;
    if (mode == SHOW_GRID) std::fill(std::begin(border_), std::end(border_), border);
    if (changed) UpdateControl(1, 0);
}

void MPicture::SetShowModeMID(int left, int top, int right, int bottom) {
    mode_ = SHOW_GRID_MID;
    border_[0] = left, border_[1] = top, border_[2] = right, border_[3] = bottom;
    UpdateControl(1, 0);
}

void MPicture::SetCustomRect(CRect rect) {
    if (rect == custom_) return;
    custom_ = rect;
    UpdateControl(1, 0);
}

CRect MPicture::PictureRect(CRect frame) const {
    // The custom rectangle is relative to the frame: custom (4, 4, 20, 20) in a frame at left 64,
    // top 0 becomes (68, 4, 84, 20).
    return custom_.IsRectEmpty() ? frame : custom_.Offset(frame.left, frame.top);
}

void MPicture::DrawPicture(cairo_t* cr, CRect dest) const {
    if (!picture_) return;
    DrawPictureByMode(cr, picture_->Frame(0), picture_->Width() / pictureCount_, picture_->Height(), dest, mode_,
                      hAlign_, vAlign_, border_);
}

void MPicture::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The picture is redrawn only when UpdateMemDC reports that the cache must be rebuilt;
    // otherwise the cached pixels are shown again.
    if (UpdateMemDC(w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        CopyBackground(cache.get(), cr, rect_, 0);
        DrawPicture(cache.get(), PictureRect(CRect(0, 0, w, h)));
        cairo_surface_flush(GetMemSurface());
    }
    ShowFrame(cr, GetMemSurface(), rect_, 0);
}

// --- CPhotoFrame ------------------------------------------------------------------------------

CPhotoFrame::CPhotoFrame(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                         int enabled)
    : MPicture(parent, id, rect, title, visible, enabled) {
    // A control created disabled starts in state 3, the same state SetControlEnabled(0) sets.
    if (!enabled) state_ = 3;
}

int CPhotoFrame::SetPhotoFrame(const char16_t* file, int count) {
    frame_ = LoadSkinImage(file);
    frameCount_ = std::max(1, count);
    UpdateControl(1, 0);
    return frame_ ? 1 : 0;
}

void CPhotoFrame::SetState(int state) {
    if (state == state_) return;
    state_ = state;
    // The cached frames do not depend on the state; only the frame ShowFrame picks does.
    UpdateControl(0, 0);
}

void CPhotoFrame::SetControlEnabled(int enabled) {
    MControl::SetControlEnabled(enabled);
    SetState(enabled ? 0 : 3);
}

long CPhotoFrame::OnControlMouseMove(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    // The next state comes from PushButtonStep; a move sends no notification and returns whether
    // the point is inside.
    SetState(PushButtonStep(state_, pressedInside_ != 0, PushEvent::Move, rect_.PtInRect(pt)).state);
    return rect_.PtInRect(pt);
}

long CPhotoFrame::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    const PushStep s = PushButtonStep(state_, true, PushEvent::Press, rect_.PtInRect(pt));
    SetState(s.state);
    if (s.notifyPress) SendMessageW(NOTIFY_PRESS, 0, 0);
    return s.notifyPress;
}

long CPhotoFrame::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    const PushStep s = PushButtonStep(state_, false, PushEvent::Release, rect_.PtInRect(pt));
    SetState(s.state);
    if (s.notifyClick) SendMessageW(NOTIFY_CLICK, 0, 0);
    return rect_.PtInRect(pt);
}

void CPhotoFrame::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // Builds four frames side by side, one per state; each gets its own copy of the background,
    // the picture and one cell of the frame strip.
    if (UpdateMemDC(w * 4, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        for (int i = 0; i < 4; ++i) {
            CopyBackground(cache.get(), cr, rect_, i);
            const CRect f = FrameRect(rect_, i);
            DrawPicture(cache.get(), PictureRect(f));
            if (frame_) {
                const int fw = frame_->Width() / frameCount_;
                // States beyond the strip reuse its last cell: with two cells, frames 0 and 1 use
                // cells 0 and 1, and frames 2 and 3 both use cell 1.
                const int k = std::min(i, frameCount_ - 1);
                if (fw > 0) MRender::DrawImage(cache.get(), frame_->Frame(0), f, k * fw, 0, fw, frame_->Height());
            }
        }
        cairo_surface_flush(GetMemSurface());
    }
    ShowFrame(cr, GetMemSurface(), rect_, state_);
}

// --- CSliderPicture ---------------------------------------------------------------------------

CSliderPicture::CSliderPicture(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                               int enabled)
    : MPicture(parent, id, rect, title, visible, enabled) {}

void CSliderPicture::InitControl(PaintManager* manager) {
    MPicture::InitControl(manager);
    SetRunTimer(1);
    AddMTimer();
}

void CSliderPicture::SetRun(int run, SLIDER_MODE mode) {
    if (!enabled_) return;
    // A mode outside SLIDER_FROM_LEFT to SLIDER_FROM_RIGHT stops at once with the whole picture
    // shown, the same as run 0.
    if (run && mode >= SLIDER_FROM_LEFT && mode <= SLIDER_FROM_RIGHT) {
        running_ = 1;
        slide_ = mode;
        progress_ = 0;
    } else {
        running_ = 0;
        progress_ = 100;
    }
    UpdateControl(0, 0);
}

long CSliderPicture::OnControlTimer() {
    if (!running_) return 0;
    // Progress rises one percent per tick, so a slide takes 100 ticks.
    if (++progress_ >= 100) {
        progress_ = 100;
        running_ = 0;
    }
    UpdateControl(0, 0);
    return 1;
}

void CSliderPicture::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // Frame 0: the background alone; frame 1: with the picture.
    if (UpdateMemDC(w * 2, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        CopyBackground(cache.get(), cr, rect_, 0);
        CopyBackground(cache.get(), cr, rect_, 1);
        DrawPicture(cache.get(), PictureRect(FrameRect(rect_, 1)));
        cairo_surface_flush(GetMemSurface());
    }
    if (progress_ >= 100) {
        ShowFrame(cr, GetMemSurface(), rect_, 1);
        return;
    }
    ShowFrame(cr, GetMemSurface(), rect_, 0);
    // The part of the picture that has entered, taken from its far side, at the edge it enters from.
    const int vw = w * progress_ / 100, vh = h * progress_ / 100;
    if (slide_ == SLIDER_FROM_LEFT && vw > 0)
        MRender::DrawImage(cr, GetMemSurface(), CRect::FromSize(rect_.left, rect_.top, vw, h), w + w - vw, 0, vw, h);
    else if (slide_ == SLIDER_FROM_RIGHT && vw > 0)
        MRender::DrawImage(cr, GetMemSurface(), CRect::FromSize(rect_.right - vw, rect_.top, vw, h), w, 0, vw, h);
    else if (slide_ == SLIDER_FROM_TOP && vh > 0)
        MRender::DrawImage(cr, GetMemSurface(), CRect::FromSize(rect_.left, rect_.top, w, vh), w, h - vh, w, vh);
}

// --- CGifPicture ------------------------------------------------------------------------------

CGifPicture::CGifPicture(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                         int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    count_ = 1;
}

int CGifPicture::SetImage(const char16_t* file, int count) {
    // After a failed load frames_ is 0, so every frame method below does nothing.
    if (!MControlFont::SetImage(file, count)) {
        frames_ = 0;
        return 0;
    }
    frames_ = image_->image->FrameCount();
    active_ = 0;
    UpdateControl(0, 0);
    return 1;
}

void CGifPicture::InitControl(PaintManager* manager) {
    MControlFont::InitControl(manager);
    SetRunTimer(1);
    AddMTimer();
}

void CGifPicture::SetRunState(int run, int frame) {
    // Needs at least two frames; the frame is clamped and the tick count restarts, so the next
    // step comes five ticks later.
    if (frames_ <= 1) return;
    active_ = std::clamp(frame, 0, frames_ - 1);
    running_ = run ? 1 : 0;
    ticks_ = 0;
    UpdateControl(0, 0);
}

void CGifPicture::SelectActiveFrame(int frame) {
    if (frames_ <= 0) return;
    active_ = std::clamp(frame, 0, frames_ - 1);
    UpdateControl(0, 0);
}

void CGifPicture::ActiveNextFrame() {
    if (frames_ <= 0) return;
    // Wraps around: with 3 frames, frame 2 is followed by frame 0.
    active_ = (active_ + 1) % frames_;
    UpdateControl(0, 0);
}

long CGifPicture::OnControlTimer() {
    if (!running_) return 0;
    if (++ticks_ % 5 == 0) ActiveNextFrame();
    return 1;
}

long CGifPicture::OnControlMouseMove(unsigned, CPoint pt) {
    const bool inside = rect_.PtInRect(pt);
    // Acts only while mouseActive_ is set and only when the pointer crosses the edge: entering
    // plays from frame 0 and leaving stops on frame 0. The move is never reported as handled.
    if (!mouseActive_ || inside == inside_) return 0;
    inside_ = inside;
    SetRunState(inside ? 1 : 0, 0);
    return 0;
}

void CGifPicture::DrawControl(cairo_t* cr, CRect) {
    if (rect_.IsRectEmpty() || !image_) return;
    const Image* gif = image_->image;
    // The active frame is stretched over the whole control and drawn straight onto cr, with no
    // cache and no background copy.
    MRender::DrawImage(cr, gif->Frame(active_), rect_, 0, 0, gif->Width(), gif->Height());
}

void RegisterPictureControls() {
    ControlFactory::Register(u"MPicture", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<MPicture>(p, id, r, t, v, e);
    });
    ControlFactory::Register(u"CPhotoFrame", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CPhotoFrame>(p, id, r, t, v, e);
    });
    ControlFactory::Register(u"CSliderPicture", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CSliderPicture>(p, id, r, t, v, e);
    });
    ControlFactory::Register(u"CGifPicture", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CGifPicture>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
