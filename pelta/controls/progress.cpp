/*
 * Implements the progress bar. Each setter stores its value and calls UpdateControl, and
 * DrawControl rebuilds the off-screen surface through Render only when UpdateMemDC returns
 * nonzero, then copies that surface onto the window. Render first copies the pixels already drawn
 * beneath the control, so the pictures blend over the parent. It then draws from the foreground
 * and background pictures, the strip or plain colours. The busy animation registers with the
 * animation tick once, guarded by ticking_, either in SetRun or later in InitControl.
 */
#include "pelta/controls/progress.h"

#include <algorithm>
#include <cstdint>

#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/text.h"

namespace Pelta {

MProgress::MProgress(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, u"", visible, enabled, 1) {
    textColour_ = 0xFF808080;
    // Two frames in the control's strip: Render draws frame 0 as the empty track and frame 1 as
    // the filled part.
    count_ = 2;
}

int MProgress::SetForeGroundImage(const char16_t* file) {
    if (!manager_ || !file) return 0;
    const ImgResInfo* info = manager_->AddImgResInfo(file, 1);
    // A failed load returns before the assignment, so the previous picture stays. The pointer
    // comes from the manager and is not owned here.
    if (!info) return 0;
    fore_ = info;
    UpdateControl(1, 0);
    return 1;
}

int MProgress::SetBackGroundImage(const char16_t* file) {
    if (!manager_ || !file) return 0;
    const ImgResInfo* info = manager_->AddImgResInfo(file, 1);
    if (!info) return 0;
    back_ = info;
    UpdateControl(1, 0);
    return 1;
}

void MProgress::SetProgress(int progress) {
    if (!enabled_ || progress < 0) return;
    progress = std::min(progress, max_);
    // exchange returns the old value, so a repaint is asked for only when the value really
    // changed. For example, 150 with max 100 is stored as 100, and setting 100 again repaints
    // nothing.
    if (progress_.exchange(progress) != progress) UpdateControl(1, 0);
}

void MProgress::SetMaxProgress(int max) {
    // max_ must stay positive because FilledWidth divides by it. The current progress is pulled
    // down so it never exceeds the new max.
    if (max <= 0) return;
    max_ = max;
    if (progress_ > max_) progress_ = max_;
    UpdateControl(1, 0);
}

void MProgress::SetShowText(int show) {
    showText_ = show ? 1 : 0;
    UpdateControl(1, 0);
}

void MProgress::SetRun(int run, int progress) {
    progress_ = std::clamp(progress, 0, max_);
    running_ = run ? 1 : 0;
    ticks_ = 0;
    if (run) {
        SetRunTimer(1);
        // Stopping does not unregister the tick; OnControlTimer then returns 0. Without a manager,
        // registration waits for InitControl.
        if (!ticking_ && manager_) {
            AddMTimer();
            ticking_ = true;
        }
    }
    UpdateControl(1, 0);
}

void MProgress::InitControl(PaintManager*) {
    if (running_ && !ticking_) {
        AddMTimer();
        ticking_ = true;
    }
}

long MProgress::OnControlTimer() {
    // Only ticks 3, 6, 9, … advance. With max 100, the value goes 98 → 99 → 0, so the animation
    // never shows the full bar.
    if (!running_ || ++ticks_ % 3 != 0) return 0;
    const int next = progress_ + 1;
    progress_ = next >= max_ ? 0 : next;
    UpdateControl(1, 0);
    return 1;
}

int MProgress::FilledWidth(int width) const {
    // The product is taken in 64 bits before dividing, so a large width times a large progress
    // cannot overflow int. For example, width 200, progress 37 and max 100 give 74.
    return max_ > 0 ? static_cast<int>(static_cast<int64_t>(width) * std::clamp(progress_.load(), 0, max_) / max_) : 0;
}

void MProgress::Render(cairo_t* screen) {
    const int w = rect_.Width(), h = rect_.Height();
    ContextPtr cr(cairo_create(GetMemSurface()));
    cairo_surface_t* below = cairo_get_target(screen);
    cairo_surface_flush(below);
    // SOURCE replaces the surface's old contents with the screen pixels under the control; the
    // offset -rect_.left, -rect_.top lines them up. OVER is restored afterwards so the bar blends.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), below, -rect_.left, -rect_.top);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    const int filled = FilledWidth(w);
    if (fore_) {
        // The background spans the whole width and the foreground only the filled width, with
        // edge_ passed as the left and right margins of both.
        if (back_)
            MRender::DrawImageFrameMID(cr.get(), back_->image->Frame(0), {0, 0, w, h}, 0, 0, back_->frameWidth,
                                       back_->frameHeight, edge_, 0, edge_, 0);
        if (filled > 0)
            MRender::DrawImageFrameMID(cr.get(), fore_->image->Frame(0), {0, 0, filled, h}, 0, 0, fore_->frameWidth,
                                       fore_->frameHeight, edge_, 0, edge_, 0);
    } else if (image_) {
        // The strip is drawn stripHeight_ pixels tall from the top, not over the full control
        // height.
        DrawFrameGrid(cr.get(), 0, {0, 0, w, stripHeight_}, 2);
        if (filled > 0) DrawFrameGrid(cr.get(), 1, {0, 0, filled, stripHeight_}, 2);
    } else {
        MRender::DrawColor(cr.get(), CRect::FromSize(0, h - 2, w, 1), lineColour_);
        // The line is 1 px at h-2 and the bar is 3 px starting at h-3, so the bar covers the line
        // where filled.
        if (filled > 0) MRender::DrawColor(cr.get(), CRect::FromSize(0, h - 3, filled, 3), barColour_);
    }
    if (showText_) {
        // For example, a title of "Loading " with progress 42 shows "Loading 42%".
        const std::u16string text = title_ + FromUtf8(std::to_string(progress_.load()) + "%");
        MRender::DrawText(cr.get(), {0, 0, w, h}, text, textColour_, GetFontSpec(), {1, 4});
    }
    cairo_surface_flush(GetMemSurface());
}

void MProgress::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(w, h)) Render(cr);
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
}

void RegisterProgressControls() {
    ControlFactory::Register(u"MProgress", [](MObject* parent, unsigned id, CRect rect, const std::u16string&,
                                              int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<MProgress>(parent, id, rect, visible, enabled);
    });
}

} // namespace Pelta
