/*
 * Helpers for the keyboard controls: copying what lies under a control into its cache, loading a
 * skin picture by name, drawing a picture at its own size and stroking a small circle.
 */
#include "pelta/keyboard/draw_support.h"

#include <string>

#include "pelta/core/manager.h"
#include "pelta/core/text.h"

namespace Pelta::KeyboardDraw {

void CopyBackground(cairo_t* cache, cairo_t* screen, CRect rect, int destX) {
    cairo_surface_t* below = cairo_get_target(screen);
    cairo_surface_flush(below);
    cairo_save(cache);
    cairo_rectangle(cache, destX, 0, rect.Width(), rect.Height());
    cairo_clip(cache);
    // SOURCE replaces the clipped area instead of blending over the old cache.
    cairo_set_operator(cache, CAIRO_OPERATOR_SOURCE);
    // Offsetting the source by (destX - left, -top) puts screen point (left, top) at (destX, 0):
    // with left 100 and destX 120, screen x 100 lands at cache x 120.
    cairo_set_source_surface(cache, below, destX - rect.left, -rect.top);
    cairo_paint(cache);
    cairo_restore(cache);
}

std::unique_ptr<Image> LoadSkinImage(std::u16string_view file) {
    if (file.empty()) return nullptr;
    std::string name = ToUtf8(file);
    for (char& c : name)
        if (c == '\\') c = '/';
    return Image::LoadFromFile(Manager::GetSkinFolder() / name);
}

void DrawImageAt(cairo_t* cr, const Image* image, int x, int y) {
    if (!image) return;
    MRender::DrawImage(cr, image->Frame(0), CRect::FromSize(x, y, image->Width(), image->Height()), 0, 0,
                       image->Width(), image->Height());
}

void DrawCircleOutline(cairo_t* cr, double x, double y, double size, ARGB colour) {
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    MRender::SetSource(cr, colour);
    cairo_set_line_width(cr, 1.0);
    cairo_new_path(cr);
    cairo_arc(cr, x + size / 2, y + size / 2, size / 2, 0, 6.283185307179586);
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace Pelta::KeyboardDraw
