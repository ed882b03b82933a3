// The skin's palette and proportions: every colour, radius and spacing of the generated pictures.
// A change of look is an edit here and a rebuild.
#pragma once

#include <cstdint>

namespace vantrel::skin {

// 0xRRGGBB, opaque.
struct Rgb {
    uint32_t value;
    double R() const { return ((value >> 16) & 0xFF) / 255.0; }
    double G() const { return ((value >> 8) & 0xFF) / 255.0; }
    double B() const { return (value & 0xFF) / 255.0; }
};

namespace colour {
// Surfaces, darkest to lightest. Neighbouring steps differ in lightness so that states read
// without colour vision.
inline constexpr Rgb kWindowTop{0x1B2129};
inline constexpr Rgb kWindowBottom{0x12161C};
inline constexpr Rgb kCaption{0x1F262F};
inline constexpr Rgb kPanel{0x1C222A};
inline constexpr Rgb kField{0x141920};        // edit boxes, tracks: sunk below the panel
inline constexpr Rgb kRaised{0x2A333F};       // buttons at rest
inline constexpr Rgb kRaisedHover{0x37424F};  // one clear step lighter
inline constexpr Rgb kRaisedPressed{0x202831};
inline constexpr Rgb kDisabledFill{0x1A1F26};
inline constexpr Rgb kLine{0x3A4553};
inline constexpr Rgb kLineStrong{0x56637A};
inline constexpr Rgb kDisabledLine{0x2A313A};
// Ink.
inline constexpr Rgb kText{0xE8ECF1};
inline constexpr Rgb kTextMuted{0x9AA5B4};
inline constexpr Rgb kTextDisabled{0x56606D};
// The one accent: a calm teal, in three lightness steps.
inline constexpr Rgb kAccent{0x38B2C1};
inline constexpr Rgb kAccentBright{0x7AD9E4};
inline constexpr Rgb kAccentDeep{0x1D5C66};
// Warnings (delete, close): a warm tone that is also darker, so it differs in lightness.
inline constexpr Rgb kDanger{0xD9675B};
// Keyboard pictures.
inline constexpr Rgb kCaseTop{0x262D37};
inline constexpr Rgb kCaseBottom{0x1A1F27};
inline constexpr Rgb kKeycapTop{0x333C48};
inline constexpr Rgb kKeycapBottom{0x2A323C};
inline constexpr Rgb kKeycapEdge{0x171B21};
} // namespace colour

namespace shape {
inline constexpr double kRadius = 6;        // buttons, fields, combo boxes
inline constexpr double kRadiusSmall = 4;   // check boxes, small buttons, key caps
inline constexpr double kRadiusPanel = 10;  // dialogs, tips, the keyboard case
inline constexpr double kLineWidth = 1;
inline constexpr double kFocusWidth = 2;    // pressed and selected outlines
inline constexpr double kSpacing = 8;
inline constexpr double kIconStroke = 2;    // stroke width of the SVG icons, in their 24-unit box
inline constexpr int kKeyInset = 2;         // gap between a key's rect and its cap
inline constexpr int kCaseMargin = 6;       // case edge beyond the outermost keys
} // namespace shape

} // namespace vantrel::skin
