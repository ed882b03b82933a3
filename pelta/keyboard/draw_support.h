// Small drawing and loading helpers the keyboard folder's controls share (in a namespace of their
// own, beside the standard controls' helpers of similar names).
#pragma once

#include <memory>
#include <string_view>

#include "pelta/core/geometry.h"
#include "pelta/core/image.h"
#include "pelta/core/render.h"

namespace Pelta::KeyboardDraw {

// Copies what the window has composed under `rect` so far (the target of `screen`) into the cache
// at (destX, 0), replacing what was there.
void CopyBackground(cairo_t* cache, cairo_t* screen, CRect rect, int destX);

// A picture loaded straight from the skin folder, not shared through the window's image cache.
// Backslashes in the name are folder separators, as in the program's skin names.
std::unique_ptr<Image> LoadSkinImage(std::u16string_view file);

// Draws `image` at its natural size with its top-left at (x, y), showing only the part within clip.
void DrawImageAt(cairo_t* cr, const Image* image, int x, int y);

// A circle outline of `size` pixels inside the box at (x, y), 1-pixel pen, anti-aliased.
void DrawCircleOutline(cairo_t* cr, double x, double y, double size, ARGB colour);

} // namespace Pelta::KeyboardDraw
