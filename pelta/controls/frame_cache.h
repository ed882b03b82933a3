// The state-frame cache every skinned control keeps: frames of the control's size side by side,
// each begun from the window picture under the control, then the one of the current state shown.
#pragma once

#include "pelta/core/render.h"
#include "pelta/core/surface.h"

namespace Pelta {

// Copies what is drawn below `rect` on the window (the target of screen) into frame `index` of the
// cache; painting under the other frames is left alone.
inline void CopyBackground(cairo_t* cache, cairo_t* screen, CRect rect, int index) {
    cairo_surface_t* below = cairo_get_target(screen);
    cairo_surface_flush(below);
    const int w = rect.Width(), h = rect.Height();
    cairo_save(cache);
    cairo_rectangle(cache, index * w, 0, w, h);
    cairo_clip(cache);
    cairo_set_operator(cache, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cache, below, index * w - rect.left, -rect.top);
    cairo_paint(cache);
    cairo_restore(cache);
}

// Frame `index` of the cache (control-sized frames) drawn at rect.
inline void ShowFrame(cairo_t* screen, cairo_surface_t* cache, CRect rect, int index) {
    if (!cache) return;
    MRender::DrawImage(screen, cache, rect, index * rect.Width(), 0, rect.Width(), rect.Height());
}

// Frame `index` of the cache as a rect in cache coordinates.
inline CRect FrameRect(CRect rect, int index) { return CRect::FromSize(index * rect.Width(), 0, rect.Width(), rect.Height()); }

} // namespace Pelta

#include <memory>
#include <string>

#include "pelta/core/image.h"
#include "pelta/core/manager.h"
#include "pelta/core/text.h"

namespace Pelta {

// A picture loaded straight from the skin folder and owned by the control (not shared through the
// window's cache). Null when the name is empty or the file does not load.
inline std::unique_ptr<Image> LoadSkinImage(const char16_t* file) {
    if (!file || !*file) return nullptr;
    return Image::LoadFromFile(Manager::GetSkinFolder() / ToUtf8(file));
}

} // namespace Pelta
