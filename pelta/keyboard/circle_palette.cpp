/*
 * Draws a colour-wheel picture with a draggable thumb, and reads the chosen colour from the
 * wheel's pixels. SetImage registers the picture with the paint manager and marks the private
 * wheel surface stale. WheelColorAt rebuilds that surface at control size whenever it is stale or
 * the size has changed, then samples one pixel. The mouse handlers and SetSelectColor move the
 * thumb. MoveThumbPos also notifies the owner, while SetSelectColor searches the wheel for the
 * nearest colour and does not notify.
 */
#include "pelta/keyboard/circle_palette.h"

#include <cmath>
#include <cstdlib>

#include "pelta/core/factory.h"
#include "pelta/core/messages.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/draw_support.h"

namespace Pelta {

CirclePalette::CirclePalette(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                             int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    count_ = 1;
    // The thumb starts as a 10 x 10 square offset 100,30 from the control's top-left corner;
    // SetControlRect uses the same formula.
    thumb_ = CRect(rect.left + 100, rect.top + 30, rect.left + 110, rect.top + 40);
}

int CirclePalette::SetImage(const char16_t* file, int count) {
    // The manager owns the image record; this control keeps only a pointer to it, along with its
    // frame size and count.
    if (!manager_ || !file) return 0;
    const ImgResInfo* info = manager_->AddImgResInfo(file, count);
    if (!info) return 0;
    image_ = info;
    imagePath_ = file;
    frameWidth_ = info->frameWidth;
    frameHeight_ = info->frameHeight;
    count_ = info->count;
    wheelStale_ = true; // no repaint: the next one shows it
    return 1;
}

void CirclePalette::SetControlRect(CRect rect) {
    rect_ = rect;
    thumb_ = CRect(rect.left + 100, rect.top + 30, rect.left + 110, rect.top + 40);
    wheelStale_ = true;
    UpdateControl(1, 0);
}

// Distance from the control's centre, truncated: dx 3 and dy 4 give 5. The centre uses integer
// halves, so a width of 131 puts it at left + 65.
int CirclePalette::GetDistanse(CPoint pt) const {
    const double dx = pt.x - (rect_.left + rect_.Width() / 2);
    const double dy = pt.y - (rect_.top + rect_.Height() / 2);
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

void CirclePalette::RenderWheel() {
    const int w = rect_.Width(), h = rect_.Height();
    wheelStale_ = false;
    wheel_ = CreateArgbSurface(w, h);
    if (!wheel_ || !image_) return;
    ContextPtr cr(cairo_create(wheel_.get()));
    // The wheel is scaled the same way as in DrawControl, so each sampled pixel matches what is
    // shown on screen at that point.
    MRender::DrawImage(cr.get(), image_->image->Frame(0), CRect(0, 0, w, h), 0, 0, frameWidth_, frameHeight_);
    cairo_surface_flush(wheel_.get());
}

std::optional<COLORREF> CirclePalette::WheelColorAt(CPoint pt) {
    // A resize without SetControlRect is caught by comparing the surface size with the rect.
    if (wheelStale_ || !wheel_ || cairo_image_surface_get_width(wheel_.get()) != rect_.Width() ||
        cairo_image_surface_get_height(wheel_.get()) != rect_.Height())
        RenderWheel();
    if (!wheel_ || !image_) return std::nullopt;
    const int x = pt.x - rect_.left, y = pt.y - rect_.top;
    if (x < 0 || y < 0 || x >= rect_.Width() || y >= rect_.Height()) return std::nullopt;
    const unsigned char* data = cairo_image_surface_get_data(wheel_.get());
    // Cairo ARGB32 pixels are native 32-bit words with alpha in the top byte and red in bits
    // 16..23; the stride allows for padding at the end of each row.
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(wheel_.get()) + x * 4);
    const unsigned alpha = pixel >> 24;
    if (alpha == 0) return std::nullopt; // a transparent corner of the picture is not the wheel
    // Premultiplied to plain channels.
    auto channel = [&](int shift) { return static_cast<int>((((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha); };
    return MakeColorref(channel(16), channel(8), channel(0));
}

void CirclePalette::MoveThumbPos(CPoint pt) {
    const CRect candidate(pt.x - 5, pt.y - 5, pt.x + 5, pt.y + 5);
    // The radius test runs before the pixel read, which may first have to rebuild the wheel.
    if (GetDistanse(pt) > kWheelRadius) return;
    const std::optional<COLORREF> colour = WheelColorAt(pt);
    if (!colour) return;
    // last_ moves even when the thumb does not, so the drag step is always measured from the last
    // accepted point.
    last_ = pt;
    // When the rectangle is unchanged, colour_ keeps its old value and no repaint or notification
    // happens.
    if (candidate == thumb_) return;
    thumb_ = candidate;
    colour_ = *colour;
    UpdateControl(1, 0);
    SendMessageW(NOTIFY_COLOR, 0, static_cast<long>(colour_));
}

bool CirclePalette::SetSelectColor(COLORREF colour) {
    if (rect_.IsRectEmpty()) return false;
    // COLORREF keeps red in the low byte and blue in bits 16..23.
    const long r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    std::optional<CPoint> best;
    long bestDistance = 0;
    // A whole search of the wheel is a few thousand pixels: cheap next to a click.
    for (int y = rect_.top; y < rect_.bottom; y += 2)
        for (int x = rect_.left; x < rect_.right; x += 2) {
            // The search stays 3 px inside the radius that MoveThumbPos accepts.
            if (GetDistanse({x, y}) > kWheelRadius - 3) continue;
            const std::optional<COLORREF> at = WheelColorAt({x, y});
            if (!at) continue;
            const long dr = static_cast<long>(*at & 0xFF) - r, dg = static_cast<long>((*at >> 8) & 0xFF) - g,
                       db = static_cast<long>((*at >> 16) & 0xFF) - b;
            const long d = dr * dr + dg * dg + db * db;
            // With the strict less-than, the first point found in row order wins a tie of squared
            // RGB distance.
            if (!best || d < bestDistance) best = CPoint{x, y}, bestDistance = d;
        }
    if (!best) return false;
    last_ = *best;
    thumb_ = CRect(best->x - 5, best->y - 5, best->x + 5, best->y + 5);
    // The colour stored is the one requested, not the wheel colour found at the point.
    colour_ = colour;
    UpdateControl(1, 0);
    return true;
}

long CirclePalette::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    // A press away from the thumb still moves the thumb there but does not start a drag.
    if (thumb_.PtInRect(pt)) mouse_ = 2;
    MoveThumbPos(pt);
    return 1;
}

long CirclePalette::OnControlMouseMove(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    if (mouse_ == 2) {
        // From last_ (100,50), a move to (104,55) is ignored (4 and 5 are both under 6), while a
        // move to (106,50) is accepted.
        if (std::abs(pt.x - last_.x) >= kDragStep || std::abs(pt.y - last_.y) >= kDragStep) MoveThumbPos(pt);
        return 1;
    }
    // The hover state is tracked without a repaint.
    mouse_ = thumb_.PtInRect(pt) ? 1 : 0;
    return rect_.PtInRect(pt) ? 1 : 0;
}

long CirclePalette::OnControlLButtonUp(unsigned, CPoint pt) {
    // Release ends the drag even when the control is disabled.
    mouse_ = thumb_.PtInRect(pt) ? 1 : 0;
    return rect_.PtInRect(pt) ? 1 : 0;
}

void CirclePalette::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        KeyboardDraw::CopyBackground(cache.get(), cr, rect_, 0);
        if (image_)
            MRender::DrawImage(cache.get(), image_->image->Frame(0), CRect(0, 0, w, h), 0, 0, frameWidth_,
                               frameHeight_);
        // The outlines are placed relative to the cache, whose origin is the control's top-left;
        // the grey one is offset 1 px to give a shadow.
        const double tx = thumb_.left - rect_.left, ty = thumb_.top - rect_.top;
        KeyboardDraw::DrawCircleOutline(cache.get(), tx, ty, 8, 0xFEFFFFFF);
        KeyboardDraw::DrawCircleOutline(cache.get(), tx + 1, ty + 1, 8, 0xFE808080);
        cairo_surface_flush(GetMemSurface());
    }
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
}

void RegisterCirclePalette() {
    ControlFactory::Register(u"CirclePalette", [](MObject* parent, unsigned id, CRect rect, const std::u16string& title,
                                                  int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<CirclePalette>(parent, id, rect, title, visible, enabled);
    });
}

} // namespace Pelta
