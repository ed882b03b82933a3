// CArea and CTextArea: a coloured rectangle, opaque, framed, or fading from one transparency to
// another over the background. CTextArea adds its title, centred. No input.
#pragma once

#include "pelta/core/control_font.h"

namespace Pelta {

// The look both share.
struct AreaLook {
    COLORREF colour = 0xFFFFFF;
    int startPercent = 80;
    int endPercent = 80;
    int vertical = 1;
    int frame = 0;
    ARGB frameColour = 0xFF050505;
};

// Draws the look into rect: a fade when either transparency is non-zero, else a fill (framed).
PELTA_API void DrawArea(cairo_t* cr, CRect rect, const AreaLook& look);

class PELTA_API CArea : public MControl {
public:
    CArea(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetTransparent(int startPercent, int endPercent, COLORREF colour);
    // direction: 1 vertical fade, 0 horizontal.
    void SetFrame(int frame, ARGB colour, int direction);
    const AreaLook& GetLook() const { return look_; }
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    AreaLook look_;
};

class PELTA_API CTextArea : public MControlFont {
public:
    CTextArea(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetTransparent(int startPercent, int endPercent, COLORREF colour);
    void SetFrame(int frame, ARGB colour, int direction);
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    AreaLook look_;
};

void RegisterAreaControls();

} // namespace Pelta
