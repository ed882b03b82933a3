/*
 * Draws a horizontal slider whose value progress_ stays within min_ to max_, with the thumb placed
 * linearly along the width. ChangeProgress is the single place where the value is clamped, stored
 * and repainted, and it reports whether anything changed so that callers notify only on change.
 * Mouse input runs through InputStep over the Normal, Hot, Pressed and Dragging states. Jumps and
 * drags send NOTIFY_POSITION, while a release or a wheel step sends NOTIFY_CLICK. As with the
 * scroll bar, drawing caches a normal and a hot frame side by side.
 */
#include "pelta/controls/slider.h"

#include <algorithm>
#include <cstdint>

#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/text.h"

namespace Pelta {

namespace {
constexpr int kTrackX = 12, kTrackY = 15, kFillX = 10;
constexpr ARGB kEmptyTrack = 0xFF505050, kFilledTrack = 0xFFFFE100, kThumb = 0xFFC8C8C8, kThumbHot = 0xFFFFFFFF;
} // namespace

MSlider::MSlider(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, u"", visible, enabled, 1) {
    textColour_ = 0xFF050505;
    count_ = 1;
}

int MSlider::SetImage(const char16_t* file, int count) { return MControlFont::SetImage(file, count > 0 ? count : 1); }

int MSlider::SetThumbImage(const char16_t* file) {
    if (!manager_ || !file) return 0;
    const ImgResInfo* info = manager_->AddImgResInfo(file, 4);
    if (!info) return 0;
    thumb_ = info;
    thumbWidth_ = info->frameWidth;
    thumbHeight_ = info->frameHeight;
    UpdateControl(1, 0);
    return 1;
}

// --- values -----------------------------------------------------------------------------------

bool MSlider::ChangeProgress(int progress) {
    // The upper bound is max(min_, max_), so the clamp has a valid range even if max_ were below
    // min_.
    progress = std::clamp(progress, min_, std::max(min_, max_));
    if (progress == progress_) return false;
    progress_ = progress;
    UpdateControl(1, 0);
    return true;
}

void MSlider::SetProgress(int progress) {
    // Negative values are ignored here, while ChangeProgress itself accepts them when min_ is
    // negative.
    if (progress < 0) return;
    ChangeProgress(progress);
}

void MSlider::SetMinProgress(int min) {
    min_ = min;
    if (max_ < min_) max_ = min_;
    // A new bound moves the thumb even when the value stays the same, so the slider is repainted
    // if ChangeProgress did not already do it.
    if (!ChangeProgress(progress_)) UpdateControl(1, 0);
}

void MSlider::SetMaxProgress(int max) {
    max_ = max;
    if (min_ > max_) min_ = max_;
    if (!ChangeProgress(progress_)) UpdateControl(1, 0);
}

void MSlider::SetShowText(int show) {
    // Compares truthiness, so 1 and 2 count as the same setting and do not cause a repaint.
    if (!showText_ == !show) return;
    showText_ = show ? 1 : 0;
    UpdateControl(1, 0);
}

CRect MSlider::GetThumbRect() const {
    const int travel = std::max(0, rect_.Width() - thumbWidth_);
    const int span = max_ - min_;
    // Width 200, thumb 20, range 0 to 100 and value 50 give a travel of 180 and x 90.
    const int x = span > 0 ? static_cast<int>(static_cast<int64_t>(travel) * (progress_ - min_) / span) : 0;
    const int trackH = image_ ? frameHeight_ / 2 : 4;
    // Centres the thumb on the track's middle line; the track is half the image frame high, or 4
    // pixels without an image.
    const int y = std::max(0, kTrackY + trackH / 2 - thumbHeight_ / 2);
    return CRect::FromSize(rect_.left + std::clamp(x, 0, travel), rect_.top + y, thumbWidth_, thumbHeight_);
}

int MSlider::ProgressAt(int x) const {
    const int travel = rect_.Width() - thumbWidth_;
    if (travel <= 0) return min_;
    // Scales by max - min + 1 so that the last pixels reach max: with travel 180 over 0 to 100, x
    // 90 gives 50, and x 180 gives 101, which is clamped to 100.
    const int64_t p = min_ + static_cast<int64_t>(x - rect_.left) * (max_ - min_ + 1) / travel;
    return static_cast<int>(std::clamp<int64_t>(p, min_, std::max(min_, max_)));
}

// --- input ------------------------------------------------------------------------------------

void MSlider::SetState(State state) {
    if (state == state_) return;
    const bool wasHot = state_ != Normal, hot = state != Normal;
    state_ = state;
    // As in the scroll bar, only a change between Normal and non-Normal repaints; Pressed counts
    // as non-Normal here.
    if (wasHot != hot) UpdateControl(0, 0);
}

void MSlider::InputStep(Event event, CPoint pt) {
    switch (event) {
    case Event::Move:
        if (state_ == Dragging) {
            // In the Pressed state moves are ignored: the value neither follows the pointer nor
            // changes the hover.
            if (ChangeProgress(ProgressAt(pt.x))) SendMessageW(NOTIFY_POSITION, static_cast<unsigned>(progress_), 0);
        } else if (state_ != Pressed) {
            SetState(GetThumbRect().PtInRect(pt) ? Hot : Normal);
        }
        return;
    case Event::Press:
        if (!rect_.PtInRect(pt)) return;
        if (!GetThumbRect().PtInRect(pt)) {
            if (ChangeProgress(ProgressAt(pt.x))) SendMessageW(NOTIFY_POSITION, static_cast<unsigned>(progress_), 0);
            // After the jump the thumb may land under the pointer, and the press becomes a drag;
            // if it does not, for example because the value was clamped at an end, the press stays
            // Pressed.
            SetState(GetThumbRect().PtInRect(pt) ? Dragging : Pressed);
        } else {
            SetState(Dragging);
        }
        return;
    case Event::Release:
        if (state_ != Dragging && state_ != Pressed) return;
        SetState(GetThumbRect().PtInRect(pt) ? Hot : Normal);
        // The click is sent with the current value even when the press changed nothing.
        SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(progress_), 0);
        return;
    }
}

long MSlider::OnControlMouseMove(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    InputStep(Event::Move, pt);
    return rect_.PtInRect(pt) || state_ == Dragging ? 1 : 0;
}

long MSlider::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    InputStep(Event::Press, pt);
    return 1;
}

long MSlider::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    InputStep(Event::Release, pt);
    return 1;
}

long MSlider::OnControlScroll(int, unsigned down, CPoint) {
    if (!enabled_) return 0;
    // The 64-bit sum keeps a large scale_ from overflowing; wheel down lowers the value and sends
    // NOTIFY_CLICK, not NOTIFY_POSITION.
    const int64_t next = static_cast<int64_t>(progress_) + (down ? -scale_ : scale_);
    if (ChangeProgress(static_cast<int>(std::clamp<int64_t>(next, min_, max_))))
        SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(progress_), 0);
    return 1;
}

void MSlider::SetControlEnabled(int enabled) {
    MControl::SetControlEnabled(enabled);
    // State is cleared directly, so a disabled slider does not stay hot or dragging.
    if (!enabled) state_ = Normal;
}

// --- drawing ----------------------------------------------------------------------------------

void MSlider::RenderFrames(cairo_t* screen) {
    const int w = rect_.Width(), h = rect_.Height();
    ContextPtr cr(cairo_create(GetMemSurface()));
    cairo_surface_t* below = cairo_get_target(screen);
    cairo_surface_flush(below);
    const CRect thumb = GetThumbRect().Offset(-rect_.left, -rect_.top);
    // The filled part of the track ends at the thumb's centre.
    const int fillEnd = thumb.left + thumb.Width() / 2;
    // The title is used as a prefix before the current value.
    const std::u16string text = showText_ ? title_ + FromUtf8(std::to_string(progress_)) : u"";
    for (int j = 0; j < 2; ++j) {
        const int x0 = j * w;
        cairo_save(cr.get());
        cairo_rectangle(cr.get(), x0, 0, w, h);
        cairo_clip(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr.get(), below, x0 - rect_.left, -rect_.top);
        cairo_paint(cr.get());
        cairo_restore(cr.get());
        if (image_) {
            cairo_surface_t* strip = image_->image->Frame(0);
            const int half = frameHeight_ / 2, cap = std::min(6, frameWidth_ / 3);
            // The empty track comes from the lower half of the image and the filled part from the
            // upper half; only the horizontal ends are kept as caps.
            MRender::DrawImageFrameMID(cr.get(), strip, CRect::FromSize(x0 + kTrackX, kTrackY, w - 20, half), 0, half,
                                       frameWidth_, half, cap, 0, cap, 0);
            if (fillEnd > kFillX)
                MRender::DrawImageFrameMID(cr.get(), strip, CRect::FromSize(x0 + kFillX, kTrackY, fillEnd - kFillX, half),
                                           0, 0, frameWidth_, half, cap, 0, cap, 0);
        } else {
            MRender::DrawColor(cr.get(), CRect::FromSize(x0 + kTrackX, kTrackY, w - 20, 4), kEmptyTrack);
            if (fillEnd > kFillX)
                MRender::DrawColor(cr.get(), CRect::FromSize(x0 + kFillX, kTrackY, fillEnd - kFillX, 4), kFilledTrack);
        }
        const CRect knob = thumb.Offset(x0, 0);
        if (thumb_) {
            // The thumb image's frame j matches the cached half: frame 0 is normal and frame 1 is
            // hot.
            MRender::DrawImage(cr.get(), thumb_->image->Frame(0), knob, j * thumb_->frameWidth, 0, thumb_->frameWidth,
                               thumb_->frameHeight);
        } else {
            const double r = std::min(knob.Width(), knob.Height()) / 4.0;
            MRender::SetSource(cr.get(), j ? kThumbHot : kThumb);
            // Without a thumb image, a dot a quarter of the thumb's smaller side in radius is
            // drawn on the track line.
            cairo_arc(cr.get(), knob.left + knob.Width() / 2.0, kTrackY + 2, r, 0, 6.283185307179586);
            cairo_fill(cr.get());
        }
        if (!text.empty())
            MRender::DrawText(cr.get(), CRect::FromSize(x0, h - 20, w, 20), text, textColour_, GetFontSpec(), {1, 4});
    }
    cairo_surface_flush(GetMemSurface());
}

void MSlider::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(w * 2, h)) RenderFrames(cr);
    if (!GetMemSurface()) return;
    // The hot half is shown for Hot and Dragging only; Pressed shows the normal frame.
    MRender::DrawImage(cr, GetMemSurface(), rect_, state_ != Normal && state_ != Pressed ? w : 0, 0, w, h);
}

void RegisterSliderControls() {
    // The title passed to the factory is not used; the slider starts with an empty title.
    ControlFactory::Register(u"MSlider", [](MObject* parent, unsigned id, CRect rect, const std::u16string&, int visible,
                                            int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<MSlider>(parent, id, rect, visible, enabled);
    });
}

} // namespace Pelta
