/*
 * Draws every named look of the skin as a horizontal strip of equal frames. DrawPicture finds the
 * entry's look in the Recipes table. For each frame k it shifts the origin right by k frame
 * widths, clips to that frame and calls the recipe with a Frame whose box starts at the origin.
 * Recipes read the frame index as a state: four-state strips cycle normal, hover, pressed and
 * disabled through StateOf, and eight-state strips add the checked half through CheckedOf.
 * IsKnownLook lets callers reject a look before anything is drawn.
 */
#include "skin/looks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace vantrel::skin {
namespace {

using namespace colour;

// The arguments every recipe gets; entry and icons are references, so a Frame lives only for the
// one call DrawPicture makes.
struct Frame {
    cairo_t* cr;
    int index;      // frame number
    Box box;        // the frame, at its origin
    const PictureEntry& entry;
    const IconSource& icons;
};

// Four-state strips: normal, hover, pressed, disabled.
State StateOf(int frame) { return static_cast<State>(frame % 4); }

// Eight-state strips: unchecked then checked, each in the four states.
bool CheckedOf(int frame) { return frame >= 4; }

// The icons are drawn on a 24-unit grid: at 24 pixels every stroke covers whole pixels.
constexpr double kIconGrid = 24;

// Both corner coordinates are rounded, so an icon of whole-pixel size lands on whole pixels rather
// than straddling them.
Box Centred(Box b, double w, double h) { return {std::round(b.Cx() - w / 2), std::round(b.Cy() - h / 2), w, h}; }

void Icon(const Frame& f, Box b, Rgb c, double alpha = 1) { f.icons.Paint(f.cr, f.entry.icon, b, c, alpha); }

// A vertical gradient over the whole frame; the pattern can be destroyed after the fill because
// the context keeps its own reference while it is the source.
void Backdrop(const Frame& f) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, f.box.h);
    cairo_pattern_add_color_stop_rgb(p, 0, kWindowTop.R(), kWindowTop.G(), kWindowTop.B());
    cairo_pattern_add_color_stop_rgb(p, 1, kWindowBottom.R(), kWindowBottom.G(), kWindowBottom.B());
    cairo_rectangle(f.cr, 0, 0, f.box.w, f.box.h);
    cairo_set_source(f.cr, p);
    cairo_fill(f.cr);
    cairo_pattern_destroy(p);
}

// The same kind of vertical gradient as Backdrop, then a one-pixel line along the bottom row as
// the caption's lower edge.
void Caption(const Frame& f) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, f.box.h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0x23 / 255.0, 0x2B / 255.0, 0x35 / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, kCaption.R(), kCaption.G(), kCaption.B());
    cairo_rectangle(f.cr, 0, 0, f.box.w, f.box.h);
    cairo_set_source(f.cr, p);
    cairo_fill(f.cr);
    cairo_pattern_destroy(p);
    cairo_rectangle(f.cr, 0, f.box.h - 1, f.box.w, 1);
    SetColour(f.cr, kLine);
    cairo_fill(f.cr);
}

void Logo(const Frame& f) { f.icons.PaintOriginal(f.cr, f.entry.icon, f.box); }

void LogoWide(const Frame& f) {
    const double mark = f.box.h;
    f.icons.PaintOriginal(f.cr, f.entry.icon, {0, 0, mark, mark});
    // The word mark, drawn as strokes so that it needs no font.
    cairo_t* cr = f.cr;
    // The word sits to the right of the square mark, which is as tall as the frame, and its
    // letters stand 0.4 of the frame high, from 0.3 down to 0.7.
    const double x0 = mark + shape::kSpacing, y0 = f.box.h * 0.3, h = f.box.h * 0.4;
    // Seven letters share the width left after the mark, with 0.2 of a cell spare: for 144 pixels
    // left, step is 20 and each letter is 14 wide.
    const double step = (f.box.w - x0) / 7.2;
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColour(cr, kText);
    const double w = step * 0.7;
    // Letters as polylines in a unit cell (x 0..1, y 0 top .. 1 baseline).
    const std::vector<std::vector<std::pair<double, double>>> letters[] = {
        {{{0, 0}, {0.5, 1}, {1, 0}}},                                     // V
        {{{0, 1}, {0.5, 0}, {1, 1}}, {{0.22, 0.62}, {0.78, 0.62}}},       // A
        {{{0, 1}, {0, 0}, {1, 1}, {1, 0}}},                               // N
        {{{0, 0}, {1, 0}}, {{0.5, 0}, {0.5, 1}}},                         // T
        {{{0, 1}, {0, 0}, {0.75, 0}, {1, 0.25}, {0.75, 0.5}, {0, 0.5}}, {{0.55, 0.5}, {1, 1}}}, // R
        {{{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{0, 0.5}, {0.8, 0.5}}},       // E
        {{{0, 0}, {0, 1}, {1, 1}}},                                       // L
    };
    for (size_t i = 0; i < std::size(letters); ++i) {
        const double lx = x0 + i * step;
        for (const auto& line : letters[i]) {
            for (size_t k = 0; k < line.size(); ++k) {
                // Unit-cell points are scaled into the letter's cell: x by the letter width, y by
                // the letter height.
                const double px = lx + line[k].first * w, py = y0 + line[k].second * h;
                if (k == 0) cairo_move_to(cr, px, py);
                else cairo_line_to(cr, px, py);
            }
        }
        // Each letter is stroked on its own so the first can take the accent colour; the source is
        // read at stroke time, so setting it after building the path works.
        if (i == 0) SetColour(cr, kAccentBright);
        else SetColour(cr, kText);
        cairo_stroke(cr);
    }
}

void Dialog(const Frame& f) {
    FillRoundGradient(f.cr, f.box, shape::kRadiusPanel, Rgb{0x242B35}, Rgb{0x1A2028});
    StrokeRoundInside(f.cr, f.box, shape::kRadiusPanel, kLine, shape::kLineWidth);
    // An accent rule along the top edge, inside the nine-grid's corner height.
    cairo_save(f.cr);
    // Clipping to the panel's rounded outline makes the straight 3-pixel rule follow the top
    // corners, and the restore removes the clip again.
    RoundRect(f.cr, f.box, shape::kRadiusPanel);
    cairo_clip(f.cr);
    cairo_rectangle(f.cr, 0, 0, f.box.w, 3);
    SetColour(f.cr, kAccent);
    cairo_fill(f.cr);
    cairo_restore(f.cr);
}

void Push(const Frame& f) { DrawButtonBody(f.cr, f.box, shape::kRadius, StateOf(f.index)); }

void Field(const Frame& f) {
    const State s = StateOf(f.index);
    const Box b = f.box;
    const double r = shape::kRadius;
    // Each state pairs a fill with an outline; only the pressed state, used while focused or open,
    // draws the wider accent outline.
    switch (s) {
    case State::Normal:
        FillRound(f.cr, b, r, kField);
        StrokeRoundInside(f.cr, b, r, kLine, shape::kLineWidth);
        break;
    case State::Hover:
        FillRound(f.cr, b, r, Rgb{0x19202A});
        StrokeRoundInside(f.cr, b, r, kLineStrong, shape::kLineWidth);
        break;
    case State::Pressed: // focused or open
        FillRound(f.cr, b, r, Rgb{0x0F1318});
        StrokeRoundInside(f.cr, b, r, kAccent, shape::kFocusWidth);
        break;
    case State::Disabled:
        FillRound(f.cr, b, r, kDisabledFill);
        StrokeRoundInside(f.cr, b, r, kDisabledLine, shape::kLineWidth);
        break;
    }
}

void Combo(const Frame& f) {
    const State s = StateOf(f.index);
    DrawButtonBody(f.cr, f.box, shape::kRadius, s);
    // The arrow lives in the right border (36 pixels) that the combo box never stretches.
    const double right = 36;
    // A one-pixel divider at the left edge of the arrow border, leaving 8 pixels free at the top
    // and bottom.
    cairo_rectangle(f.cr, f.box.w - right, 8, 1, f.box.h - 16);
    SetColour(f.cr, s == State::Disabled ? kDisabledLine : kLine);
    cairo_fill(f.cr);
    // The arrow icon is centred in the 35 pixels to the right of the divider.
    Icon(f, Centred({f.box.w - right + 1, 0, right - 1, f.box.h}, kIconGrid, kIconGrid), InkFor(s), InkAlpha(s));
}

// Check box and radio mark: the box, its fill and outline by state, the check drawn when checked.
void CheckLike(const Frame& f, bool round) {
    const State s = StateOf(f.index);
    const bool checked = CheckedOf(f.index);
    // The mark is always 16 by 16 in the middle of the frame; a corner radius of 8 turns it into
    // the radio's circle.
    const Box b = Centred(f.box, 16, 16);
    const double r = round ? 8 : shape::kRadiusSmall;
    Rgb fill, line;
    double width = shape::kLineWidth;
    if (!checked) {
        fill = s == State::Hover ? kRaised : s == State::Pressed ? kRaisedPressed : s == State::Disabled ? kDisabledFill : kField;
        line = s == State::Hover ? kAccentBright : s == State::Pressed ? kAccent : s == State::Disabled ? kDisabledLine : kLineStrong;
    } else {
        // Checked marks fill with accent shades and outline in the fill colour, except when
        // pressed, where the accent outline stands against the deep fill.
        fill = s == State::Hover ? kAccentBright : s == State::Pressed ? kAccentDeep : s == State::Disabled ? kDisabledLine : kAccent;
        line = s == State::Pressed ? kAccent : fill;
    }
    if (s == State::Pressed) width = shape::kFocusWidth;
    FillRound(f.cr, b, r, fill);
    StrokeRoundInside(f.cr, b, r, line, width);
    if (!checked) return;
    // Ink for the check or dot, picked to stand apart from each state's checked fill.
    const Rgb ink = s == State::Disabled ? kTextDisabled : s == State::Pressed ? kAccentBright : kWindowBottom;
    if (round) FillCircle(f.cr, b.Cx(), b.Cy(), 3.5, ink);
    else f.icons.Paint(f.cr, "check", b.Inset(2), ink);
}

void Check(const Frame& f) { CheckLike(f, false); }
void Radio(const Frame& f) { CheckLike(f, true); }

// A button that stays down when chosen (the light page's direction buttons).
void Toggle(const Frame& f) {
    const State s = StateOf(f.index);
    // Unchecked frames look like an icon button, except that the normal icon is muted.
    if (!CheckedOf(f.index)) {
        DrawButtonBody(f.cr, f.box, shape::kRadius, s);
        Icon(f, Centred(f.box, kIconGrid, kIconGrid), s == State::Normal ? kTextMuted : InkFor(s), InkAlpha(s));
        return;
    }
    // Checked frames stay filled, and the pressed one gets a 3-pixel outline.
    const Rgb fill = s == State::Hover ? Rgb{0x2A7E89} : s == State::Disabled ? kDisabledLine : kAccentDeep;
    FillRound(f.cr, f.box, shape::kRadius, fill);
    StrokeRoundInside(f.cr, f.box, shape::kRadius, s == State::Disabled ? kTextDisabled : kAccentBright,
                      s == State::Pressed ? 3 : shape::kFocusWidth);
    Icon(f, Centred(f.box, kIconGrid, kIconGrid), s == State::Disabled ? kTextDisabled : s == State::Pressed ? kAccentBright : kText);
}

// The colour button scales the whole strip into its swatch and draws its states as outlines of its
// own, so the strip is one spectrum across all frames: each frame is a quarter of it.
void Colourful(const Frame& f) {
    // The gradient spans the whole strip and starts index widths to the left, so each frame shows
    // its own slice. With 4 frames of 40 pixels, the strip is 160 wide and frame 2's gradient runs
    // from -80 to 80, showing strip pixels 80 to 120.
    const double stripWidth = f.entry.frames * f.box.w, left = -f.index * f.box.w;
    cairo_pattern_t* hues = cairo_pattern_create_linear(left, 0, left + stripWidth, 0);
    const Rgb stops[] = {{0xE8505B}, {0xF2B33D}, {0xE9E15A}, {0x5CC96B}, {0x38B2C1}, {0x5B6FE0}, {0xB356D6}};
    // Seven stops spaced evenly at i / 6 along the strip.
    for (size_t i = 0; i < std::size(stops); ++i)
        cairo_pattern_add_color_stop_rgb(hues, i / double(std::size(stops) - 1), stops[i].R(), stops[i].G(), stops[i].B());
    cairo_rectangle(f.cr, 0, 0, f.box.w, f.box.h);
    cairo_set_source(f.cr, hues);
    cairo_fill(f.cr);
    cairo_pattern_destroy(hues);
    // Lighter at the top, deeper at the bottom, as a lit surface.
    cairo_pattern_t* light = cairo_pattern_create_linear(0, 0, 0, f.box.h);
    cairo_pattern_add_color_stop_rgba(light, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(light, 0.5, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(light, 1, 0, 0, 0, 0.3);
    cairo_rectangle(f.cr, 0, 0, f.box.w, f.box.h);
    cairo_set_source(f.cr, light);
    cairo_fill(f.cr);
    cairo_pattern_destroy(light);
}

void IconButton(const Frame& f) {
    const State s = StateOf(f.index);
    DrawButtonBody(f.cr, f.box, shape::kRadius, s);
    Icon(f, Centred(f.box, kIconGrid, kIconGrid), InkFor(s), InkAlpha(s));
}

// Buttons that sit bare on the caption until the pointer reaches them.
void BareButton(const Frame& f, double iconSize, double radius) {
    const State s = StateOf(f.index);
    // Only the close button turns to warm colours on hover and press; the normal state draws no
    // background, just the muted icon.
    const bool warm = f.entry.icon == "close";
    Rgb ink = kTextMuted;
    switch (s) {
    case State::Normal: break;
    case State::Hover:
        FillRound(f.cr, f.box, radius, warm ? kDanger : kRaisedHover);
        ink = warm ? Rgb{0xFFFFFF} : kText;
        break;
    case State::Pressed:
        FillRound(f.cr, f.box, radius, warm ? Rgb{0x9E443B} : kRaisedPressed);
        StrokeRoundInside(f.cr, f.box, radius, warm ? Rgb{0xF0A39A} : kAccent, shape::kFocusWidth);
        ink = warm ? Rgb{0xFFFFFF} : kAccentBright;
        break;
    case State::Disabled: ink = kTextDisabled; break;
    }
    Icon(f, Centred(f.box, iconSize, iconSize), ink);
}

void WindowButton(const Frame& f) { BareButton(f, kIconGrid, shape::kRadius); }
void SmallButton(const Frame& f) { BareButton(f, 14, shape::kRadiusSmall); }

// Tab icons: normal, hover, selected, pressed. Selected and pressed carry a bar under the icon.
void Tab(const Frame& f) {
    // Indexed by frame % 4, in the strip's order of normal, hover, selected and pressed.
    const Rgb inks[] = {kTextMuted, kText, kAccentBright, kAccent};
    // The icon hangs 1 pixel below the top, centred across, which leaves the bottom free for the
    // bar.
    const Box icon{std::round((f.box.w - kIconGrid) / 2), 1, kIconGrid, kIconGrid};
    Icon(f, icon, inks[f.index % 4]);
    if (f.index % 4 >= 2) {
        // The bar is 16 wide under the selected icon and 8 under the pressed one, 3 pixels tall at
        // the frame's bottom.
        const double w = f.index % 4 == 2 ? 16 : 8;
        FillRound(f.cr, {std::round((f.box.w - w) / 2), f.box.h - 3, w, 3}, 1.5, inks[f.index % 4]);
    }
}

void PageIcon(const Frame& f) { Icon(f, Centred(f.box, kIconGrid, kIconGrid), kAccentBright); }
void StatusIcon(const Frame& f) { Icon(f, f.box, kText); }
void FunctionIcon(const Frame& f) { Icon(f, f.box.Inset(1), kText); }

void BatteryOutline(const Frame& f) {
    // The body stops 4 pixels short of the right edge; the nub, 3 wide and 8 tall, sits vertically
    // centred in that gap.
    const Box body{0, 0, f.box.w - 4, f.box.h};
    StrokeRoundInside(f.cr, body, 4, kTextMuted, 1.5);
    FillRound(f.cr, {f.box.w - 3, f.box.h / 2 - 4, 3, 8}, 1.5, kTextMuted);
}

// The fill starts 3 pixels in and ends at w - 7, which is 3 pixels inside the outline body's right
// edge at w - 4, with 3 pixels spare at the top and bottom.
void BatteryFill(const Frame& f) {
    // The gauge cuts this picture from the left by the level, so the fill spans the outline's inside.
    FillRound(f.cr, {3, 3, f.box.w - 10, f.box.h - 6}, 2, kAccent, 0.75);
}

void DeviceRow(const Frame& f) {
    // Frame 1 is the connected row; any other frame draws the plain one.
    const bool connected = f.index == 1;
    const double r = shape::kRadius;
    if (connected) {
        FillRoundGradient(f.cr, f.box, r, Rgb{0x2D3743}, kRaised);
        StrokeRoundInside(f.cr, f.box, r, kAccent, shape::kLineWidth);
        // A bar at the left edge, inside the twelve pixels the list never stretches sideways.
        FillRound(f.cr, {3, 8, 4, f.box.h - 16}, 2, kAccentBright);
    } else {
        FillRound(f.cr, f.box, r, kPanel);
        StrokeRoundInside(f.cr, f.box, r, kDisabledLine, shape::kLineWidth);
    }
}

void KeyCell(const Frame& f) {
    const State s = StateOf(f.index);
    const double r = shape::kRadiusSmall;
    // Normal, hover and disabled reuse the button body; the pressed state marks the chosen
    // function with the deep accent fill.
    switch (s) {
    case State::Normal: DrawButtonBody(f.cr, f.box, r, State::Normal); break;
    case State::Hover: DrawButtonBody(f.cr, f.box, r, State::Hover); break;
    case State::Pressed: // the chosen function
        FillRound(f.cr, f.box, r, kAccentDeep);
        StrokeRoundInside(f.cr, f.box, r, kAccentBright, shape::kFocusWidth);
        break;
    case State::Disabled: DrawButtonBody(f.cr, f.box, r, State::Disabled); break;
    }
}

void ListMark(const Frame& f) {
    const double cx = f.box.Cx(), cy = f.box.Cy();
    // Frame 0 is a small muted ring, and every other frame is a larger accent ring with a filled
    // dot.
    if (f.index == 0) {
        StrokeCircle(f.cr, cx, cy, 4.5, kTextMuted, 1.5);
    } else {
        StrokeCircle(f.cr, cx, cy, 7, kAccentBright, 1.5);
        FillCircle(f.cr, cx, cy, 4, kAccentBright);
    }
}

// Scroll strips: track, thumb hover, thumb, thumb pressed; drawn as three slices along the bar.
void Scroll(const Frame& f, bool vertical) {
    const double thick = vertical ? f.box.w : f.box.h;
    // Frame 0 is the track, a pill whose radius is half the bar's thickness.
    if (f.index == 0) {
        FillRound(f.cr, f.box, thick / 2, kField);
        return;
    }
    const Rgb thumb[] = {kField, Rgb{0x7D8BA0}, kLineStrong, kAccent};
    // The thumb is inset 2 pixels on every side and its radius is cut by 2, so it stays a pill
    // inside the track.
    FillRound(f.cr, f.box.Inset(2), thick / 2 - 2, thumb[f.index % 4]);
}

void ScrollV(const Frame& f) { Scroll(f, true); }
void ScrollH(const Frame& f) { Scroll(f, false); }

void Spin(const Frame& f) {
    const State s = StateOf(f.index);
    DrawButtonBody(f.cr, f.box, 3, s);
    Icon(f, Centred(f.box, 10, 10), InkFor(s), InkAlpha(s));
}

void SliderTrack(const Frame& f) {
    // The frame holds two bands: the top one is the filled accent part and the bottom one the
    // empty, outlined part. For a height of 20, each band is 8 tall, at y 1 and y 11, and the
    // radius of 4 gives pill ends.
    const double half = f.box.h / 2;
    FillRound(f.cr, {0, 1, f.box.w, half - 2}, (half - 2) / 2, kAccent);
    FillRound(f.cr, {0, half + 1, f.box.w, half - 2}, (half - 2) / 2, Rgb{0x0E1116});
    StrokeRoundInside(f.cr, {0, half + 1, f.box.w, half - 2}, (half - 2) / 2, kLine, shape::kLineWidth);
}

void SliderThumb(const Frame& f) {
    const State s = StateOf(f.index);
    const double cx = f.box.Cx(), cy = f.box.Cy();
    switch (s) {
    case State::Normal:
        FillCircle(f.cr, cx, cy, 8, kText);
        StrokeCircle(f.cr, cx, cy, 8, kAccent, 3);
        break;
    // Hover and pressed add a translucent halo around a thumb one pixel larger than the normal
    // one.
    case State::Hover:
        FillCircle(f.cr, cx, cy, 14, kAccent, 0.22);
        FillCircle(f.cr, cx, cy, 9, Rgb{0xFFFFFF});
        StrokeCircle(f.cr, cx, cy, 9, kAccent, 3);
        break;
    case State::Pressed:
        FillCircle(f.cr, cx, cy, 15, kAccent, 0.38);
        FillCircle(f.cr, cx, cy, 9, kAccentBright);
        StrokeCircle(f.cr, cx, cy, 9, kAccentDeep, 3);
        break;
    case State::Disabled:
        FillCircle(f.cr, cx, cy, 8, kTextDisabled);
        StrokeCircle(f.cr, cx, cy, 8, kDisabledLine, 3);
        break;
    }
}

void PaletteThumb(const Frame& f) {
    const State s = StateOf(f.index);
    const Rgb fill[] = {kText, Rgb{0xFFFFFF}, kAccentBright, kTextDisabled};
    // A triangle with its point at the left middle and its base along the right edge, kept 1 pixel
    // inside the frame.
    cairo_move_to(f.cr, 1, f.box.h / 2);
    cairo_line_to(f.cr, f.box.w - 1, 1);
    cairo_line_to(f.cr, f.box.w - 1, f.box.h - 1);
    cairo_close_path(f.cr);
    // The fill is indexed by the state's value, in the same normal, hover, pressed, disabled order
    // that StateOf reads from the strip.
    SetColour(f.cr, fill[static_cast<int>(s)]);
    cairo_fill_preserve(f.cr);
    SetColour(f.cr, s == State::Pressed ? kAccentDeep : kWindowBottom);
    cairo_set_line_width(f.cr, s == State::Pressed ? 1.5 : 1);
    cairo_stroke(f.cr);
}

// Hue around the circle, white at the centre: the wheel the program reads colours from.
void ColourWheel(const Frame& f) {
    // The wheel is written straight into the target's pixels, so the translation and scale in
    // force are applied by hand. The frame's origin and one unit's length are converted to device
    // space, which makes the wheel follow a scaled context.
    const int w = static_cast<int>(f.box.w), h = static_cast<int>(f.box.h);
    cairo_surface_t* target = cairo_get_target(f.cr);
    double ox = 0, oy = 0;
    cairo_user_to_device(f.cr, &ox, &oy);
    double sx = 1, sy = 1;
    cairo_user_to_device_distance(f.cr, &sx, &sy);
    const int pw = static_cast<int>(w * sx), ph = static_cast<int>(h * sy);
    // Flushing before touching the data and marking it dirty afterwards is what cairo requires for
    // direct access; the target must be an image surface with four bytes per pixel.
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    // The disc's radius stops one device unit inside half the smaller side.
    const double radius = std::min(pw, ph) / 2.0 - sx, cx = pw / 2.0, cy = ph / 2.0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double d = std::hypot(dx, dy);
            // Coverage ramps from 1 to 0 across the pixel straddling the rim, which smooths the
            // edge; pixels outside the disc keep what was already there.
            const double coverage = std::clamp(radius + 0.5 - d, 0.0, 1.0);
            if (coverage <= 0) continue;
            // dy is negated because device y points down, so hue rises anticlockwise on screen;
            // the angle is scaled to six sextants, 0 to 6.
            double hue = std::atan2(-dy, dx) / (2 * M_PI) * 6;
            if (hue < 0) hue += 6;
            // Saturation grows from 0 at the centre, giving white, to 1 at the rim.
            const double sat = std::min(1.0, d / radius);
            const double k[3] = {5, 3, 1}; // HSV to RGB with value 1
            uint32_t px = static_cast<uint32_t>(coverage * 255 + 0.5) << 24;
            for (int c = 0; c < 3; ++c) {
                const double kk = std::fmod(k[c] + hue, 6);
                // Example at the rim on the right, with hue 0 and sat 1: red has kk 5 and keeps 1,
                // while green has kk 3 and blue kk 1, and both fall to 0, so the pixel is pure
                // red.
                const double v = 1 - sat * std::max(0.0, std::min({kk, 4 - kk, 1.0}));
                // Channels are premultiplied by coverage, as cairo's 32-bit format stores them,
                // with red in bits 16 to 23 down to blue in the lowest byte; alpha is already in
                // the top byte.
                px |= static_cast<uint32_t>(v * coverage * 255 + 0.5) << (16 - 8 * c);
            }
            *reinterpret_cast<uint32_t*>(data + (static_cast<int>(oy) + y) * stride + (static_cast<int>(ox) + x) * 4) = px;
        }
    cairo_surface_mark_dirty(target);
}

void Tip(const Frame& f) {
    FillRound(f.cr, f.box, shape::kRadiusSmall + 1, Rgb{0x222A34}, 0.97);
    StrokeRoundInside(f.cr, f.box, shape::kRadiusSmall + 1, kLineStrong, shape::kLineWidth);
}

// A closed triangle filled like the tip body and outlined one pixel wide; the callers put its
// corners on half pixels so the outline covers whole pixels.
void TipArrow(const Frame& f, double x0, double y0, double x1, double y1, double x2, double y2) {
    cairo_move_to(f.cr, x0, y0);
    cairo_line_to(f.cr, x1, y1);
    cairo_line_to(f.cr, x2, y2);
    cairo_close_path(f.cr);
    SetColour(f.cr, Rgb{0x222A34}, 0.97);
    cairo_fill_preserve(f.cr);
    SetColour(f.cr, kLineStrong);
    cairo_set_line_width(f.cr, 1);
    cairo_stroke(f.cr);
}

// Each arrow is named for the side its point faces: left has its point at the left middle and its
// base on the right edge, and top has its point at the top middle and its base on the bottom edge.
void TipArrowLeft(const Frame& f) { TipArrow(f, 0.5, f.box.h / 2, f.box.w, 0.5, f.box.w, f.box.h - 0.5); }
void TipArrowRight(const Frame& f) { TipArrow(f, f.box.w - 0.5, f.box.h / 2, 0, 0.5, 0, f.box.h - 0.5); }
void TipArrowTop(const Frame& f) { TipArrow(f, f.box.w / 2, 0.5, 0.5, f.box.h, f.box.w - 0.5, f.box.h); }

// Animations are written by the GIF writer (loading_gif.h); the look is listed so the table knows it.
void SpinnerStill(const Frame&) {}

// Built once on first use; the keys are the look names that picture entries use.
const std::map<std::string, std::function<void(const Frame&)>>& Recipes() {
    static const std::map<std::string, std::function<void(const Frame&)>> recipes = {
        {"backdrop", Backdrop}, {"caption", Caption}, {"logo", Logo}, {"logo_wide", LogoWide},
        {"spinner", SpinnerStill}, {"dialog", Dialog}, {"push", Push}, {"combo", Combo}, {"edit", Field},
        {"check", Check}, {"radio", Radio}, {"toggle", Toggle}, {"colourful", Colourful},
        {"icon_button", IconButton}, {"window_button", WindowButton}, {"small_button", SmallButton},
        {"tab", Tab}, {"page_icon", PageIcon}, {"status_icon", StatusIcon}, {"function_icon", FunctionIcon},
        {"battery_outline", BatteryOutline}, {"battery_fill", BatteryFill}, {"device_row", DeviceRow},
        {"key_cell", KeyCell}, {"list_mark", ListMark}, {"scroll_v", ScrollV}, {"scroll_h", ScrollH},
        {"spin", Spin}, {"slider_track", SliderTrack}, {"slider_thumb", SliderThumb},
        {"palette_thumb", PaletteThumb}, {"colour_wheel", ColourWheel}, {"tip", Tip},
        {"tip_arrow_left", TipArrowLeft}, {"tip_arrow_right", TipArrowRight}, {"tip_arrow_top", TipArrowTop},
    };
    return recipes;
}

} // namespace

bool IsKnownLook(const std::string& look) { return Recipes().count(look) > 0; }

void DrawPicture(cairo_t* cr, const PictureEntry& entry, const IconSource& icons) {
    auto it = Recipes().find(entry.look);
    // An unknown look leaves the surface untouched.
    if (it == Recipes().end()) return;
    for (int k = 0; k < entry.frames; ++k) {
        // Frame k covers x from k times the width, so with width 40, frame 3 spans 120 to 160. The
        // clip keeps a recipe inside its frame, and the restore drops the translation, the clip
        // and any line or source settings the recipe changed.
        cairo_save(cr);
        cairo_translate(cr, k * entry.width, 0);
        cairo_rectangle(cr, 0, 0, entry.width, entry.height);
        cairo_clip(cr);
        it->second(Frame{cr, k, Box{0, 0, double(entry.width), double(entry.height)}, entry, icons});
        cairo_restore(cr);
    }
}

} // namespace vantrel::skin
