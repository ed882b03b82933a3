/*
 * Draws a bar of equal segments, one per value from min to max, and fills every segment up to the
 * current level. A caption below the bar shows the title and the level. Clicking a segment sets
 * the level, sends NOTIFY_CLICK with that value and repaints. Drawing goes into a cached surface
 * that is rebuilt only when UpdateMemDC reports it.
 */
#include "pelta/keyboard/level_ctrl.h"

#include <algorithm>
#include <string>

#include "pelta/core/factory.h"
#include "pelta/core/messages.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/draw_support.h"

namespace Pelta {

MLevelCtrl::MLevelCtrl(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {}

// The level is neither clamped nor repainted here, so it can stay outside the new range until
// SetLevelValue.
void MLevelCtrl::SetRangeValue(int minimum, int maximum) {
    min_ = minimum;
    max_ = maximum;
}

void MLevelCtrl::SetLevelValue(int value) {
    // An inverted range has no values; the level then stays where it is.
    if (max_ < min_) return;
    // For range 0..10, a value of 15 becomes 10.
    value = std::clamp(value, min_, max_);
    if (value == level_) return;
    level_ = value;
    UpdateControl(1, 0);
}

CRect MLevelCtrl::SegmentRect(int value) const {
    if (max_ < min_ || value < min_ || value > max_) return {};
    // The count is computed in long long so that max - min + 1 cannot overflow int. Each segment
    // gets the width left after one kGap per segment, divided evenly.
    const long long n = static_cast<long long>(max_) - min_ + 1;
    const long long w = (rect_.Width() - kGap * n) / n;
    // When the bar is too narrow, both the click loop and the drawing loop stop at this empty
    // segment.
    if (w <= 0) return {};
    const int x = static_cast<int>((value - min_) * (w + kGap));
    return CRect::FromSize(rect_.left + x, rect_.top, static_cast<int>(w), kBarHeight);
}

std::u16string MLevelCtrl::Caption() const {
    // The percent sign is added only when max is exactly 100.
    const std::string number = std::to_string(level_) + (max_ == 100 ? "%" : "");
    return title_ + std::u16string(number.begin(), number.end());
}

long MLevelCtrl::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_ || !rect_.PtInRect(pt) || max_ < min_) return 0;
    for (int v = min_; v <= max_; ++v) {
        const CRect segment = SegmentRect(v);
        if (segment.IsRectEmpty()) break;
        if (!segment.PtInRect(pt)) continue;
        // Clicking the segment that is already the level consumes the click without notifying.
        if (v != level_) {
            level_ = v;
            SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(v), 0);
            UpdateControl(1, 0);
        }
        return 1;
    }
    // A click in a gap or below the segments is consumed but changes nothing.
    return 1;
}

void MLevelCtrl::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        cairo_t* c = cache.get();
        // The background is copied first so that the segment colours blend over what lies behind
        // the control.
        KeyboardDraw::CopyBackground(c, cr, rect_, 0);
        for (int v = min_; v <= max_; ++v) {
            const CRect segment = SegmentRect(v).Offset(-rect_.left, -rect_.top);
            if (segment.IsRectEmpty()) break;
            MRender::DrawColor(c, segment, 0xFEA0A0A0);
            // A level at min fills only the first segment; a level below min fills none.
            if (level_ >= v) MRender::DrawColor(c, segment.Inflate(-1), 0xFEFFE100);
        }
        if (showText_)
            MRender::DrawText(c, CRect(0, kBarHeight, w, h), Caption(), textColour_, GetFontSpec(), {1, 4});
        cairo_surface_flush(GetMemSurface());
    }
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
}

void RegisterLevelCtrl() {
    ControlFactory::Register(u"MLevelCtrl", [](MObject* parent, unsigned id, CRect rect, const std::u16string& title,
                                               int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<MLevelCtrl>(parent, id, rect, title, visible, enabled);
    });
}

} // namespace Pelta
