// Colour arithmetic of the colour pickers, free of any drawing: HSL and COLORREF (0x00BBGGRR, red in
// the low byte) and the six-digit hexadecimal text of a colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pelta/core/api.h"

namespace Pelta {

using COLORREF = uint32_t;

constexpr COLORREF MakeColorref(int red, int green, int blue) {
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// Hue, saturation and lightness as fractions in [0, 1] (hue in [0, 1)).
struct HslFraction {
    double h = 0, s = 0, l = 0;
};

// The picker's stored form: hue in degrees (H x 360), saturation and lightness x 200, truncated.
struct HslUnits {
    int hue = 0;
    int saturation = 0;
    int lightness = 0;
    friend bool operator==(const HslUnits&, const HslUnits&) = default;
};

// Each channel is the truncated value x 255; a value that is a whole channel step but lands a hair
// below it through rounding is not dropped a step.
PELTA_API COLORREF HslToColor(HslFraction hsl);
PELTA_API COLORREF HslToColor(HslUnits units);
PELTA_API HslFraction ColorToHsl(COLORREF colour);
PELTA_API HslUnits ColorToHslUnits(COLORREF colour);

// "RRGGBB" in upper case (red first, as people write colours).
PELTA_API std::u16string ColorToHex(COLORREF colour);
// Exactly six hexadecimal digits (either case) give the colour; anything else is refused.
PELTA_API std::optional<COLORREF> HexToColor(std::u16string_view text);

} // namespace Pelta
