/*
 * Converts COLORREF values to and from HSL, either as fractions in 0..1 or as integer units (hue
 * 0..360, saturation and lightness 0..200), and to and from six-digit hex text. Each conversion to
 * HSL units truncates with a small tolerance, so exact halves do not fall one step short.
 */
#include "pelta/keyboard/color_math.h"

#include <algorithm>
#include <cmath>

namespace Pelta {

namespace {

// A channel from a fraction: truncation as the pickers define it, with a tolerance far below one
// step so that 0.2 x 255 computed as 50.99999999 still gives 51.
int Channel(double value) {
    const double scaled = std::clamp(value, 0.0, 1.0) * 255.0;
    return static_cast<int>(std::floor(scaled + 1e-7));
}

double HueToChannel(double p, double q, double t) {
    // Hue offsets of ±1/3 keep t within -1/3..4/3, so a single wrap brings it into 0..1.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    // The channel rises over the first sixth, stays at q up to the half, falls until 2/3, then
    // stays at p.
    if (6 * t < 1) return p + (q - p) * 6 * t;
    if (2 * t < 1) return q;
    if (3 * t < 2) return p + (q - p) * (2.0 / 3.0 - t) * 6;
    return p;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

} // namespace

COLORREF HslToColor(HslFraction hsl) {
    if (hsl.s == 0) {
        const int v = Channel(hsl.l);
        return MakeColorref(v, v, v);
    }
    // Traced for l 0.5, s 1, h 0: q is 1 and p is 0. Red t 1/3 gives q (255), green t 0 gives p
    // (0), and blue wraps to 2/3, which gives p (0).
    const double q = hsl.l < 0.5 ? hsl.l * (1 + hsl.s) : hsl.l + hsl.s - hsl.l * hsl.s;
    const double p = 2 * hsl.l - q;
    return MakeColorref(Channel(HueToChannel(p, q, hsl.h + 1.0 / 3.0)), Channel(HueToChannel(p, q, hsl.h)),
                        Channel(HueToChannel(p, q, hsl.h - 1.0 / 3.0)));
}

COLORREF HslToColor(HslUnits units) {
    // Hue 180 with saturation and lightness 100 gives fractions 0.5, 0.5, 0.5.
    return HslToColor(HslFraction{units.hue / 360.0, units.saturation / 200.0, units.lightness / 200.0});
}

HslFraction ColorToHsl(COLORREF colour) {
    const double r = RedOf(colour) / 255.0, g = GreenOf(colour) / 255.0, b = BlueOf(colour) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    HslFraction out;
    out.l = (hi + lo) / 2;
    const double delta = hi - lo;
    // For grey, h and s keep their initial values in HslFraction.
    if (delta == 0) return out; // grey: no hue, no saturation
    out.s = out.l < 0.5 ? delta / (hi + lo) : delta / (2 - hi - lo);
    double h;
    // The maximum channel picks the hue sector; on a tie red wins, then green.
    if (hi == r)
        h = (g - b) / delta;
    else if (hi == g)
        h = 2 + (b - r) / delta;
    else
        h = 4 + (r - g) / delta;
    h /= 6;
    // For r 1, g 0, b 0.5, h is -0.5 / 6 ≈ -0.083, which wraps to ≈ 0.917.
    if (h < 0) h += 1;
    if (h >= 1) h -= 1;
    out.h = h;
    return out;
}

HslUnits ColorToHslUnits(COLORREF colour) {
    const HslFraction f = ColorToHsl(colour);
    // The same hair-width tolerance as the channels, so 0.5 x 200 stays 100.
    auto units = [](double v, double scale) { return static_cast<int>(std::floor(v * scale + 1e-7)); };
    return {units(f.h, 360), units(f.s, 200), units(f.l, 200)};
}

std::u16string ColorToHex(COLORREF colour) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    for (int channel : {RedOf(colour), GreenOf(colour), BlueOf(colour)}) {
        // The high nibble comes first, so 0xA5 becomes "A5"; the order is red, green, blue.
        out += kDigits[channel >> 4];
        out += kDigits[channel & 0xF];
    }
    return out;
}

std::optional<COLORREF> HexToColor(std::u16string_view text) {
    // Exactly six hex digits are accepted in either case, with no prefix; any other length or
    // character gives nullopt.
    if (text.size() != 6) return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = high * 16 + low;
    }
    return MakeColorref(channels[0], channels[1], channels[2]);
}

} // namespace Pelta
