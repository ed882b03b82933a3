/*
 * Implements the skin's drawing primitives on a cairo context. RoundRect builds the path that the
 * fill and stroke helpers then paint. DrawButtonBody, InkFor and InkAlpha map each push-button
 * State to its body look, ink colour and ink opacity.
 */
#include "skin/draw.h"

#include <algorithm>
#include <cmath>

namespace vantrel::skin {

void RoundRect(cairo_t* cr, Box b, double radius) {
    // The radius is clamped to half of each side and to zero, so a radius that is too large gives
    // a pill or a circle instead of crossing arcs. Example: a 10 x 6 box with radius 8 uses r = 3.
    const double r = std::max(0.0, std::min({radius, b.w / 2, b.h / 2}));
    // Starting a new sub-path keeps the first arc from being joined by a line to the current
    // point. The arcs then run clockwise from the top-right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, b.x + b.w - r, b.y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, b.x + b.w - r, b.y + b.h - r, r, 0, M_PI / 2);
    cairo_arc(cr, b.x + r, b.y + b.h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, b.x + r, b.y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void SetColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.R(), c.G(), c.B(), alpha); }

void FillRound(cairo_t* cr, Box b, double radius, Rgb c, double alpha) {
    RoundRect(cr, b, radius);
    SetColour(cr, c, alpha);
    cairo_fill(cr);
}

void FillRoundGradient(cairo_t* cr, Box b, double radius, Rgb top, Rgb bottom) {
    // The gradient runs vertically in user space from the box's top to its bottom, so it follows
    // the box wherever it lies. The pattern is released only after the fill has used it.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, b.y, 0, b.y + b.h);
    cairo_pattern_add_color_stop_rgb(p, 0, top.R(), top.G(), top.B());
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.R(), bottom.G(), bottom.B());
    RoundRect(cr, b, radius);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void StrokeRoundInside(cairo_t* cr, Box b, double radius, Rgb c, double width, double alpha) {
    // Insetting the path by half the width, and shrinking the radius to match, puts the stroke's
    // outer edge on b. Example: width 1 on a box at x = 10 strokes along 10.5 and covers 10 to 11.
    RoundRect(cr, b.Inset(width / 2), std::max(0.0, radius - width / 2));
    SetColour(cr, c, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void FillCircle(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    SetColour(cr, c, alpha);
    cairo_fill(cr);
}

void StrokeCircle(cairo_t* cr, double cx, double cy, double r, Rgb c, double width, double alpha) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    SetColour(cr, c, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void DrawButtonBody(cairo_t* cr, Box b, double radius, State s) {
    using namespace colour;
    switch (s) {
    case State::Normal:
        FillRoundGradient(cr, b, radius, Rgb{0x2F3946}, kRaised);
        StrokeRoundInside(cr, b, radius, kLine, shape::kLineWidth);
        break;
    case State::Hover:
        FillRoundGradient(cr, b, radius, Rgb{0x3D4857}, kRaisedHover);
        StrokeRoundInside(cr, b, radius, kAccent, shape::kLineWidth);
        break;
    case State::Pressed:
        // Pressed and disabled bodies are flat; the pressed body takes the wider focus outline.
        FillRound(cr, b, radius, kRaisedPressed);
        StrokeRoundInside(cr, b, radius, kAccent, shape::kFocusWidth);
        break;
    case State::Disabled:
        FillRound(cr, b, radius, kDisabledFill);
        StrokeRoundInside(cr, b, radius, kDisabledLine, shape::kLineWidth);
        break;
    }
}

Rgb InkFor(State s) {
    switch (s) {
    case State::Normal: return colour::kText;
    case State::Hover: return colour::kAccentBright;
    case State::Pressed: return colour::kAccent;
    case State::Disabled: return colour::kTextDisabled;
    }
    // Reached only for a value outside the four enumerators.
    return colour::kText;
}

// Normal ink is slightly translucent; every other state draws at full opacity.
double InkAlpha(State s) { return s == State::Normal ? 0.88 : 1.0; }

} // namespace vantrel::skin
