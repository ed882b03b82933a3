/*
 * A colour picker made of a hue-by-lightness field and a saturation bar, both drawn by scaling
 * parts of one off-screen bitmap. The bar's columns are rebuilt for the current hue and lightness.
 * Presses and drags turn points into hsl_ units (hue 0 .. 360, lightness 20 .. 200, saturation 0
 * .. 200) and move the thumb. A press sends NOTIFY_COLOR when the colour differs from reported_.
 */
#include "pelta/keyboard/hsl_palette.h"

#include <algorithm>

#include "pelta/core/factory.h"
#include "pelta/core/messages.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/draw_support.h"

namespace Pelta {

MPalette::MPalette(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1), reported_(HslToColor(hsl_)) {
    Layout(rect); // usable before its first SetControlRect
}

void MPalette::Layout(CRect rect) {
    rect_ = rect;
    // With rect (0, 0, 300, h) and barWidth_ 20, the field spans x 0 .. 258 and the bar 264 ..
    // 300. The bar's 16 pixels past barWidth_ hold its thumb picture.
    paletteRect_ = CRect(rect.left, rect.top, rect.right - barWidth_ - 22, rect.top + paletteHeight_);
    barRect_ = CRect(rect.right - barWidth_ - 16, rect.top, rect.right, rect.top + paletteHeight_);
    PlaceThumb();
}

void MPalette::InitControl(PaintManager*) {
    EnsureBitmap();
    UpdatePaletteData();
    UpdateBarData();
}

void MPalette::EnsureBitmap() {
    if (bitmap_) return;
    bitmap_ = CreateArgbSurface(kBitmapWidth, kBitmapHeight);
    if (!bitmap_) return;
    ContextPtr cr(cairo_create(bitmap_.get()));
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_paint(cr.get());
    cairo_surface_flush(bitmap_.get());
}

void MPalette::Store(int x, int y, COLORREF colour) {
    // Black is written as the darkest red, so it is never the window's transparent key.
    if (colour == 0) colour = MakeColorref(1, 0, 0);
    auto* data = cairo_image_surface_get_data(bitmap_.get());
    *reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(bitmap_.get()) + x * 4) =
        0xFF000000u | (static_cast<uint32_t>(RedOf(colour)) << 16) | (static_cast<uint32_t>(GreenOf(colour)) << 8) |
        static_cast<uint32_t>(BlueOf(colour));
}

void MPalette::UpdatePaletteData() {
    EnsureBitmap();
    if (!bitmap_) return;
    // Cairo needs a flush before its image data is written directly and mark_dirty afterwards, or
    // it may keep using stale pixels.
    cairo_surface_flush(bitmap_.get());
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 360; ++j) Store(j, i, HslToColor(HslFraction{j / 360.0, 1.0, i / 200.0}));
    cairo_surface_mark_dirty(bitmap_.get());
}

void MPalette::UpdateBarData() {
    EnsureBitmap();
    if (!bitmap_) return;
    cairo_surface_flush(bitmap_.get());
    const int last = std::min(kBitmapWidth, kBarColumn + barWidth_);
    for (int x = kBarColumn; x < last; ++x)
        for (int j = 0; j < 200; ++j)
            Store(x, j, HslToColor(HslFraction{hsl_.hue / 360.0, j / 200.0, hsl_.lightness / 200.0}));
    cairo_surface_mark_dirty(bitmap_.get());
}

COLORREF MPalette::BitmapColorAt(int x, int y) const {
    if (!bitmap_ || x < 0 || y < 0 || x >= kBitmapWidth || y >= kBitmapHeight) return 0;
    const auto* data = cairo_image_surface_get_data(bitmap_.get());
    const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(bitmap_.get()) + x * 4);
    return MakeColorref(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
}

int MPalette::SetThumbImage(const char16_t* file) {
    // A null name becomes empty, LoadSkinImage returns null and no bar thumb is drawn; the result
    // is 0 either way.
    barThumb_ = KeyboardDraw::LoadSkinImage(file ? file : u"");
    return 0;
}

void MPalette::SetPalletHeight(int height) {
    paletteHeight_ = height;
    UpdateControl(1, 0);
}

void MPalette::PlaceThumb() {
    const int width = paletteRect_.Width();
    // This is the inverse of MapField: lightness 20 .. 200 maps onto the field height, and
    // anything below 20 is pinned to the top. With paletteHeight_ 180, lightness 110 puts the
    // thumb 90 below the top.
    thumb_.x = paletteRect_.left + width * hsl_.hue / 360;
    thumb_.y = std::max(paletteRect_.top, paletteRect_.top + (hsl_.lightness - 20) * paletteHeight_ / 180);
}

void MPalette::SetControlRect(CRect rect) {
    Layout(rect);
    UpdatePaletteData();
    UpdateBarData();
    UpdateControl(1, 0);
}

void MPalette::SetSelectColor(COLORREF colour) {
    // Setting reported_ here means a later press notifies only if it moves away from this colour;
    // this call itself sends nothing.
    hsl_ = ColorToHslUnits(colour);
    PlaceThumb();
    reported_ = colour;
    UpdateBarData();
    UpdateControl(1, 0);
}

void MPalette::MapField(CPoint pt) {
    const int width = std::max(1, paletteRect_.Width()), height = std::max(1, paletteHeight_);
    thumb_ = {std::clamp(pt.x, paletteRect_.left, paletteRect_.right - 1),
              std::clamp(pt.y, paletteRect_.top, paletteRect_.bottom - 1)};
    hsl_.hue = std::clamp((thumb_.x - paletteRect_.left) * 360 / width, 0, 360);
    // With a field 258 wide and 180 high, a point 129 across and 90 down gives hue 180 and
    // lightness 110.
    hsl_.lightness = std::clamp((thumb_.y - paletteRect_.top) * 180 / height + 20, 20, 200);
    // The bar is rebuilt because its colours depend on hue and lightness.
    UpdateBarData();
}

void MPalette::MapBar(CPoint pt) {
    const int s = (pt.y - barRect_.top) * 200 / std::max(1, paletteHeight_);
    // Values below 1 become 0 and values above 199 become 200. The bar needs no rebuild, since
    // saturation only picks a row of it.
    hsl_.saturation = s < 1 ? 0 : s > 199 ? 200 : s;
}

long MPalette::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_ || !rect_.PtInRect(pt)) return 0;
    // A press inside the control but outside both parts starts no drag, yet it is still handled
    // and repainted.
    fieldDrag_ = barDrag_ = false;
    if (paletteRect_.PtInRect(pt)) {
        MapField(pt);
        fieldDrag_ = true;
    } else if (barRect_.PtInRect(pt)) {
        MapBar(pt);
        UpdateControl(1, 0);
        barDrag_ = true;
    }
    const COLORREF colour = GetSelectColor();
    if (colour != reported_) {
        reported_ = colour;
        SendMessageW(NOTIFY_COLOR, colour, 0);
    }
    UpdateControl(1, 0);
    return 1;
}

long MPalette::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!enabled_) return 0;
    if (fieldDrag_ && (flags & MK_LBUTTON)) {
        if (!paletteRect_.PtInRect(pt)) return 1;
        MapField(pt);
        UpdateControl(1, 0);
        return 1;
    }
    if (barDrag_) {
        MapBar(pt);
        SendMessageW(NOTIFY_COLOR, 0, 0);
        UpdateControl(1, 0);
        return 1;
    }
    return rect_.PtInRect(pt) ? 1 : 0;
}

long MPalette::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    fieldDrag_ = barDrag_ = false;
    UpdateControl(1, 0);
    return rect_.PtInRect(pt) ? 1 : 0;
}

void MPalette::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0 || !bitmap_) return;
    if (UpdateMemDC(w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        cairo_t* c = cache.get();
        KeyboardDraw::CopyBackground(c, cr, rect_, 0);
        // The field from lightness 0.1 down, then the bar, both smoothly scaled into place.
        MRender::DrawImage(c, bitmap_.get(), CRect(0, 0, paletteRect_.Width(), paletteHeight_), 0, 20, 360, 180);
        MRender::DrawImage(c, bitmap_.get(),
                           CRect::FromSize(barRect_.left - rect_.left, barRect_.top - rect_.top, barWidth_, paletteHeight_),
                           kBarColumn, 0, barWidth_, 200);
        // The 8-pixel ring is centred on thumb_ and followed by a grey ring one pixel down and
        // right.
        const double tx = thumb_.x - rect_.left - 4, ty = thumb_.y - rect_.top - 4;
        KeyboardDraw::DrawCircleOutline(c, tx, ty, 8, 0xFEFFFFFF);
        KeyboardDraw::DrawCircleOutline(c, tx + 1, ty + 1, 8, 0xFE808080);
        if (!enabled_) MRender::DrawColor(c, CRect(0, 0, w, h), 0x0A808080);
        cairo_surface_flush(GetMemSurface());
    }
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
    if (barThumb_) {
        const int fw = barThumb_->Width() / 4, fh = barThumb_->Height();
        if (fw > 0) {
            // Saturation 0 .. 200 maps down the bar: with paletteHeight_ 200, saturation 100
            // centres the picture 100 below the top, just right of the bar strip.
            const int cy = rect_.top + paletteHeight_ * hsl_.saturation / 200;
            // Kept inside the control: what is drawn outside it would not be cleared by its repaints.
            cairo_save(cr);
            cairo_rectangle(cr, rect_.left, rect_.top, rect_.Width(), rect_.Height());
            cairo_clip(cr);
            MRender::DrawImage(cr, barThumb_->Frame(0), CRect::FromSize(barRect_.left + barWidth_, cy - fh / 2, fw, fh), 0,
                               0, fw, fh);
            cairo_restore(cr);
        }
    }
}

void RegisterPalette() {
    // Lets controls be made by the class name MPalette, the way DPIControl makes its children by
    // name.
    ControlFactory::Register(u"MPalette", [](MObject* parent, unsigned id, CRect rect, const std::u16string& title,
                                             int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<MPalette>(parent, id, rect, title, visible, enabled);
    });
}

} // namespace Pelta
