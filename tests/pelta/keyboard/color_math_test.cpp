// Colour arithmetic of the pickers: HSL and COLORREF both ways, and the hexadecimal text.
#include <gtest/gtest.h>

#include "pelta/keyboard/color_math.h"

namespace Pelta {
namespace {

// One table row: hue, saturation and lightness as fractions, where hue 1.0 is a full turn; the
// COLORREF that HslToColor must give; and a note printed when the row fails.
struct HslRow {
    double h, s, l;
    COLORREF expected;
    const char* note;
};

// COLORREF keeps red in the low byte and blue in the third byte, so pure blue reads 0xFF0000.
// Channels are truncated, not rounded, as the rows at 127.5 and 51 show.
TEST(ColorMathTest, HslToColorFollowsTheStandardFormulasWithTruncatedChannels) {
    const HslRow rows[] = {
        {0.0, 1.0, 0.5, 0x0000FF, "pure red: red is the low byte"},
        {120 / 360.0, 1.0, 0.5, 0x00FF00, "pure green"},
        {240 / 360.0, 1.0, 0.5, 0xFF0000, "pure blue: the high byte"},
        {240 / 360.0, 1.0, 0.25, 0x7F0000, "127.5 truncates to 127"},
        {0.0, 0.0, 1.0, 0xFFFFFF, "no saturation: grey from lightness"},
        {0.3, 0.0, 0.5, 0x7F7F7F, "grey ignores the hue"},
        {0.5, 1.0, 0.6, 0xFFFF33, "the palette's first colour: 0.2 x 255 = 51 despite rounding"},
        {1.0, 1.0, 0.5, 0x0000FF, "hue 1 wraps round to red"},
        {0.0, 1.0, 0.0, 0x000000, "black"},
    };
    for (const HslRow& r : rows)
        EXPECT_EQ(HslToColor(HslFraction{r.h, r.s, r.l}), r.expected) << r.note;
}

TEST(ColorMathTest, ColourToHslAndBackGivesTheSameColour) {
    const COLORREF colours[] = {0x000000, 0xFFFFFF, 0x808080, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF,
                                0xFFFF00, 0x001B55, 0x23A2F9, 0x31FEFE, 0x29FF4C, 0xFEFF50, 0xFC1517, 0x7F007C,
                                0xFC00F7, 0x00E1FF, 0x010203, 0xFEFDFC};
    // Each colour must survive ColorToHsl and then HslToColor exactly. Its hue must come back in
    // [0, 1), so the wrap at 1.0 is never produced on the way in.
    for (COLORREF c : colours) {
        const HslFraction hsl = ColorToHsl(c);
        EXPECT_GE(hsl.h, 0.0);
        EXPECT_LT(hsl.h, 1.0);
        EXPECT_EQ(HslToColor(hsl), c) << std::hex << c;
    }
}

// HslUnits hold hue in whole degrees and saturation and lightness scaled to 0..200, each
// truncated. White has no hue, so its hue comes back as 0.
TEST(ColorMathTest, StoredUnitsAreDegreesAndTwoHundredthsTruncated) {
    EXPECT_EQ(ColorToHslUnits(0x0000FF), (HslUnits{0, 200, 100}));
    EXPECT_EQ(ColorToHslUnits(0x00FF00), (HslUnits{120, 200, 100}));
    EXPECT_EQ(ColorToHslUnits(0xFF00FF), (HslUnits{300, 200, 100}));
    EXPECT_EQ(ColorToHslUnits(0xFFFFFF), (HslUnits{0, 0, 200}));
    EXPECT_EQ(ColorToHslUnits(0x800000), (HslUnits{240, 200, 50})); // 128/255/2 x 200 = 50.2
    // Through the stored units a colour comes back within the units' resolution.
    for (COLORREF c : {0x23A2F9u, 0x7F007Cu, 0x29FF4Cu}) {
        // Truncating to whole units loses a little, so the trip back is checked per channel only,
        // within 4.
        const COLORREF back = HslToColor(ColorToHslUnits(c));
        EXPECT_NEAR(RedOf(back), RedOf(c), 4) << std::hex << c;
        EXPECT_NEAR(GreenOf(back), GreenOf(c), 4) << std::hex << c;
        EXPECT_NEAR(BlueOf(back), BlueOf(c), 4) << std::hex << c;
    }
}

// The text lists red, green and blue, the reverse of the COLORREF byte order: 0x00E1FF has red FF,
// green E1 and blue 00, so it gives FFE100.
TEST(ColorMathTest, HexTextIsRedGreenBlueInUpperCase) {
    EXPECT_EQ(ColorToHex(0x00E1FF), u"FFE100");
    EXPECT_EQ(ColorToHex(0x000000), u"000000");
    EXPECT_EQ(ColorToHex(0xABCDEF), u"EFCDAB");
    for (COLORREF c : {0x000000u, 0x123456u, 0xFFFFFFu, 0x0A0B0Cu})
        EXPECT_EQ(HexToColor(ColorToHex(c)), c) << std::hex << c;
}

// Only exactly six hexadecimal digits parse, in either case. A '#' takes one of the six places,
// and it is refused like a '0x' prefix, a leading space or any other length; all of these give
// nullopt.
TEST(ColorMathTest, HexEntryAcceptsSixHexDigitsAndRefusesEverythingElse) {
    const struct {
        std::u16string_view text;
        std::optional<COLORREF> expected;
    } rows[] = {
        {u"FF0000", 0x0000FF},   {u"00ff00", 0x00FF00}, {u"0000Ff", 0xFF0000},
        {u"#GG0000", std::nullopt}, // not six characters, and not hexadecimal
        {u"GG0000", std::nullopt},  // six characters, not hexadecimal
        {u"12345", std::nullopt},   // five digits
        {u"1234567", std::nullopt}, {u"", std::nullopt}, {u"#FF000", std::nullopt},
        {u" FF000", std::nullopt},  {u"0x1234", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(HexToColor(r.text), r.expected);
}

} // namespace
} // namespace Pelta
