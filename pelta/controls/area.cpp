/*
 * Paints a rectangular area from an AreaLook, either as a solid fill with an optional 1 px frame
 * or as the fill drawn through a horizontal or vertical transition. CArea and CTextArea each keep
 * a look; their setters update it and call UpdateControl(1, 0). Their DrawControl paints the whole
 * control rect with the look, and CTextArea then draws its title on top. RegisterAreaControls
 * makes CArea available to the factory by name.
 */
#include "pelta/controls/area.h"

#include <algorithm>

#include "pelta/core/factory.h"

namespace Pelta {

void DrawArea(cairo_t* cr, CRect rect, const AreaLook& look) {
    if (rect.IsRectEmpty()) return;
    const ARGB colour = ArgbFromColorref(look.colour);
    // Any nonzero percent selects the transition path, which ignores the frame. The colour is
    // first painted into an offscreen surface the size of rect, which then serves as the
    // transition's source.
    if (look.startPercent || look.endPercent) {
        SurfacePtr fill = CreateArgbSurface(rect.Width(), rect.Height());
        if (!fill) return;
        ContextPtr fc(cairo_create(fill.get()));
        MRender::DrawColor(fc.get(), CRect(0, 0, rect.Width(), rect.Height()), colour);
        // Flushes the drawing before the surface is read as a source.
        cairo_surface_flush(fill.get());
        const CRect src(0, 0, rect.Width(), rect.Height());
        // Percents are clamped to 0..100, so -20 becomes 0 and 150 becomes 100.
        const int start = std::clamp(look.startPercent, 0, 100), end = std::clamp(look.endPercent, 0, 100);
        if (look.vertical) MRender::DrawVerticalTransition(cr, fill.get(), rect, src, start, end);
        else MRender::DrawHorizontalTransition(cr, fill.get(), rect, src, start, end);
        return;
    }
    if (look.frame) {
        MRender::DrawColor(cr, rect, look.frameColour);
        // The frame colour fills the whole rect, and the inner fill then covers all but a 1 px
        // border. A rect 2 px wide leaves nothing inside, so only the frame colour shows.
        rect = rect.Inflate(-1);
    }
    if (!rect.IsRectEmpty()) MRender::DrawColor(cr, rect, colour);
}

CArea::CArea(MObject* parent, unsigned id, CRect rect, const std::u16string&, int visible, int enabled)
    : MControl(parent, id, rect, visible, enabled, 1) {}

void CArea::SetTransparent(int startPercent, int endPercent, COLORREF colour) {
    look_.startPercent = startPercent, look_.endPercent = endPercent, look_.colour = colour;
    UpdateControl(1, 0);
}

void CArea::SetFrame(int frame, ARGB colour, int direction) {
    look_.frame = frame, look_.frameColour = colour, look_.vertical = direction;
    UpdateControl(1, 0);
}

// The rect passed in is ignored; the whole control rect is drawn.
void CArea::DrawControl(cairo_t* cr, CRect) { DrawArea(cr, rect_, look_); }

CTextArea::CTextArea(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {}

void CTextArea::SetTransparent(int startPercent, int endPercent, COLORREF colour) {
    look_.startPercent = startPercent, look_.endPercent = endPercent, look_.colour = colour;
    UpdateControl(1, 0);
}

void CTextArea::SetFrame(int frame, ARGB colour, int direction) {
    look_.frame = frame, look_.frameColour = colour, look_.vertical = direction;
    UpdateControl(1, 0);
}

void CTextArea::DrawControl(cairo_t* cr, CRect) {
    DrawArea(cr, rect_, look_);
    if (!title_.empty()) MRender::DrawText(cr, rect_, title_, textColour_, GetFontSpec(), {1, 4});
}

void RegisterAreaControls() {
    // Only CArea is registered here; the factory maps the name to a constructor taking the usual
    // control arguments.
    ControlFactory::Register(u"CArea", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CArea>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
