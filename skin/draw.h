// Drawing primitives shared by the skin's recipes: shapes, fills and crisp outlines in the
// palette's colours.
#pragma once

#include <cairo.h>

#include "skin/style.h"

namespace vantrel::skin {

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    Box Inset(double d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
    double Cx() const { return x + w / 2; }
    double Cy() const { return y + h / 2; }
};

void RoundRect(cairo_t* cr, Box b, double radius);
void SetColour(cairo_t* cr, Rgb c, double alpha = 1);
void FillRound(cairo_t* cr, Box b, double radius, Rgb c, double alpha = 1);
void FillRoundGradient(cairo_t* cr, Box b, double radius, Rgb top, Rgb bottom);
// An outline of `width` lying inside b, so that a 1-pixel line covers whole pixels.
void StrokeRoundInside(cairo_t* cr, Box b, double radius, Rgb c, double width, double alpha = 1);
void FillCircle(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha = 1);
void StrokeCircle(cairo_t* cr, double cx, double cy, double r, Rgb c, double width, double alpha = 1);

// The four looks of a push button: the state shows in fill lightness and outline, not in hue alone.
enum class State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
void DrawButtonBody(cairo_t* cr, Box b, double radius, State s);
// The ink (icons, marks) that goes on a button body in each state.
Rgb InkFor(State s);
double InkAlpha(State s);

} // namespace vantrel::skin
