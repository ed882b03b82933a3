/*
 * Turns a pattern type, a brightness percentage and a moving hue into 0x00BBGGRR colours for a 64
 * × 256 image. PaintPattern fills the whole image and PatternCell works out one cell with the same
 * arithmetic, so both give the same colours. Types 0 to 8 are solid fills, 9 to 14 are horizontal
 * colour bands, and 15 to 20 are hue patterns. The hue patterns go through HsvToColour or the sine
 * rainbow, and the two wheel types read a table of angles that is built on first use and kept for
 * the life of the program.
 */
#include "app/lighting/colour_patterns.h"

#include <cmath>
#include <vector>

namespace vantrel {
namespace {

constexpr double kPi = 3.14; // the rainbow's own constant: its colours depend on it
constexpr double kPhase = 2.0933335;

// Packs the channels as 0x00BBGGRR with red in the low byte, keeping only each argument's low 8
// bits.
uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 | static_cast<uint32_t>(b & 0xFF) << 16;
}

// Scales each channel by v/256 with integer division, so v = 255 turns full white into 254 per
// channel, not 255.
uint32_t Scaled(uint32_t c, int v) {
    const int r = static_cast<int>(c & 0xFF) * v / 256;
    const int g = static_cast<int>((c >> 8) & 0xFF) * v / 256;
    const int b = static_cast<int>((c >> 16) & 0xFF) * v / 256;
    return Rgb(r, g, b);
}

void Fill(ColourImage& image, uint32_t c) {
    for (auto& row : image) row.fill(c);
}

uint32_t Rainbow(int x, double hue, int v) {
    const double a = std::fmod(static_cast<int>(x * 1.4117647 - hue), 360) / 360.0 * 2 * kPi;
    // (sin + 1) × 127 runs from 0 to 254. That value is truncated to an int, then scaled by v/256,
    // so the channels stay below 255.
    auto channel = [&](double phase) { return v * static_cast<int>((std::sin(a + phase) + 1) * 127) / 256; };
    return Rgb(channel(0), channel(-kPhase), channel(kPhase));
}

using AngleTable = std::array<std::array<std::array<int16_t, kImageColumns>, kImageRows>, 2>;

// The hue wheels' angles around their centres never change: computed once, only the hue moves.
const AngleTable& Angles() {
    static const AngleTable kAngles = [] {
        AngleTable angles{};
        for (int t = 0; t < 2; ++t) {
            // Wheel 0 turns around row 32 and wheel 1 around row 64, which lies just below the
            // last row (63). Both are centred on column 128.
            const int centre = t == 0 ? 32 : 64;
            for (int y = 0; y < kImageRows; ++y)
                for (int x = 0; x < kImageColumns; ++x) {
                    // atan2 gives −180 to 180 degrees. Adding 180 and taking % 360 maps this to 0
                    // to 359, so every entry is a valid index into the 360-entry wheel.
                    const double degrees = std::atan2(y - centre, x - 128) * 180.0 / M_PI;
                    angles[static_cast<size_t>(t)][static_cast<size_t>(y)][static_cast<size_t>(x)] =
                        static_cast<int16_t>(static_cast<int>(degrees + 180) % 360);
                }
        }
        return angles;
    }();
    return kAngles;
}

const uint32_t kSolid[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x0040FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF0040};

const std::vector<uint32_t>& Steps(int type) {
    static const std::vector<uint32_t> kSteps[] = {
        {0x00FF00, 0x00FFFF, 0x0000FF},
        {0x00FF00, 0xFFFFFF, 0x0000FF},
        {0xFF0000, 0xFFFF00, 0xFFFFFF},
        {0x0000FF, 0xFFFFFF, 0xFF0000},
        {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF},
        {0xFF00FF, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF},
    };
    // Types 9 to 14 index the six lists 0 to 5. Callers check the type range before calling.
    return kSteps[type - 9];
}

// The step patterns' entry for a row (1 to 63): the list runs from the bottom row up.
size_t StepEntry(const std::vector<uint32_t>& list, int y) {
    const double n = static_cast<double>(list.size());
    // With 3 entries, row 21 gives 3 − 1 = 2, row 22 gives 1.95 and so entry 1, row 43 gives 0.95
    // and so entry 0, and row 63 gives entry 0. Only row 0 would reach 3, which the clamp turns
    // into the last entry.
    const size_t entry = static_cast<size_t>(n - n / 63 * y);
    return entry >= list.size() ? list.size() - 1 : entry;
}

} // namespace

uint32_t HsvToColour(int hue, int s, int v) {
    if (s == 0) return Rgb(v, v, v);
    // Double modulo keeps negative or large hues in 0 to 359. k is then the 60-degree sector, from
    // 0 to 5.
    const int h = ((hue % 360) + 360) % 360;
    const int k = h / 60;
    // low is the weakest channel. At full saturation (s = 255) and v = 255 it is 255 × 1 / 256 =
    // 0.
    const int low = v * (256 - s) / 256;
    // Falling mirrors rising: full at the start of an odd sector, low at its end. (Counting up
    // from 60 × (k + 1) − h instead would run past 255.)
    const int falling = v * (15360 - s * (h - 60 * k)) / 15360; // odd sectors
    // 15360 is 60 × 256. For h = 30 at s = v = 255, rising is 255 × (−7650 + 15360) / 15360 = 127,
    // and for h = 0 it is 0. falling at h = 90 gives the same 127.
    const int rising = v * (s * (h - 60 * k - 60) + 15360) / 15360;   // even sectors
    // Each sector keeps one channel at v and one at low, and moves the third with rising or
    // falling. Sector 5 takes the default branch.
    switch (k) {
    case 0: return Rgb(v, rising, low);
    case 1: return Rgb(falling, v, low);
    case 2: return Rgb(low, v, rising);
    case 3: return Rgb(low, falling, v);
    case 4: return Rgb(rising, low, v);
    default: return Rgb(v, low, falling);
    }
}

void PaintPattern(int type, int brightness, double hue, ColourImage& image) {
    // Maps a 0 to 100 percentage to 0 to 255: 100 gives 255 and 50 gives 127.
    const int v = static_cast<int>(brightness * 2.55);
    if (type >= 0 && type <= 8) {
        Fill(image, Scaled(kSolid[type], v));
    } else if (type >= 9 && type <= 14) {
        const std::vector<uint32_t>& list = Steps(type);
        // Row 0 is left as it was, which is why PatternCell reports 0 for it.
        for (int y = 1; y < kImageRows; ++y) image[static_cast<size_t>(y)].fill(Scaled(list[StepEntry(list, y)], v));
    } else if (type == 15) {
        for (int x = 0; x < kImageColumns; ++x) {
            const uint32_t c = Rainbow(x, hue, v);
            for (auto& row : image) row[static_cast<size_t>(x)] = c;
        }
    } else if (type == 16) {
        for (int x = 0; x < kImageColumns; ++x) {
            // The hue falls by one degree per column from 256 + hue at column 0. HsvToColour folds
            // the sum back into 0 to 359.
            const uint32_t c = HsvToColour((256 - x + static_cast<int>(hue)) % 360, 255, v);
            for (auto& row : image) row[static_cast<size_t>(x)] = c;
        }
    } else if (type == 17 || type == 18) {
        const auto& angles = Angles()[type == 17 ? 0 : 1];
        const int shift = static_cast<int>(hue);
        // 360 angles, so 360 conversions a frame rather than one per cell.
        std::array<uint32_t, 360> wheel;
        for (int a = 0; a < 360; ++a) wheel[static_cast<size_t>(a)] = HsvToColour(a + shift, 255, v);
        // Unknown types fall through every branch and leave the image unchanged.
        for (int y = 0; y < kImageRows; ++y)
            for (int x = 0; x < kImageColumns; ++x)
                image[static_cast<size_t>(y)][static_cast<size_t>(x)] =
                    wheel[static_cast<size_t>(angles[static_cast<size_t>(y)][static_cast<size_t>(x)])];
    } else if (type == 19) {
        Fill(image, HsvToColour(static_cast<int>(hue), 255, v));
    } else if (type == 20) {
        // The whole image takes the rainbow's colour at column 1, so it changes only as the hue
        // moves.
        Fill(image, Rainbow(1, hue, v));
    }
}

uint32_t PatternCell(int type, int brightness, double hue, int row, int column) {
    // Cells outside the 64 × 256 image are 0, like an unknown type.
    if (row < 0 || row >= kImageRows || column < 0 || column >= kImageColumns) return 0;
    const int v = static_cast<int>(brightness * 2.55);
    if (type >= 0 && type <= 8) return Scaled(kSolid[type], v);
    if (type >= 9 && type <= 14) {
        if (row == 0) return 0;
        const std::vector<uint32_t>& list = Steps(type);
        return Scaled(list[StepEntry(list, row)], v);
    }
    if (type == 15) return Rainbow(column, hue, v);
    if (type == 16) return HsvToColour((256 - column + static_cast<int>(hue)) % 360, 255, v);
    if (type == 17 || type == 18) {
        const int angle = Angles()[type == 17 ? 0 : 1][static_cast<size_t>(row)][static_cast<size_t>(column)];
        // Same as the wheel entry PaintPattern builds: HsvToColour folds angle + hue back into 0
        // to 359.
        return HsvToColour(angle + static_cast<int>(hue), 255, v);
    }
    if (type == 19) return HsvToColour(static_cast<int>(hue), 255, v);
    if (type == 20) return Rainbow(1, hue, v);
    return 0;
}

} // namespace vantrel
