// The recipes that draw each kind of skin picture, frame by frame, at 1x coordinates.
#pragma once

#include <cairo.h>

#include <string>

#include "skin/icon_source.h"
#include "skin/picture_table.h"

namespace vantrel::skin {

// True when `look` names a recipe.
bool IsKnownLook(const std::string& look);
// Draws every frame of the entry side by side, frame k at x = k * width. Nothing for an unknown look.
void DrawPicture(cairo_t* cr, const PictureEntry& entry, const IconSource& icons);

} // namespace vantrel::skin
