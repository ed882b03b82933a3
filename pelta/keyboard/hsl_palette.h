// MPalette: a hue (across) by lightness (down) field at full saturation, and a saturation bar for
// the chosen hue and lightness. Hue is kept in degrees (0..360), saturation and lightness x 200.
//
//   event / operation        | effect
//   press in the field       | hue := (x - left) x 360 / field width, lightness := (y - top) x 180 /
//                            | field height + 20, clamped to [0, 360] and [20, 200]; thumb at the point;
//                            | field drag; the bar is recomputed
//   press in the bar         | saturation := (y - top) x 200 / field height (below 1: 0, above 199: 200);
//                            | bar drag
//   after either press       | NOTIFY_COLOR (colour, 0) when the colour differs from the last reported
//   move, field drag, button | as a press in the field when inside it (no notification); else nothing
//   move, bar drag           | as a press in the bar, then NOTIFY_COLOR (0, 0)
//   release                  | both drags end
//   SetSelectColor(c)        | hue, saturation, lightness of c; thumb placed; c is the last reported
// Every handled event repaints (content). Only an enabled control reacts.
//
// The field and bar pixels are computed into a 400 x 360 picture (columns 0..359 the field, 370.. the
// bar) and scaled into place when drawn.
#pragma once

#include <memory>

#include "pelta/core/control_font.h"
#include "pelta/core/image.h"
#include "pelta/keyboard/color_math.h"

namespace Pelta {

class PELTA_API MPalette : public MControlFont {
public:
    static constexpr int kBitmapWidth = 400;
    static constexpr int kBitmapHeight = 360;
    static constexpr int kBarColumn = 370;

    MPalette(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    COLORREF GetSelectColor() const { return HslToColor(hsl_); }
    void SetSelectColor(COLORREF colour);
    int SetThumbImage(const char16_t* file);
    void SetPalletHeight(int height);
    int GetPalletHeight() const { return paletteHeight_; }
    void UpdatePaletteData();
    void UpdateBarData();

    HslUnits GetHsl() const { return hsl_; }
    CRect GetPaletteRect() const { return paletteRect_; }
    CRect GetBarRect() const { return barRect_; }
    CPoint GetThumbPoint() const { return thumb_; }
    // The computed pixel at (x, y) of the picture, as a colour.
    COLORREF BitmapColorAt(int x, int y) const;

    void InitControl(PaintManager* manager) override;
    void SetControlRect(CRect rect) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    void Layout(CRect rect);
    void EnsureBitmap();
    void PlaceThumb();
    void MapField(CPoint pt);
    void MapBar(CPoint pt);
    void Store(int x, int y, COLORREF colour);

    HslUnits hsl_{180, 200, 120};
    int paletteHeight_ = 150;
    int barWidth_ = 16;
    CRect paletteRect_;
    CRect barRect_;
    CPoint thumb_;
    COLORREF reported_;
    bool fieldDrag_ = false;
    bool barDrag_ = false;
    std::unique_ptr<Image> barThumb_;
    SurfacePtr bitmap_;
};

void RegisterPalette();

} // namespace Pelta
